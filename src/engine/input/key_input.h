#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/math/math.h"

namespace tidewind::engine {

// The keys the game's shortcuts use.
enum class Key : int {
    None = 0,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    Space,
    Return,
    Escape,
    Backspace,
    Tab,
    BackQuote,
    UpArrow,
    DownArrow,
    LeftArrow,
    RightArrow,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Count
};

// "W", "UpArrow", "Space"...; none for an unknown name.
std::optional<Key> KeyFromName(std::string_view name);

// The keyboard and the mouse of a desktop window: held, pressed-this-frame and released-this-frame.
// The window queues what it hears; the frame's input step applies it, so a key pressed between two
// frames reads as down for exactly the next frame. Headless nothing ever arrives.
class KeyInput {
public:
    // Ahead of the touch hub and the container's tick.
    static constexpr int kLoopOrder = 40;

    static bool GetKey(Key key);
    static bool GetKeyDown(Key key);
    static bool GetKeyUp(Key key);
    // Button 0 is the primary one.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    // Screen pixels from the lower-left corner, as touches.
    static Vector2 MousePosition();

    static void EnqueueKey(Key key, bool pressed);
    static void EnqueueMouseButton(int button, bool pressed);
    static void SetMousePosition(Vector2 position);

    // One input step; the frame loop calls it, tests may too.
    static void Update();
    static void Attach();
    static void Reset();
};

}  // namespace tidewind::engine
