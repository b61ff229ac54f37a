/*
 * Asks the current EventSystem what lies under the finger; without one, answers false.
 */
#include "engine/input/finger.h"

#include "engine/ui/event_system.h"

namespace tidewind::engine {

bool Finger::IsOverGui() const {
    auto* events = EventSystem::current();
    return events && events->IsPointerOverGameObject(ScreenPosition);
}

}  // namespace tidewind::engine
