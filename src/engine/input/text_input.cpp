/*
 * Carries typed text, input-method compositions and editing keys to the one receiver being edited.
 * The Enqueue calls go through Push, which hooks Update into the frame loop and appends to a
 * shared queue that Update later drains in order. Events carry no target, so they go to the
 * receiver set at delivery, not the one set when they were queued.
 */
#include "engine/input/text_input.h"

#include <memory>
#include <vector>

#include "engine/log/log.h"
#include "engine/prefs/enum_text.h"
#include "engine/time/frame_loop.h"

namespace tidewind::engine {
namespace {

struct State {
    TextInput::Receiver receiver;
    std::vector<TextInputEvent> queue;
    std::weak_ptr<void> hook;
};

State& S() {
    static State s;
    return s;
}

void Push(TextInputEvent e) {
    TextInput::Attach();
    S().queue.push_back(std::move(e));
}

}  // namespace

// On false, `out` keeps the value the caller gave it.
bool EditKeyFromName(std::string_view name, EditKey& out) {
    static constexpr std::pair<std::string_view, EditKey> kNames[] = {{"Backspace", EditKey::Backspace},
                                                                      {"Delete", EditKey::Delete},
                                                                      {"Return", EditKey::Return},
                                                                      {"Enter", EditKey::Return},
                                                                      {"Tab", EditKey::Tab},
                                                                      {"Escape", EditKey::Escape},
                                                                      {"Left", EditKey::Left},
                                                                      {"Right", EditKey::Right},
                                                                      {"Home", EditKey::Home},
                                                                      {"End", EditKey::End}};
    for (auto& [n, key] : kNames) {
        if (EnumNameEquals(name, n, true)) {
            out = key;
            return true;
        }
    }
    return false;
}

void TextInput::SetReceiver(Receiver receiver) {
    // Clearing the receiver needs no input step, so it does not hook into the loop.
    if (receiver) Attach();
    S().receiver = std::move(receiver);
}

bool TextInput::Wanted() {
    return static_cast<bool>(S().receiver);
}

void TextInput::EnqueueText(std::string_view utf8) {
    if (utf8.empty()) return;
    Push({TextInputEvent::Kind::Text, std::string(utf8)});
}

void TextInput::EnqueueComposition(std::string_view utf8) {
    // Unlike in EnqueueText, an empty string is queued too, because it tells the receiver that the
    // composition has ended.
    Push({TextInputEvent::Kind::Composition, std::string(utf8)});
}

void TextInput::EnqueueKey(EditKey key, bool shift) {
    Push({TextInputEvent::Kind::Key, {}, key, shift});
}

void TextInput::Update() {
    auto& s = S();
    // each event goes to the receiver of its moment (Tab hands the focus on); what a receiver
    // queues waits for the next step
    auto events = std::move(s.queue);
    // A moved-from vector has no guaranteed content, so it is emptied before a receiver can queue
    // into it.
    s.queue.clear();
    size_t dropped = 0;
    for (const auto& e : events) {
        // Checked anew for each event, since a receiver may end text entry midway: with "ab",
        // Return, "c" queued and a receiver that clears itself on Return, "c" is dropped and
        // counted.
        if (!s.receiver) {
            ++dropped;
            continue;
        }
        auto receiver = s.receiver;  // it may replace itself while it runs
        receiver(e);
    }
    // the window types only into a field; a script may type with none focused
    if (dropped > 0) Log::Warning("[TextInput] No field is being edited; {} typed input(s) dropped", dropped);
}

void TextInput::Attach() {
    FrameLoop::Main().AddCallbackOnce(S().hook, PlayerLoopTiming::Update, kLoopOrder,
                                      [] { TextInput::Update(); });
}

// The hook stays, so a step already in the loop goes on running and finds an empty queue.
void TextInput::Reset() {
    auto& s = S();
    s.queue.clear();
    s.receiver = {};
}

}  // namespace tidewind::engine
