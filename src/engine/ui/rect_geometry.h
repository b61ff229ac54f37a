#pragma once
#include "engine/math/math.h"

namespace tidewind::engine {

enum class RectAxis { Horizontal = 0, Vertical = 1 };

// The placement of a rectangle inside its parent's rectangle. Pure values, so the layout
// maths can be checked without a scene.
struct RectGeometry {
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{};
    Vector2 sizeDelta{100, 100};

    // Lower-left and upper-right corners relative to the anchors.
    Vector2 offsetMin() const;
    Vector2 offsetMax() const;
    void SetOffsetMin(Vector2 value);
    void SetOffsetMax(Vector2 value);

    // The rectangle's size inside a parent rectangle of the given size.
    Vector2 Size(Vector2 parentSize) const;
    // The rectangle in its own space: the pivot sits at the origin.
    Rect LocalRect(Vector2 parentSize) const;
    // Where the pivot lands in the parent's space, given the parent's own rectangle.
    Vector2 PivotPosition(const Rect& parentRect) const;
    // Sets the size on one axis, leaving anchors and pivot where they are.
    void SetSizeWithCurrentAnchors(RectAxis axis, float size, Vector2 parentSize);
};

}  // namespace tidewind::engine
