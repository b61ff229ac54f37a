#pragma once
#include <functional>
#include <vector>

#include "engine/bus/subscription.h"
#include "engine/input/finger.h"
#include "engine/input/pointer_event.h"

namespace tidewind::engine {

// The touch hub. Raw pointer events from the window or a recorded script queue
// up and are turned into fingers once per frame, ahead of the container's tick;
// each raw event also reaches the UI event system from here, so both sources
// drive the UI and the board the same way.
class TouchInput {
public:
    using Handler = std::function<void(const Finger&)>;

    // A tap is lifted within this many unscaled seconds; a swipe too, but moved farther.
    static constexpr float TapThreshold = 0.2f;
    static constexpr float SwipeThreshold = 50;  // pixels
    // The input step's place in the frame: ahead of the container's tick, so
    // services see this frame's touches.
    static constexpr int kLoopOrder = 50;

    static Subscription OnFingerDown(Handler handler);
    // Every frame for every held finger, its down frame included.
    static Subscription OnFingerUpdate(Handler handler);
    static Subscription OnFingerUp(Handler handler);
    // Ahead of the up event of a swipe, in the same frame.
    static Subscription OnFingerSwipe(Handler handler);

    // Off: while one finger is held, every other pointer is ignored. On by default.
    static void SetMultiTouch(bool enabled);
    static bool multiTouch();

    // Puts the input step into the frame loop, again after the loop's reset.
    // Subscribing and queueing do it too; a step added mid-frame first runs in the next.
    static void Attach();
    // Handled at the next frame's input step.
    static void Enqueue(const PointerEvent& event);
    // The held fingers.
    static const std::vector<Finger>& Fingers();

    // One input step: ages the fingers by `unscaledDelta`, applies the queued
    // events and raises the finger events. The frame loop calls it; tests may too.
    static void Update(float unscaledDelta);
    // No fingers, no queue, multi-touch on; subscriptions stay with their owners.
    static void Reset();
};

}  // namespace tidewind::engine
