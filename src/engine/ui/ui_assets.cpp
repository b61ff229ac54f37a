/*
 * Loads sprites and atlases by resource path into one process-wide cache, so repeated loads of a
 * path share an object until Reset. Sprites::Load tries the cache, then an SVG beside the path,
 * then a JSON document, and on success asks for the picture to be prefetched by sprite name. Loads
 * that return null are not remembered, so a resource that appears later can still be found.
 */
#include "engine/ui/ui_assets.h"

#include <cctype>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "engine/render/sprite_prefetch.h"
#include "engine/resources/resources.h"

namespace tidewind::engine {
namespace {

struct SpriteCache {
    std::unordered_map<std::string, SpritePtr> sprites;
    std::unordered_map<std::string, SpriteAtlasPtr> atlases;
};
SpriteCache& Cache() {
    static SpriteCache cache;
    return cache;
}

// Treats a non-array, a short array and a non-number element alike: a size of [64] reads as 64 by
// 100.
float Num(const nlohmann::json& j, size_t i, float fallback) {
    return j.is_array() && i < j.size() && j[i].is_number() ? j[i].get<float>() : fallback;
}

// The name passed in is used only when the entry has no string name of its own. An entry that is
// not an object still yields a sprite, with its other fields at their defaults.
SpritePtr ReadSprite(const nlohmann::json& j, std::string name) {
    auto s = std::make_shared<Sprite>();
    s->name =
        j.is_object() && j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : name;
    if (!j.is_object()) return s;
    if (auto it = j.find("size"); it != j.end()) s->size = {Num(*it, 0, 100), Num(*it, 1, 100)};
    if (auto it = j.find("border"); it != j.end())
        s->border = {Num(*it, 0, 0), Num(*it, 1, 0), Num(*it, 2, 0), Num(*it, 3, 0)};
    // Zero and negative values are ignored, which keeps the sprite's default.
    if (auto it = j.find("pixelsPerUnit"); it != j.end() && it->is_number() && it->get<float>() > 0)
        s->pixelsPerUnit = it->get<float>();
    return s;
}

std::string LastName(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A number attribute of the document's <svg> element.
float SvgAttribute(const std::string& svg, const std::string& name, float fallback) {
    size_t open = svg.find("<svg");
    // A missing element carries npos through to close, so one test covers both that and an
    // unclosed tag.
    size_t close = open == std::string::npos ? open : svg.find('>', open);
    if (close == std::string::npos) return fallback;
    std::string tag = svg.substr(open, close - open);
    // Looking for width in stroke-width="2" width="24", the first hit follows a hyphen and is
    // passed over; the second follows a space and gives 24.
    for (size_t at = tag.find(name + "=\""); at != std::string::npos; at = tag.find(name + "=\"", at + 1)) {
        // a whole attribute name, not the tail of another ("stroke-width")
        if (at == 0 || !std::isspace(static_cast<unsigned char>(tag[at - 1]))) continue;
        try {
            // std::stof reads the leading number and ignores what follows, so 24px gives 24; text
            // without a number throws and takes the fallback.
            return std::stof(tag.substr(at + name.size() + 2));
        } catch (...) {
            return fallback;
        }
    }
    return fallback;
}

// A picture drawn from an SVG file beside the path: its name is the path, its
// size the document's width and height.
SpritePtr ReadSvgSprite(const std::string& svg, const std::string& path) {
    auto s = std::make_shared<Sprite>();
    s->name = path;
    s->size = {SvgAttribute(svg, "width", 100), SvgAttribute(svg, "height", 100)};
    return s;
}

}  // namespace

// Searches in stored order, so the first of several sprites with the same name wins.
SpritePtr SpriteAtlas::GetSprite(const std::string& name) const {
    for (const auto& s : sprites)
        if (s->name == name) return s;
    return nullptr;
}

SpritePtr Sprites::Load(const std::string& path) {
    auto& c = Cache().sprites;
    // A loaded sprite is about to be drawn: its picture is decoded ahead (where a window draws).
    if (auto it = c.find(path); it != c.end()) {
        if (it->second) SpritePrefetch::Want(it->second->name);
        return it->second;
    }
    if (auto svg = Resources::LoadText(path + ".svg")) {
        auto& sprite = c[path] = ReadSvgSprite(*svg, path);
        SpritePrefetch::Want(sprite->name);
        return sprite;
    }
    if (!Resources::Exists(path)) return nullptr;
    auto json = Resources::LoadJson(path);
    if (!json || !json->is_object() || !json->contains("sprite")) return nullptr;
    // A sprite without its own name takes the last path segment: ui/icons/star gives star.
    auto& sprite = c[path] = ReadSprite((*json)["sprite"], LastName(path));
    SpritePrefetch::Want(sprite->name);
    return sprite;
}

SpriteAtlasPtr Sprites::LoadAtlas(const std::string& path) {
    auto& c = Cache().atlases;
    if (auto it = c.find(path); it != c.end()) return it->second;
    if (!Resources::Exists(path)) return nullptr;
    auto json = Resources::LoadJson(path);
    if (!json || !json->is_object() || !(*json)["atlas"].is_array()) return nullptr;
    auto atlas = std::make_shared<SpriteAtlas>();
    for (const auto& entry : (*json)["atlas"]) atlas->sprites.push_back(ReadSprite(entry, ""));
    return c[path] = atlas;
}

// Sprites still held elsewhere live on with their holders; the next load of the same path builds a
// new object.
void Sprites::Reset() {
    Cache() = SpriteCache{};
}

}  // namespace tidewind::engine
