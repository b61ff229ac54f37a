#pragma once
#include <nlohmann/json.hpp>

#include "engine/ui/ui_assets.h"

namespace tidewind::engine {

// Makes the canvas types known to templates and clones. Safe to call more than once;
// whatever loads UI templates calls it first.
void RegisterUiComponentTypes();

// A sprite field of a template: a resource path, or null.
SpritePtr ReadSpriteField(const nlohmann::json& j);
// A material field: {"name": ..., "floats": {"_Prop": 0}}, or null.
MaterialPtr ReadMaterialField(const nlohmann::json& j);

}  // namespace tidewind::engine
