/*
 * Moves the two ends of the left and right edges towards each edge's middle: at rate 0.5, heights
 * 0 and 100 become 25 and 75.
 */
#include "engine/ui/ui_effect.h"

namespace tidewind::engine {

void UIEffect::Apply(Vector2 corners[4]) const {
    float keep = 1 - Mathf::Clamp01(transitionRate);
    auto squeeze = [keep](Vector2& low, Vector2& high) {
        Vector2 middle = (low + high) * 0.5f;
        low = middle + (low - middle) * keep;
        high = middle + (high - middle) * keep;
    };
    squeeze(corners[0], corners[1]);
    squeeze(corners[3], corners[2]);
}

}  // namespace tidewind::engine
