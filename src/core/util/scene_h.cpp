#include "core/util/scene_h.h"

#include "engine/scene/scene_manager.h"

namespace tidewind::Util {
using engine::SceneManager;

bool SceneH::LoadNextScene() {
    // The scene manager logs an index that is not in the build.
    return SceneManager::LoadScene(SceneManager::GetActiveScene().buildIndex + 1);
}

}  // namespace tidewind::Util
