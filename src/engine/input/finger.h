#pragma once
#include <cstdint>

#include "engine/math/math.h"

namespace tidewind::engine {

// One touch (or the held mouse button) from the frame it went down to the frame
// it was lifted. Positions are screen pixels from the lower-left corner.
struct Finger {
    // The pointer's id: 0 for the mouse, else the device finger's id plus one.
    int64_t Index = 0;
    Vector2 ScreenPosition;
    Vector2 StartScreenPosition;
    // Where it was at the end of the previous frame.
    Vector2 LastScreenPosition;
    // Unscaled seconds since it went down.
    float Age = 0;
    // Went down this frame.
    bool Down = false;
    // Lifted this frame; the finger is dropped after its up event.
    bool Up = false;
    // Set on the up frame: lifted soon enough, and moved less (Tap) or more (Swipe)
    // than the swipe distance.
    bool Tap = false;
    bool Swipe = false;
    // Went down over a raycast-target graphic of the UI.
    bool StartedOverGui = false;

    Vector2 ScreenDelta() const { return ScreenPosition - LastScreenPosition; }
    Vector2 SwipeScreenDelta() const { return ScreenPosition - StartScreenPosition; }
    // Whether a raycast-target graphic of the UI lies under the finger.
    bool IsOverGui() const;
};

}  // namespace tidewind::engine
