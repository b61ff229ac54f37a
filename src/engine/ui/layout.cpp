#include "engine/ui/layout.h"

#include <algorithm>
#include <vector>

#include "engine/object/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace tidewind::engine {

LayoutSizes LayoutRebuilder::SizesOf(const RectTransform* child, int axis) {
    LayoutSizes s{};
    if (auto* image = child->gameObject()->GetComponent<Image>(); image && image->isActiveAndEnabled()) {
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
    s.preferred = std::max(s.preferred, s.min);
    return s;
}

void HorizontalOrVerticalLayoutGroup::Rebuild() {
    auto* self = dynamic_cast<RectTransform*>(transform());
    if (!self) return;
    std::vector<RectTransform*> placed;
    std::vector<LayoutChildInput> inputs;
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
        placed.push_back(rt);
        inputs.push_back(in);
    }
    Rect own = self->rect();
    auto slots = ComputeLinearLayout(isVertical(), settings, {own.width, own.height}, inputs);
    for (size_t i = 0; i < placed.size(); ++i) {
        // The group drives its children from its upper-left corner.
        RectGeometry g = placed[i]->geometry();
        g.anchorMin = g.anchorMax = {0, 1};
        g.sizeDelta = slots[i].size;
        g.anchoredPosition = {slots[i].position.x + g.pivot.x * slots[i].size.x,
                              -(slots[i].position.y + (1 - g.pivot.y) * slots[i].size.y)};
        placed[i]->SetGeometry(g);
    }
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* root) {
    if (!root) return;
    std::vector<HorizontalOrVerticalLayoutGroup*> groups;
    root->gameObject()->GetComponentsInChildren(false, groups);
    for (auto* g : groups)
        if (g->isActiveAndEnabled()) g->Rebuild();
}

}  // namespace tidewind::engine
