#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/pointer_event.h"
#include "engine/input/text_input.h"

namespace tidewind::engine {

// A recorded run of touches (format in docs/input-script.md): one event a line,
// at a frame or at a time, at a screen point in pixels or in screen fractions.
struct InputScript {
    // Named: `WHEN do NAME`, handed to the named-action handler instead of the touch hub.
    // TapButton: `WHEN tap button ROLE`, a tap where the button resolver finds that button.
    // TapField: `WHEN tap field ROLE`, a tap on the shown text field of that role.
    // Type: `WHEN type "TEXT"`, the text typed into the focused field. Key: `WHEN key NAME`, an
    // editing key pressed there (`key`, with `shift` for Shift+Tab).
    enum class Action { Tap, Down, Move, Up, Named, TapButton, TapField, Type, Key };
    struct Event {
        Action action = Action::Tap;
        // Exactly one of the two: the frame number (1 = the first frame) or
        // unscaled seconds since the run began.
        std::optional<int64_t> frame;
        std::optional<float> time;
        Vector2 point;
        // `point` is a fraction of the screen, resolved when the event fires.
        bool normalized = false;
        int line = 0;
        std::string name;
        EditKey key = EditKey::Return;
        bool shift = false;
    };
    std::vector<Event> events;

    // Malformed lines log one line each (naming `source` and the line) and are skipped.
    static InputScript Parse(std::string_view text, std::string_view source = "input script");
    // None, with a log line, when the file cannot be read.
    static std::optional<InputScript> Load(const std::string& path);
    // Far above any recorded run (the longest level scripts hold a few thousand lines).
    static constexpr size_t kMaxBytes = 16u << 20;
    static constexpr int kMaxLines = 1'000'000;
    static constexpr int kMaxLineWarnings = 20;
};

// Plays a script into the touch hub, so its touches take the same road as the
// window's: the finger events, the UI and whatever listens to them.
class InputScriptPlayer {
public:
    // Every script touch is this pointer, a finger.
    static constexpr int64_t kPointerId = 1;

    explicit InputScriptPlayer(InputScript script);
    ~InputScriptPlayer();
    InputScriptPlayer(const InputScriptPlayer&) = delete;
    InputScriptPlayer& operator=(const InputScriptPlayer&) = delete;

    // Polled by the frame loop from now on, just ahead of the touch hub.
    void Start();
    // Queues every event due by `frame` / `unscaledTime`; a tap's lift follows a frame later.
    void Poll(int64_t frame, float unscaledTime);
    bool Finished() const {
        return _nextFrame == _byFrame.size() && _nextTime == _byTime.size() && !_pendingUp;
    }
    // Where `do NAME` events go, in the frame they fall due; unset, they are dropped.
    static void SetNamedActionHandler(std::function<void(std::string_view)> handler);
    // Where a shown button of a role lies on the screen, in pixels; none when no such button
    // is shown. Unset, every `tap button` line finds none.
    using ButtonResolver = std::function<std::optional<Vector2>(std::string_view role)>;
    static void SetButtonResolver(ButtonResolver resolver);
    // The same for a shown, editable text field of a role (`tap field ROLE`).
    static void SetFieldResolver(ButtonResolver resolver);

private:
    void Send(PointerEventType type, Vector2 screenPoint);

    std::vector<InputScript::Event> _events;
    // Indexes into _events by due frame and by due time; the cursors mark what has fired.
    std::vector<size_t> _byFrame, _byTime, _due;
    size_t _nextFrame = 0, _nextTime = 0;
    std::optional<std::pair<int64_t, Vector2>> _pendingUp;
    std::shared_ptr<int> _alive;
};

}  // namespace tidewind::engine
