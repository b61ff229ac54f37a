/*
 * Turns queued pointer events into fingers once per frame and publishes their down, swipe, up and
 * update events. Update ages the held fingers, then takes each queued event through Apply, which
 * changes the finger list and informs subscribers, and through ForwardToUi, which passes on a
 * single pointer. Updates for the fingers still held go out last. The finger list and the UI
 * pointer are tracked separately, so a pointer ignored by one may still count for the other.
 */
#include "engine/input/touch_input.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "engine/bus/message_bus.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"
#include "engine/ui/event_system.h"

namespace tidewind::engine {
namespace {

static_assert(TouchInput::kLoopOrder < LoopOrder::Container);

using FingerChannel = detail::Channel<Finger>;

struct State {
    // Clear leaves the channels alone, so subscriptions outlive a reset.
    std::shared_ptr<FingerChannel> down = std::make_shared<FingerChannel>();
    std::shared_ptr<FingerChannel> update = std::make_shared<FingerChannel>();
    std::shared_ptr<FingerChannel> up = std::make_shared<FingerChannel>();
    std::shared_ptr<FingerChannel> swipe = std::make_shared<FingerChannel>();
    bool multiTouch = true;
    std::vector<PointerEvent> queue;
    std::vector<Finger> fingers;
    // The pointer the UI follows: the first one pressed while none was.
    std::optional<int64_t> uiPointer;
    std::weak_ptr<void> hook;

    void Clear() {
        queue.clear();
        fingers.clear();
        uiPointer.reset();
        multiTouch = true;
    }
};

State& S() {
    static State s;
    return s;
}

// The frame loop's reset drops the hook; the touches of the old run go with it.
struct HookGuard {
    // The loop's callback owns the guard, so this runs when the loop drops that callback.
    ~HookGuard() { S().Clear(); }
};

}  // namespace

void TouchInput::Attach() {
    auto& s = S();
    // Must come before the guard is made: a guard whose callback was not kept would die at the end
    // of this call and wipe the live touches.
    if (!s.hook.expired()) return;
    auto guard = std::make_shared<HookGuard>();
    FrameLoop::Main().AddCallbackOnce(s.hook, PlayerLoopTiming::Update, TouchInput::kLoopOrder,
                                      [guard] { TouchInput::Update(Time::unscaledDeltaTime()); });
}

namespace {

// Keeps uiPointer up to date even without an event system, so one that appears mid-touch does not
// meet a stale pointer. Hovers stop here too, because an empty uiPointer equals no id.
void ForwardToUi(const PointerEvent& e) {
    auto& s = S();
    auto* events = EventSystem::current();
    int id = static_cast<int>(e.pointerId);
    switch (e.type) {
        case PointerEventType::Down:
            if (s.uiPointer) return;
            s.uiPointer = e.pointerId;
            if (events) events->PointerDown(e.position, id);
            break;
        case PointerEventType::Move:
            if (s.uiPointer == e.pointerId && events) events->PointerMove(e.position, id);
            break;
        case PointerEventType::Up:
            if (s.uiPointer != e.pointerId) return;
            s.uiPointer.reset();
            if (events) events->PointerUp(e.position, id);
            break;
    }
}

std::vector<Finger>::iterator FindFinger(int64_t index) {
    auto& f = S().fingers;
    return std::find_if(f.begin(), f.end(), [index](const Finger& x) { return x.Index == index; });
}

void Apply(const PointerEvent& e) {
    auto& s = S();
    auto it = FindFinger(e.pointerId);
    switch (e.type) {
        case PointerEventType::Down: {
            if (it != s.fingers.end()) {  // its up was lost: carry on with the same finger
                it->ScreenPosition = e.position;
                return;
            }
            // The refused pointer gets no finger, so its later moves and its up find nothing in
            // the list and are ignored as well.
            if (!s.multiTouch && !s.fingers.empty()) return;
            Finger f;
            f.Index = e.pointerId;
            f.ScreenPosition = f.StartScreenPosition = f.LastScreenPosition = e.position;
            f.Down = true;
            // Taken before the UI hears of this press, since Update calls ForwardToUi after Apply;
            // a press that closes a panel still counts as started over it.
            f.StartedOverGui = f.IsOverGui();
            s.fingers.push_back(f);
            s.down->Publish(s.fingers.back());
            break;
        }
        case PointerEventType::Move:
            // Hovers and the moves of ignored pointers are no finger's.
            if (it != s.fingers.end()) it->ScreenPosition = e.position;
            break;
        case PointerEventType::Up: {
            if (it == s.fingers.end()) return;
            Finger f = *it;
            // Erased before publishing, so handlers that read Fingers() no longer see the lifted
            // finger; they get the copy.
            s.fingers.erase(it);
            f.ScreenPosition = e.position;
            f.Up = true;
            // A finger lifted at age 0.15 is a tap if its swipe delta is 30 pixels long and a
            // swipe if it is 60; exactly 50 is a swipe. At age 0.3 it is neither, and just the up
            // event goes out.
            bool quick = f.Age <= TouchInput::TapThreshold;
            bool far = f.SwipeScreenDelta().magnitude() >= TouchInput::SwipeThreshold;
            f.Tap = quick && !far;
            f.Swipe = quick && far;
            // the swipe first: a pager that moved on the swipe leaves the release alone
            if (f.Swipe) s.swipe->Publish(f);
            s.up->Publish(f);
            break;
        }
    }
}

}  // namespace

Subscription TouchInput::OnFingerDown(Handler handler) {
    Attach();
    return S().down->Add(std::move(handler));
}
Subscription TouchInput::OnFingerUpdate(Handler handler) {
    Attach();
    return S().update->Add(std::move(handler));
}
Subscription TouchInput::OnFingerUp(Handler handler) {
    Attach();
    return S().up->Add(std::move(handler));
}
Subscription TouchInput::OnFingerSwipe(Handler handler) {
    Attach();
    return S().swipe->Add(std::move(handler));
}

void TouchInput::SetMultiTouch(bool enabled) {
    S().multiTouch = enabled;
}
bool TouchInput::multiTouch() {
    return S().multiTouch;
}

void TouchInput::Enqueue(const PointerEvent& event) {
    Attach();
    S().queue.push_back(event);
}

const std::vector<Finger>& TouchInput::Fingers() {
    return S().fingers;
}

void TouchInput::Update(float unscaledDelta) {
    auto& s = S();
    for (auto& f : s.fingers) {
        f.Down = false;
        // Ageing comes before the queue is applied, so a finger pressed in this step is not
        // charged for the frame before it.
        f.Age += unscaledDelta;
        // Saved once per step: several moves in one frame merge into a single change from this
        // position to the last one queued.
        f.LastScreenPosition = f.ScreenPosition;
    }
    // Handlers may queue more (a script, a test): those wait for the next frame.
    auto events = std::move(s.queue);
    s.queue.clear();
    for (auto& e : events) {
        Apply(e);
        ForwardToUi(e);
    }
    // By index: a handler may lift or add fingers only through the queue, so the list holds still.
    for (size_t i = 0; i < s.fingers.size(); ++i) s.update->Publish(s.fingers[i]);
}

void TouchInput::Reset() {
    S().Clear();
}

}  // namespace tidewind::engine
