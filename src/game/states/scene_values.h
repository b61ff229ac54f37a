#pragma once
// What the game states read from the level's scene container.
#include <memory>

#include "engine/di/lifetime_scope.h"
#include "gameplay/outcome/outcome_systems.h"
#include "services/scenes/scene_module.h"

namespace tidewind {

// A scene-scope value, or none outside a level.
template <class T>
std::shared_ptr<T> FromScene(const std::shared_ptr<SceneModule>& sceneModule) {
    auto* container = sceneModule ? sceneModule->Container() : nullptr;
    return container ? container->TryResolve<T>() : nullptr;
}

// The win system's count of carriers still to fill; 0 outside a level.
inline int RemainingCarrierCount(const std::shared_ptr<SceneModule>& sceneModule) {
    auto win = FromScene<WinSystem>(sceneModule);
    return win ? win->RemainingCarrierCount() : 0;
}

}  // namespace tidewind
