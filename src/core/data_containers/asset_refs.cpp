/*
 * Hands out shared materials and sprites from two static maps that fill on first request. The Read
 * functions take a name from JSON and pass it to the same maps, so equal names in separate data
 * assets end in the same pointer. After Reset a name is resolved afresh, while pointers held
 * elsewhere keep their old objects alive.
 */
#include "core/data_containers/asset_refs.h"

#include <map>

#include "engine/render/render_assets.h"
#include "engine/resources/resources.h"

namespace tidewind {
namespace {
std::map<std::string, engine::MaterialPtr>& Materials() {
    static std::map<std::string, engine::MaterialPtr> m;
    return m;
}
std::map<std::string, engine::SpritePtr>& Sprites() {
    static std::map<std::string, engine::SpritePtr> m;
    return m;
}
}  // namespace

engine::MaterialPtr AssetRefs::Material(const std::string& name) {
    // A reference into the map: a new name gets an empty slot, and assigning to it below stores
    // the result for later calls.
    auto& slot = Materials()[name];
    // the material resource when there is one, so what it is drawn with is what it says
    if (!slot && engine::Resources::Exists(name + ".json")) slot = engine::RenderAssets::LoadMaterial(name);
    // Also covers a load that gave null, so callers get a usable material for whatever name they
    // pass.
    if (!slot) slot = std::make_shared<engine::Material>(name);
    return slot;
}

engine::SpritePtr AssetRefs::Sprite(const std::string& name) {
    auto& slot = Sprites()[name];
    if (!slot) {
        auto sprite = std::make_shared<engine::Sprite>();
        sprite->name = name;
        slot = sprite;
    }
    return slot;
}

// The is_string test must come first, since get_ref throws on a value of another type.
engine::MaterialPtr AssetRefs::ReadMaterial(const nlohmann::json& j) {
    return j.is_string() && !j.get_ref<const std::string&>().empty() ? Material(j.get<std::string>())
                                                                     : nullptr;
}

engine::SpritePtr AssetRefs::ReadSprite(const nlohmann::json& j) {
    return j.is_string() && !j.get_ref<const std::string&>().empty() ? Sprite(j.get<std::string>()) : nullptr;
}

void AssetRefs::Reset() {
    Materials().clear();
    Sprites().clear();
}

}  // namespace tidewind
