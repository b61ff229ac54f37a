#pragma once
#include <string>

#include "engine/ui/ui_assets.h"

namespace tidewind {

// Sprite loading by resource path, with the sprite-atlas fallback.
namespace ResourceManagerExt {
// A sprite at the path, else the sprite named after the last '/' in the atlas before it.
bool TryLoadSprite(const std::string& path, engine::SpritePtr& sprite);
engine::SpritePtr LoadAtlasSprite(const std::string& path);
}  // namespace ResourceManagerExt

}  // namespace tidewind
