#pragma once
#include <nlohmann/json.hpp>
#include <string>

#include "engine/ui/ui_assets.h"

namespace tidewind {

// Materials and sprites named by data assets. Until the renderer loads them
// from files, one shared object stands for each name, so a name always gives
// the same material (colours are found by material identity).
class AssetRefs {
public:
    static engine::MaterialPtr Material(const std::string& name);
    static engine::SpritePtr Sprite(const std::string& name);
    // A JSON text names the asset; null or anything else is none.
    static engine::MaterialPtr ReadMaterial(const nlohmann::json& j);
    static engine::SpritePtr ReadSprite(const nlohmann::json& j);
    static void Reset();
};

}  // namespace tidewind
