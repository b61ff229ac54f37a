/*
 * Turns key and button changes that arrive between frames into held, down and up flags that stay
 * steady for one input step. The Enqueue calls drop invalid indexes, hook Update into the main
 * frame loop and append to one shared queue. Update then replays that queue in arrival order, and
 * the getters read the flags it leaves. The mouse position skips the queue and is visible at once.
 */
#include "engine/input/key_input.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/prefs/enum_text.h"
#include "engine/time/frame_loop.h"

namespace tidewind::engine {
namespace {

constexpr int kKeys = static_cast<int>(Key::Count);
constexpr int kButtons = 3;

struct State {
    std::array<bool, kKeys> held{}, down{}, up{};
    std::array<bool, kButtons> buttonHeld{}, buttonDown{}, buttonUp{};
    // key or button index (buttons after the keys) with its new state
    std::vector<std::pair<int, bool>> queue;
    Vector2 mouse{};
    std::weak_ptr<void> hook;
};

State& S() {
    static State s;
    return s;
}

// Indexed by the numeric value of Key, so the order must follow the enum. The assert below
// compares just the counts.
const char* const kNames[] = {
    "None",      "A",          "B",      "C",      "D",         "E",      "F",         "G",       "H",
    "I",         "J",          "K",      "L",      "M",         "N",      "O",         "P",       "Q",
    "R",         "S",          "T",      "U",      "V",         "W",      "X",         "Y",       "Z",
    "Alpha0",    "Alpha1",     "Alpha2", "Alpha3", "Alpha4",    "Alpha5", "Alpha6",    "Alpha7",  "Alpha8",
    "Alpha9",    "Space",      "Return", "Escape", "Backspace", "Tab",    "BackQuote", "UpArrow", "DownArrow",
    "LeftArrow", "RightArrow", "F1",     "F2",     "F3",        "F4",     "F5",        "F6",      "F7",
    "F8",        "F9",         "F10",    "F11",    "F12"};
static_assert(std::size(kNames) == kKeys);

// Refuses both None and Count, so a key that passes is a usable array index from 1 to kKeys - 1.
bool Valid(Key key) {
    return key > Key::None && key < Key::Count;
}
bool ValidButton(int b) {
    return b >= 0 && b < kButtons;
}
}  // namespace

std::optional<Key> KeyFromName(std::string_view name) {
    // Starts at 1, so the text "None" gives no key rather than Key::None.
    for (int i = 1; i < kKeys; ++i)
        if (EnumNameEquals(name, kNames[i], true)) return static_cast<Key>(i);
    return std::nullopt;
}

bool KeyInput::GetKey(Key key) {
    return Valid(key) && S().held[static_cast<int>(key)];
}
bool KeyInput::GetKeyDown(Key key) {
    return Valid(key) && S().down[static_cast<int>(key)];
}
bool KeyInput::GetKeyUp(Key key) {
    return Valid(key) && S().up[static_cast<int>(key)];
}
bool KeyInput::GetMouseButton(int button) {
    return ValidButton(button) && S().buttonHeld[button];
}
bool KeyInput::GetMouseButtonDown(int button) {
    return ValidButton(button) && S().buttonDown[button];
}
bool KeyInput::GetMouseButtonUp(int button) {
    return ValidButton(button) && S().buttonUp[button];
}
Vector2 KeyInput::MousePosition() {
    return S().mouse;
}

void KeyInput::EnqueueKey(Key key, bool pressed) {
    if (!Valid(key)) return;
    Attach();
    S().queue.emplace_back(static_cast<int>(key), pressed);
}

void KeyInput::EnqueueMouseButton(int button, bool pressed) {
    if (!ValidButton(button)) return;
    Attach();
    // Buttons follow the keys in the shared index: with 59 keys, button 0 is queued as 59 and
    // button 2 as 61, and Update subtracts kKeys again.
    S().queue.emplace_back(kKeys + button, pressed);
}

void KeyInput::SetMousePosition(Vector2 position) {
    S().mouse = position;
}

void KeyInput::Update() {
    auto& s = S();
    // Down and up last one step, so they are wiped before the replay; held carries over.
    s.down.fill(false);
    s.up.fill(false);
    s.buttonDown.fill(false);
    s.buttonUp.fill(false);
    for (auto [index, pressed] : s.queue) {
        bool* held = index < kKeys ? &s.held[index] : &s.buttonHeld[index - kKeys];
        bool* down = index < kKeys ? &s.down[index] : &s.buttonDown[index - kKeys];
        bool* up = index < kKeys ? &s.up[index] : &s.buttonUp[index - kKeys];
        if (pressed == *held) continue;  // a key's repeats are no new presses
        *held = pressed;
        (pressed ? *down : *up) = true;
    }
    s.queue.clear();
}

void KeyInput::Attach() {
    FrameLoop::Main().AddCallbackOnce(S().hook, PlayerLoopTiming::Update, kLoopOrder,
                                      [] { KeyInput::Update(); });
}

void KeyInput::Reset() {
    auto& s = S();
    auto hook = s.hook;
    s = State{};
    // Keeps track of the step already in the frame loop. Held keys drop without an up flag, and a
    // release that arrives later finds held false and is ignored.
    s.hook = hook;
}

}  // namespace tidewind::engine
