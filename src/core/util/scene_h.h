#pragma once

namespace tidewind::Util {

struct SceneH {
    // Replaces the open scenes by the one after the active scene in the build;
    // false when there is none.
    static bool LoadNextScene();
};

}  // namespace tidewind::Util
