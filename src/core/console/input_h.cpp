/*
 * Filters keyboard queries so that keys meant for the debug console or a text field do not also
 * trigger shortcuts. Each key query asks GetAvailable first, and a blocked one simply answers
 * false.
 */
#include "core/console/input_h.h"

#include "engine/console/debug_console.h"
#include "engine/object/game_object.h"
#include "engine/ui/event_system.h"
#include "engine/ui/selectable.h"

namespace tidewind {

bool InputH::IsTypingInInputField() {
    auto* events = engine::EventSystem::current();
    auto* selected = events ? events->currentSelectedGameObject() : nullptr;
    // Having no event system and having nothing selected both count as not typing.
    if (!selected) return false;
    auto* field = selected->GetComponentInParent<engine::InputFieldBase>();
    return field && field->IsInteractable();
}

bool InputH::GetAvailable() {
    // a phone build would answer false here; the desktop build is never one
    return !engine::DebugConsole::IsVisible() && !IsTypingInInputField();
}

bool InputH::GetKey(engine::Key key) {
    return GetAvailable() && engine::KeyInput::GetKey(key);
}

bool InputH::GetKeyDown(engine::Key key) {
    return GetAvailable() && engine::KeyInput::GetKeyDown(key);
}

// A key pressed earlier but let go while a field has the focus reports no release here, so callers
// cannot count on one for each GetKeyDown.
bool InputH::GetKeyUp(engine::Key key) {
    return GetAvailable() && engine::KeyInput::GetKeyUp(key);
}

}  // namespace tidewind
