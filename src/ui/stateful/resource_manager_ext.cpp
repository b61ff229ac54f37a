/*
 * Treats the sprite itself as the only sign of success: a direct load comes first, the atlas
 * second, and a null result means both gave nothing.
 */
#include "ui/stateful/resource_manager_ext.h"

#include <chrono>

#include "engine/log/log.h"

namespace tidewind {
using engine::Log;

bool ResourceManagerExt::TryLoadSprite(const std::string& path, engine::SpritePtr& sprite) {
    auto started = std::chrono::steady_clock::now();
    sprite = engine::Sprites::Load(path);
    // The clock covers the direct load alone, not the atlas fallback. A slow sprite is logged and
    // still used.
    if (std::chrono::steady_clock::now() - started > std::chrono::milliseconds(500))
        Log::Warning("Loading the object " + path + " takes too long time.");
    if (!sprite) sprite = LoadAtlasSprite(path);
    return sprite != nullptr;
}

engine::SpritePtr ResourceManagerExt::LoadAtlasSprite(const std::string& path) {
    // "ui/icons/gold" splits into atlas "ui/icons" and sprite "gold"; plain "gold" has no atlas
    // part and fails.
    auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        Log::Error("FAILURE! Can't load resource: '" + path + "' the path names no atlas");
        return nullptr;
    }
    auto atlas = engine::Sprites::LoadAtlas(path.substr(0, slash));
    if (!atlas) {
        Log::Error("FAILURE! Can't load resource: '" + path + "' no sprite atlas at " +
                   path.substr(0, slash));
        return nullptr;
    }
    return atlas->GetSprite(path.substr(slash + 1));
}

}  // namespace tidewind
