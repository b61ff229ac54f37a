/*
 * Turns a text script into timed input events and plays them into the touch and text input queues.
 * Parse reads one event per line and skips bad lines with a warning, using helpers that return an
 * empty string for success or else the reason for failure. The player sorts the events by due
 * frame or time, and Start hooks its Poll into the main loop. Each Poll sends what has fallen due,
 * in file order, and lifts the finger of an earlier tap. The named-action handler and the two
 * resolvers are shared by all players.
 */
#include "engine/input/input_script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/input/touch_input.h"
#include "engine/log/log.h"
#include "engine/log/log_text.h"
#include "engine/render/screen.h"
#include "engine/resources/outside_file.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"

namespace tidewind::engine {
namespace {

// A function-local static is built on first use, so a handler can be set even during static
// initialization. It starts out empty, and Poll checks for that before calling it.
std::function<void(std::string_view)>& NamedActionHandler() {
    static std::function<void(std::string_view)> handler;
    return handler;
}

InputScriptPlayer::ButtonResolver& TheButtonResolver() {
    static InputScriptPlayer::ButtonResolver resolver;
    return resolver;
}
InputScriptPlayer::ButtonResolver& TheFieldResolver() {
    static InputScriptPlayer::ButtonResolver resolver;
    return resolver;
}

// The quoted text of a `type` line from its opening quote: \" is a quote, \\ a backslash, \n a
// line break, \t a tab. Whatever follows the closing quote may only be a comment.
std::string ParseQuoted(std::string_view rest, std::string& out) {
    // `out` may hold part of the text when a reason is returned, so it counts only after an empty
    // result.
    if (rest.empty() || rest.front() != '"') return "expected WHEN type \"TEXT\"";
    size_t i = 1;
    for (; i < rest.size() && rest[i] != '"'; ++i) {
        if (rest[i] != '\\') {
            out += rest[i];
            continue;
        }
        // A backslash at the very end leaves i at the size, which the check after the loop reports
        // as a missing closing quote.
        if (++i == rest.size()) break;
        switch (rest[i]) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case '"':
            case '\\':
                out += rest[i];
                break;
            default:
                return "a backslash in a typed text is one of \\\" \\\\ \\n \\t";
        }
    }
    if (i >= rest.size()) return "the typed text has no closing quote";
    std::string_view after = rest.substr(i + 1);
    // The carriage return counts as a blank, so a script with Windows line ends is accepted.
    size_t k = after.find_first_not_of(" \t\r");
    if (k != std::string_view::npos && after[k] != '#') return "only a comment may follow the typed text";
    return {};
}

template <class T>
bool ParseNumber(std::string_view text, T& out) {
    // The whole word must be used up: "12x" fails because parsing stops before the x, and an empty
    // word fails too. from_chars ignores the locale, so the decimal sign is a point everywhere.
    auto* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end;
}

bool ParseAction(std::string_view word, InputScript::Action& out) {
    using A = InputScript::Action;
    // The match is exact and case-sensitive, and `out` keeps its value when no name fits. The
    // actions that take no point are recognized in ParseLine before this is asked.
    static constexpr std::pair<std::string_view, A> kActions[] = {
        {"tap", A::Tap}, {"down", A::Down}, {"move", A::Move}, {"up", A::Up}};
    for (auto& [name, action] : kActions) {
        if (word == name) {
            out = action;
            return true;
        }
    }
    return false;
}

// When an event falls due: a frame, or seconds with an `s`.
std::string ParseWhen(std::string_view when, InputScript::Event& e) {
    // A lone "s" has no number before it, so it goes to the frame branch and is refused there.
    if (when.size() > 1 && when.back() == 's') {
        double seconds = 0;
        // from_chars also reads "inf" and "nan", hence the finite check; an infinite time would
        // never fall due, and a NaN would upset the sorting by time.
        if (!ParseNumber(when.substr(0, when.size() - 1), seconds) || !std::isfinite(seconds) || seconds < 0)
            return "a time is seconds from 0, like 2.5s";
        e.time = static_cast<float>(seconds);
    } else {
        int64_t frame = 0;
        // Without the `s`, "2.5" is refused: the integer parse stops at the point and leaves ".5"
        // unread.
        if (!ParseNumber(when, frame) || frame < 0) return "a frame is a whole number from 0";
        e.frame = frame;
    }
    return {};
}

// The event of one line, or the reason it is not one.
std::string ParseLine(const std::vector<std::string>& words, InputScript::Event& e) {
    // `WHEN console LINE` is short for `WHEN do console LINE`
    bool console = words.size() >= 3 && words[1] == "console";
    // The word counts are tested before words[1] and words[2] are read, so a short line falls
    // through to a usage message instead of an out-of-range access. The caller guarantees at least
    // one word.
    bool named = console || (words.size() >= 3 && words[1] == "do");
    // The third word tells the two kinds of tap apart: `30 tap button ok` goes to a resolver, `30
    // tap 100 200` to a point.
    bool button = words.size() >= 3 && words[1] == "tap" && (words[2] == "button" || words[2] == "field");
    if (button && words.size() != 4) return "expected WHEN tap " + words[2] + " ROLE";
    bool key = words.size() >= 2 && words[1] == "key";
    if (key && (words.size() < 3 || words.size() > 4 || (words.size() == 4 && words[3] != "shift")))
        return "expected WHEN key NAME [shift]";
    // This both checks the name and fills e.key, so the key branch further down has only the
    // action left to set.
    if (key && !EditKeyFromName(words[2], e.key))
        return "a key is Backspace, Delete, Return, Tab, Escape, Left, Right, Home or End";
    e.shift = key && words.size() == 4;
    if (!named && !button && !key && (words.size() < 4 || words.size() > 5))
        return "expected WHEN ACTION X Y [norm]";
    if (auto reason = ParseWhen(words[0], e); !reason.empty()) return reason;
    if (key) {
        e.action = InputScript::Action::Key;
        return {};
    }
    if (button) {
        e.action = words[2] == "field" ? InputScript::Action::TapField : InputScript::Action::TapButton;
        e.name = words[3];
        return {};
    }
    if (named) {
        e.action = InputScript::Action::Named;
        if (console) e.name = "console";
        // Words are joined again with single blanks, so runs of blanks in the line collapse. `30
        // console give 5` becomes "console give 5", and `30 do pause now` becomes "pause now",
        // without a leading blank.
        for (size_t i = 2; i < words.size(); ++i) e.name += (i > 2 || console ? " " : "") + words[i];
        return {};
    }
    if (!ParseAction(words[1], e.action)) return "the action is tap, down, move, up or do";
    double x = 0, y = 0;
    if (!ParseNumber(std::string_view(words[2]), x) || !ParseNumber(std::string_view(words[3]), y) ||
        !std::isfinite(x) || !std::isfinite(y))
        return "the point is two numbers";
    if (words.size() == 5) {
        if (words[4] != "norm") return "only \"norm\" may follow the point";
        // Both edges are allowed; the point stays a fraction here and is scaled to pixels only
        // when the event is played.
        if (x < 0 || x > 1 || y < 0 || y > 1) return "a \"norm\" point lies in 0..1";
        e.normalized = true;
    }
    e.point = {static_cast<float>(x), static_cast<float>(y)};
    return {};
}

}  // namespace

InputScript InputScript::Parse(std::string_view text, std::string_view source) {
    InputScript script;
    std::istringstream lines{std::string(text)};
    std::string raw;
    int skipped = 0;
    int number = 1;
    for (; std::getline(lines, raw); ++number) {
        // Lines are numbered from 1, so exactly kMaxLines are read; blank and comment lines count
        // towards the limit.
        if (number > kMaxLines) {
            Log::Warning("[InputScript] {} has more than {} lines; the rest are not played", source,
                         kMaxLines);
            break;
        }
        std::string_view line = raw;
        // `WHEN type "TEXT"`: the text may hold blanks and '#', so it is read from the raw line
        std::string typed, typeReason;
        bool type = false;
        {
            std::istringstream head{raw};
            std::string when, action;
            head >> when >> action;
            if (action == "type") {
                type = true;
                std::string rest;
                std::getline(head, rest);
                std::string_view r = rest;
                // When only blanks follow, the search gives npos and min cuts it to the full
                // length, leaving an empty text that ParseQuoted refuses.
                r.remove_prefix(std::min(r.size(), r.find_first_not_of(" \t")));
                typeReason = ParseQuoted(r, typed);
                // Only `WHEN type` is kept, so the comment cut below can't act on a '#' inside the
                // quoted text. A line such as `# type "x"` still loses everything to that cut and
                // is passed over as a comment.
                line = line.substr(0, line.find("type") + 4);
            }
        }
        if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        std::istringstream in{std::string(line)};
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        if (words.empty()) continue;
        Event e;
        e.line = number;
        std::string reason;
        if (type) {
            reason = typeReason;
            // A fault in the text is reported ahead of one in the time, since only one reason is
            // given per line.
            if (reason.empty()) reason = ParseWhen(words[0], e);
            e.action = Action::Type;
            e.name = typed;
        } else {
            reason = ParseLine(words, e);
        }
        if (!reason.empty()) {
            // Keeps a Windows line end out of the quoted excerpt in the log.
            if (!raw.empty() && raw.back() == '\r') raw.pop_back();
            // a broken script says what is wrong with its first lines, not with each of a million
            if (++skipped <= kMaxLineWarnings)
                Log::Warning("[InputScript] {}:{}: {}; skipped \"{}\"", source, number, reason,
                             LogExcerpt(raw));
            continue;
        }
        script.events.push_back(e);
    }
    if (skipped > kMaxLineWarnings)
        Log::Warning("[InputScript] {}: {} more lines skipped", source, skipped - kMaxLineWarnings);
    return script;
}

std::optional<InputScript> InputScript::Load(const std::string& path) {
    std::string why;
    auto text = ReadOutsideFile(path, kMaxBytes, why);
    if (!text) {
        // A file that can't be read gives nullopt, which the caller can tell from a readable
        // script without events.
        Log::Error("[InputScript] Cannot read {} ({}); no touches are played", LogExcerpt(path), why);
        return std::nullopt;
    }
    return Parse(*text, path);
}

// The queues hold indexes into _events, which double as file positions for Poll's final sort. An
// event without a frame must have a time, because the time sort reads it unchecked.
InputScriptPlayer::InputScriptPlayer(InputScript script) : _events(std::move(script.events)) {
    // Frame events and time events each fire in order of when they are due, so each kind plays from
    // its own queue sorted once; file order breaks ties and orders the events of one poll.
    for (size_t i = 0; i < _events.size(); ++i) (_events[i].frame ? _byFrame : _byTime).push_back(i);
    std::stable_sort(_byFrame.begin(), _byFrame.end(),
                     [this](size_t a, size_t b) { return *_events[a].frame < *_events[b].frame; });
    std::stable_sort(_byTime.begin(), _byTime.end(),
                     [this](size_t a, size_t b) { return *_events[a].time < *_events[b].time; });
}

// The loop's callback outlives a player that goes first (even the loop itself may
// be gone at exit), so it checks the player is there instead of being removed.
InputScriptPlayer::~InputScriptPlayer() = default;

void InputScriptPlayer::Start() {
    // _alive doubles as the started flag, so a second Start doesn't add a second callback that
    // would poll twice a frame.
    if (_alive) return;
    TouchInput::Attach();
    TextInput::Attach();
    _alive = std::make_shared<int>(0);
    FrameLoop::Main().AddCallback(PlayerLoopTiming::Update, TouchInput::kLoopOrder - 1,
                                  [this, alive = std::weak_ptr<int>(_alive)] {
                                      // The weak pointer expires with the player's _alive, so the
                                      // captured `this` is not touched after the player is
                                      // destroyed.
                                      if (!alive.expired()) Poll(Time::frameCount(), Time::unscaledTime());
                                  });
}

void InputScriptPlayer::Send(PointerEventType type, Vector2 point) {
    // Every scripted event uses the same pointer id, so a script plays one finger; the last value
    // is false only for Up.
    TouchInput::Enqueue({type, kPointerId, point, true, type != PointerEventType::Up});
}

void InputScriptPlayer::SetNamedActionHandler(std::function<void(std::string_view)> handler) {
    NamedActionHandler() = std::move(handler);
}

void InputScriptPlayer::SetButtonResolver(ButtonResolver resolver) {
    TheButtonResolver() = std::move(resolver);
}
void InputScriptPlayer::SetFieldResolver(ButtonResolver resolver) {
    TheFieldResolver() = std::move(resolver);
}

void InputScriptPlayer::Poll(int64_t frame, float unscaledTime) {
    // A tap's lift waits for a later frame than its press: a tap at frame 30 goes up at frame 31,
    // or at the first poll after that if frames were skipped.
    if (_pendingUp && _pendingUp->first <= frame) {
        Send(PointerEventType::Up, _pendingUp->second);
        _pendingUp.reset();
    }
    // Frame steps add up to a hair under whole seconds.
    constexpr float kTimeSlack = 1e-4f;
    _due.clear();
    // Takes everything due up to now, not just this frame's events, so skipped frames delay events
    // without losing them. The cursor only moves forward, so an event is taken once.
    for (; _nextFrame < _byFrame.size() && *_events[_byFrame[_nextFrame]].frame <= frame; ++_nextFrame)
        _due.push_back(_byFrame[_nextFrame]);
    // With the slack, an event at 2.5s already fires at 2.49995 instead of waiting one more frame.
    for (; _nextTime < _byTime.size() && *_events[_byTime[_nextTime]].time <= unscaledTime + kTimeSlack;
         ++_nextTime)
        _due.push_back(_byTime[_nextTime]);
    // Restores file order between the two queues: if `1s move 5 5` stands above `60 up 5 5` and
    // both fall due in one poll, the move goes first although the frame queue was read first.
    std::sort(_due.begin(), _due.end());
    for (size_t index : _due) {
        const auto& e = _events[index];
        // The screen size is read at play time, so a norm point follows a resize: 0.5 0.5 is (640,
        // 360) on a 1280 by 720 screen.
        Vector2 p =
            e.normalized ? Vector2{e.point.x * Screen::width(), e.point.y * Screen::height()} : e.point;
        // A new press lifts the finger a tap left down.
        bool field = e.action == InputScript::Action::TapField;
        if (e.action == InputScript::Action::TapButton || field) {
            // resolved now: where the button lies when the line falls due
            auto& resolver = field ? TheFieldResolver() : TheButtonResolver();
            // With no resolver set, the result is the same as for a role that isn't shown: a
            // warning, and the event is dropped.
            auto at = resolver ? resolver(e.name) : std::nullopt;
            if (!at) {
                Log::Warning("[InputScript] line {}: no {} {} is shown", e.line, field ? "field" : "button",
                             e.name);
                // Leaves before the pending lift is handled, so a tap that finds no target doesn't
                // cut an earlier tap short.
                continue;
            }
            p = *at;
        }
        bool press = e.action == InputScript::Action::Tap || e.action == InputScript::Action::Down ||
                     e.action == InputScript::Action::TapButton || field;
        // Two taps in one poll therefore send down, up, down, and the second lift follows on a
        // later frame. Without this the second tap would overwrite _pendingUp and the first press
        // would lose its lift.
        if (_pendingUp && press) {
            Send(PointerEventType::Up, _pendingUp->second);
            _pendingUp.reset();
        }
        switch (e.action) {
            case InputScript::Action::Tap:
            case InputScript::Action::TapButton:
            case InputScript::Action::TapField:
                Send(PointerEventType::Down, p);
                _pendingUp = {frame + 1, p};
                break;
            case InputScript::Action::Down:
                Send(PointerEventType::Down, p);
                break;
            case InputScript::Action::Move:
                Send(PointerEventType::Move, p);
                break;
            case InputScript::Action::Up:
                Send(PointerEventType::Up, p);
                break;
            case InputScript::Action::Named:
                // With no handler set, the action is dropped without a log line.
                if (NamedActionHandler()) NamedActionHandler()(e.name);
                break;
            // typed as the keyboard types, after this frame's taps (one may focus the field)
            case InputScript::Action::Type:
            case InputScript::Action::Key:
                if (e.action == InputScript::Action::Type)
                    TextInput::EnqueueText(e.name);
                else
                    TextInput::EnqueueKey(e.key, e.shift);
                break;
        }
    }
}

}  // namespace tidewind::engine
