#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace tidewind::engine {

// The keys that edit a text rather than type into it.
enum class EditKey { Backspace, Delete, Return, Tab, Escape, Left, Right, Home, End };

// One thing the keyboard did to the text being edited.
struct TextInputEvent {
    enum class Kind { Text, Composition, Key };
    Kind kind = Kind::Text;
    // Text: the typed characters (UTF-8). Composition: what the input method holds so far,
    // not yet typed ("" when it ends).
    std::string text;
    EditKey key = EditKey::Return;
    bool shift = false;
};

// Keyboard text entry. The window (or an input script) queues what was typed; once a frame the
// queue goes to the receiver, the field being edited. Without a receiver nothing is typed anywhere,
// and the window keeps the keys for the game's shortcuts.
class TextInput {
public:
    // After the touch hub, so a tap that focuses a field takes the text typed in the same frame.
    static constexpr int kLoopOrder = 51;

    using Receiver = std::function<void(const TextInputEvent&)>;
    // The field that takes the text from now on; an empty receiver ends text entry.
    static void SetReceiver(Receiver receiver);
    // Whether a field takes text now: the window then has the platform's text entry on.
    static bool Wanted();

    static void EnqueueText(std::string_view utf8);
    static void EnqueueComposition(std::string_view utf8);
    static void EnqueueKey(EditKey key, bool shift = false);

    // One step: every queued event to the receiver, in order. The frame loop calls it, tests may too.
    static void Update();
    static void Attach();
    // No queue, no receiver.
    static void Reset();
};

// "Backspace", "Return" ("Enter"), "Tab", ... (case ignored); false for another name.
bool EditKeyFromName(std::string_view name, EditKey& out);

}  // namespace tidewind::engine
