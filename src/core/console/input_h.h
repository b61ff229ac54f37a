#pragma once
#include "engine/input/key_input.h"

namespace tidewind {

// Keyboard queries for debug shortcuts and screens: answered only where a keyboard makes sense, so
// never while the console is open or a text field takes the typing.
class InputH {
public:
    static bool GetAvailable();
    // The selected object, or one of its parents, holds a text field that accepts input.
    static bool IsTypingInInputField();
    static bool GetKey(engine::Key key);
    static bool GetKeyDown(engine::Key key);
    static bool GetKeyUp(engine::Key key);
};

}  // namespace tidewind
