#pragma once
#include "engine/math/math.h"
#include "engine/object/component.h"

namespace tidewind::engine {

// A shader-style effect on the graphics of its object, driven by its transition
// rate: 0 shows the graphic whole, 1 hides it. Drawn as a band that closes from
// the top and bottom edges towards the middle.
class UIEffect : public Component {
public:
    float transitionRate = 0;

    float TransitionRate() const { return transitionRate; }
    void SetTransitionRate(float rate) { transitionRate = Mathf::Clamp01(rate); }
    // Lower-left, upper-left, upper-right, lower-right, moved in place.
    void Apply(Vector2 corners[4]) const;
};

}  // namespace tidewind::engine
