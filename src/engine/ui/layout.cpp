/*
 * Turns the abstract slots of the linear layout into positions and sizes of child rectangles. A
 * rebuild first gathers the size wishes of the participating children, then has the slots
 * computed, then writes back the geometry that differs. The three member lists run in parallel, so
 * index i means the same child in each.
 */
#include "engine/ui/layout.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/object/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace tidewind::engine {

LayoutSizes LayoutRebuilder::SizesOf(const RectTransform* child, int axis) {
    LayoutSizes s{};
    if (auto* image = child->gameObject()->GetComponent<Image>(); image && image->isActiveAndEnabled()) {
        // An image's native size is the starting wish; a layout element's values of 0 or more
        // replace it below, while negative ones leave it.
        Vector2 native = image->NativeSize();
        s.preferred = axis == 0 ? native.x : native.y;
    }
    if (auto* e = child->gameObject()->GetComponent<LayoutElement>(); e && e->enabled()) {
        float min = axis == 0 ? e->minWidth : e->minHeight;
        float pref = axis == 0 ? e->preferredWidth : e->preferredHeight;
        float flex = axis == 0 ? e->flexibleWidth : e->flexibleHeight;
        if (min >= 0) s.min = min;
        if (pref >= 0) s.preferred = pref;
        if (flex >= 0) s.flexible = flex;
    }
    // A minimum of 50 with a native size of 30 gives a preferred size of 50.
    s.preferred = std::max(s.preferred, s.min);
    return s;
}

namespace {

bool Near(Vector2 a, Vector2 b) {
    constexpr float kEpsilon = 1e-4f;
    return std::abs(a.x - b.x) <= kEpsilon && std::abs(a.y - b.y) <= kEpsilon;
}

}  // namespace

void HorizontalOrVerticalLayoutGroup::Rebuild() {
    auto* self = dynamic_cast<RectTransform*>(transform());
    if (!self) return;
    _placed.clear();
    _inputs.clear();
    // Sizes are read before any child is moved, because the anchors change below. A child sized by
    // stretched anchors thus keeps its present size on an axis the group does not control.
    for (auto* t : self->children()) {
        auto* rt = dynamic_cast<RectTransform*>(t);
        if (!rt || !rt->gameObject()->activeSelf()) continue;
        if (auto* e = rt->gameObject()->GetComponent<LayoutElement>(); e && e->enabled() && e->ignoreLayout)
            continue;
        LayoutChildInput in;
        in.axis[0] = LayoutRebuilder::SizesOf(rt, 0);
        in.axis[1] = LayoutRebuilder::SizesOf(rt, 1);
        Rect r = rt->rect();
        in.currentSize = {r.width, r.height};
        _placed.push_back(rt);
        _inputs.push_back(in);
    }
    Rect own = self->rect();
    ComputeLinearLayout(isVertical(), settings, {own.width, own.height}, _inputs, _slots);
    for (size_t i = 0; i < _placed.size(); ++i) {
        // The group drives its children from its upper-left corner.
        RectTransform* child = _placed[i];
        RectGeometry g = child->geometry();
        g.anchorMin = g.anchorMax = {0, 1};
        // With both anchors on one point, sizeDelta is the size itself.
        g.sizeDelta = _slots[i].size;
        // Slots count y downwards from the corner, rectangles upwards, hence the minus. A 100 by
        // 40 slot at (10, 20) with a centred pivot gives (60, -40).
        g.anchoredPosition = {_slots[i].position.x + g.pivot.x * _slots[i].size.x,
                              -(_slots[i].position.y + (1 - g.pivot.y) * _slots[i].size.y)};
        const RectGeometry& now = child->geometry();
        if (now.anchorMin == g.anchorMin && now.anchorMax == g.anchorMax && now.sizeDelta == g.sizeDelta &&
            Near(child->anchoredPosition(), g.anchoredPosition))
            continue;
        child->SetGeometry(g);
    }
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* root) {
    if (!root) return;
    std::vector<HorizontalOrVerticalLayoutGroup*> groups;
    root->gameObject()->GetComponentsInChildren(false, groups);
    // Parents come first because a parent's rebuild can resize a nested group, which then places
    // its own children in the new size.
    for (auto* g : groups)
        if (g->isActiveAndEnabled()) g->Rebuild();
}

}  // namespace tidewind::engine
