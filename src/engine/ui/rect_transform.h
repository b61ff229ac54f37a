#pragma once
#include <array>
#include <vector>

#include "engine/object/transform.h"
#include "engine/ui/rect_geometry.h"

namespace tidewind::engine {

// The placement of a UI node inside its parent's rectangle. The local position stays the
// truth for where the pivot is; anchors, pivot and size delta say how big the rectangle is.
// Changing them keeps the anchored position of this node and of every node below it, so
// children anchored to an edge follow that edge.
class RectTransform : public Transform {
public:
    RectTransform() = default;
    RectTransform(const RectTransform&) = default;

    Vector2 anchorMin() const { return _g.anchorMin; }
    Vector2 anchorMax() const { return _g.anchorMax; }
    Vector2 pivot() const { return _g.pivot; }
    Vector2 sizeDelta() const { return _g.sizeDelta; }
    Vector2 anchoredPosition() const;
    Vector2 offsetMin() const;
    Vector2 offsetMax() const;
    const RectGeometry& geometry() const { return _g; }

    void SetAnchorMin(Vector2 v);
    void SetAnchorMax(Vector2 v);
    void SetPivot(Vector2 v);
    void SetSizeDelta(Vector2 v);
    void SetAnchoredPosition(Vector2 v);
    void SetOffsetMin(Vector2 v);
    void SetOffsetMax(Vector2 v);
    void SetSizeWithCurrentAnchors(RectAxis axis, float size);
    // All placement fields at once, as a template stores them.
    void SetGeometry(const RectGeometry& g);

    // The rectangle in its own space (pivot at the origin).
    Rect rect() const;
    // Corners in world space: lower-left, upper-left, upper-right, lower-right.
    std::array<Vector3, 4> GetWorldCorners() const;
    // The axis-aligned world rectangle around the corners; what the raycaster tests.
    Rect WorldRect() const;

    // The size of the parent's rectangle; none (zero) for a root, whose size is its size delta.
    Vector2 ParentSize() const;

private:
    Rect ParentRect() const;
    Vector2 AnchorReference() const;
    void PlacePivot(Vector2 anchored);
    template <class F>
    void ChangeGeometry(F&& change);

    RectGeometry _g;
};

}  // namespace tidewind::engine
