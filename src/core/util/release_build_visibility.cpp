#include "core/util/release_build_visibility.h"

#include "engine/log/log.h"
#include "engine/object/game_object.h"

namespace tidewind {

void ReleaseBuildVisibility::Awake() {
    switch (State) {
        case VisibilityState::Show:
            gameObject()->SetActive(true);
            return;
        case VisibilityState::Hide:
            gameObject()->SetActive(false);
            return;
        case VisibilityState::Destroy:
            engine::Object::Destroy(gameObject());
            return;
    }
    // A broken template value: leave the object as it is rather than stop the scene.
    engine::Log::Error("[ReleaseBuildVisibility] Unknown state {0} on {1}.", static_cast<int>(State),
                       gameObject()->name());
}

}  // namespace tidewind
