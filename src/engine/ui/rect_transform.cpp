/*
 * Places UI nodes from their anchors, pivot and size delta, and keeps them placed when those
 * change. The pivot is stored as the transform's local position; the anchored position is worked
 * out from it on demand, so the offset methods fill it into a copy of _g before using it. Setters
 * that alter the rectangle go through ChangeGeometry, which records anchored positions down the
 * subtree, applies the change, then places the recorded nodes again. Sizes are not cached: a
 * rectangle query climbs the chain of parents.
 */
#include "engine/ui/rect_transform.h"

#include <algorithm>

namespace tidewind::engine {
namespace {

// A child of another transform type ends the walk on its branch: nodes under it see an empty
// parent rectangle, which no change up here can alter.
void CollectSubtree(RectTransform* node, std::vector<std::pair<RectTransform*, Vector2>>& out) {
    for (auto* child : node->children()) {
        if (auto* rt = dynamic_cast<RectTransform*>(child)) {
            out.emplace_back(rt, rt->anchoredPosition());
            CollectSubtree(rt, out);
        }
    }
}

}  // namespace

Rect RectTransform::ParentRect() const {
    if (auto* p = dynamic_cast<const RectTransform*>(parent())) return p->rect();
    return {};
}

Vector2 RectTransform::ParentSize() const {
    Rect r = ParentRect();
    return {r.width, r.height};
}

// Zeroing the offset in a copy makes PivotPosition answer where the pivot sits at anchored
// position zero. Reading and placing both use this point, so they undo each other.
Vector2 RectTransform::AnchorReference() const {
    RectGeometry g = _g;
    g.anchoredPosition = {};
    return g.PivotPosition(ParentRect());
}

Vector2 RectTransform::anchoredPosition() const {
    Vector3 p = localPosition();
    return Vector2{p.x, p.y} - AnchorReference();
}

void RectTransform::PlacePivot(Vector2 anchored) {
    Vector2 at = AnchorReference() + anchored;
    Vector3 p = localPosition();
    SetLocalPosition({at.x, at.y, p.z});
}

// Example: if the change moves a child's anchor reference from x 50 to 80, a child recorded at
// anchored x 10 goes from local x 60 to 90.
template <class F>
void RectTransform::ChangeGeometry(F&& change) {
    // Layouts change geometry every frame something moves: the list's storage is kept between
    // calls (a nested call, should placing ever cause one, gets a list of its own).
    static thread_local std::vector<std::pair<RectTransform*, Vector2>> shared;
    static thread_local bool inUse = false;
    std::vector<std::pair<RectTransform*, Vector2>> own;
    auto& kept = inUse ? own : shared;
    const bool claimed = !inUse;
    inUse = true;
    kept.clear();
    // Recorded before the change runs; afterwards the same local positions could read as different
    // anchored ones.
    kept.emplace_back(this, anchoredPosition());
    CollectSubtree(this, kept);
    change(_g);
    // Parents come before their children in the list, so each node finds its parent final.
    for (auto& [node, anchored] : kept) node->PlacePivot(anchored);
    // Only the call that claimed the shared list releases it; a nested one must leave it marked
    // while the outer loop still walks it.
    if (claimed) inUse = false;
}

// Children sit in this node's own space, so moving it moves them along.
void RectTransform::SetAnchoredPosition(Vector2 v) {
    PlacePivot(v);
}

Vector2 RectTransform::offsetMin() const {
    RectGeometry g = _g;
    g.anchoredPosition = anchoredPosition();
    return g.offsetMin();
}

Vector2 RectTransform::offsetMax() const {
    RectGeometry g = _g;
    g.anchoredPosition = anchoredPosition();
    return g.offsetMax();
}

void RectTransform::SetAnchorMin(Vector2 v) {
    ChangeGeometry([&](RectGeometry& g) { g.anchorMin = v; });
}
void RectTransform::SetAnchorMax(Vector2 v) {
    ChangeGeometry([&](RectGeometry& g) { g.anchorMax = v; });
}
void RectTransform::SetPivot(Vector2 v) {
    ChangeGeometry([&](RectGeometry& g) { g.pivot = v; });
}
void RectTransform::SetSizeDelta(Vector2 v) {
    ChangeGeometry([&](RectGeometry& g) { g.sizeDelta = v; });
}

void RectTransform::SetGeometry(const RectGeometry& geometry) {
    ChangeGeometry([&](RectGeometry& g) { g = geometry; });
    // ChangeGeometry has just put the old anchored position back, so the requested one must be
    // applied after it.
    PlacePivot(geometry.anchoredPosition);
}

void RectTransform::SetOffsetMin(Vector2 v) {
    RectGeometry g = _g;
    g.anchoredPosition = anchoredPosition();
    g.SetOffsetMin(v);
    SetGeometry(g);
}

void RectTransform::SetOffsetMax(Vector2 v) {
    RectGeometry g = _g;
    g.anchoredPosition = anchoredPosition();
    g.SetOffsetMax(v);
    SetGeometry(g);
}

void RectTransform::SetSizeWithCurrentAnchors(RectAxis axis, float size) {
    Vector2 parentSize = ParentSize();
    ChangeGeometry([&](RectGeometry& g) { g.SetSizeWithCurrentAnchors(axis, size, parentSize); });
}

Rect RectTransform::rect() const {
    return _g.LocalRect(ParentSize());
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    Rect r = rect();
    return {TransformPoint({r.x, r.y, 0}), TransformPoint({r.x, r.y + r.height, 0}),
            TransformPoint({r.x + r.width, r.y + r.height, 0}), TransformPoint({r.x + r.width, r.y, 0})};
}

// Takes the extremes over all four corners, since rotation or mirroring can put any of them lowest
// or leftmost.
Rect RectTransform::WorldRect() const {
    auto c = GetWorldCorners();
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const auto& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace tidewind::engine
