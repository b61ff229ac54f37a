/*
 * Converts between anchors, pivot, position and size difference on one side and edges, sizes and
 * rectangles on the other. The parent's size is passed in where needed, so nothing here depends on
 * a hierarchy.
 */
#include "engine/ui/rect_geometry.h"

namespace tidewind::engine {
namespace {
Vector2 Mul(Vector2 a, Vector2 b) {
    return {a.x * b.x, a.y * b.y};
}
}  // namespace

Vector2 RectGeometry::offsetMin() const {
    // At position 10 with size difference 40 and pivot 0.5, the lower offset is -10 and the upper
    // one 30.
    return anchoredPosition - Mul(sizeDelta, pivot);
}

Vector2 RectGeometry::offsetMax() const {
    return anchoredPosition + Mul(sizeDelta, Vector2::one() - pivot);
}

void RectGeometry::SetOffsetMin(Vector2 value) {
    // The opposite edge is read first, because it derives from the two fields about to change and
    // must stay where it is.
    Vector2 max = offsetMax();
    sizeDelta = max - value;
    anchoredPosition = value + Mul(sizeDelta, pivot);
}

void RectGeometry::SetOffsetMax(Vector2 value) {
    Vector2 min = offsetMin();
    sizeDelta = value - min;
    anchoredPosition = min + Mul(sizeDelta, pivot);
}

Vector2 RectGeometry::Size(Vector2 parentSize) const {
    // Anchors from 0.25 to 0.75 in a parent of 200 span 100; a size difference of 50 makes 150.
    return Mul(anchorMax - anchorMin, parentSize) + sizeDelta;
}

Rect RectGeometry::LocalRect(Vector2 parentSize) const {
    Vector2 size = Size(parentSize);
    // The origin is the pivot, so the lower-left corner is zero or negative for pivots from 0 to
    // 1.
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

Vector2 RectGeometry::PivotPosition(const Rect& parentRect) const {
    Vector2 origin{parentRect.x, parentRect.y};
    Vector2 parentSize{parentRect.width, parentRect.height};
    Vector2 lo = origin + Mul(anchorMin, parentSize);
    Vector2 hi = origin + Mul(anchorMax, parentSize);
    // The reference point lies between the anchors at the pivot's fraction, and anchoredPosition
    // is measured from there.
    return lo + Mul(hi - lo, pivot) + anchoredPosition;
}

// Solves Size for sizeDelta on one axis: 150 wanted over an anchor span of 100 stores 50.
void RectGeometry::SetSizeWithCurrentAnchors(RectAxis axis, float size, Vector2 parentSize) {
    if (axis == RectAxis::Horizontal)
        sizeDelta.x = size - parentSize.x * (anchorMax.x - anchorMin.x);
    else
        sizeDelta.y = size - parentSize.y * (anchorMax.y - anchorMin.y);
}

}  // namespace tidewind::engine
