#include "engine/ui/canvas.h"

#include <vector>

#include "engine/object/game_object.h"
#include "engine/ui/rect_transform.h"

namespace tidewind::engine {
namespace {
Canvas* ParentCanvas(const Canvas* c) {
    auto* p = c->transform()->parent();
    return p ? p->gameObject()->GetComponentInParent<Canvas>(true) : nullptr;
}
}  // namespace

bool Canvas::isRootCanvas() const {
    return ParentCanvas(this) == nullptr;
}

Canvas* Canvas::rootCanvas() const {
    auto* c = const_cast<Canvas*>(this);
    while (auto* p = ParentCanvas(c)) c = p;
    return c;
}

int Canvas::EffectiveSortingOrder() const {
    if (overrideSorting) return sortingOrder;
    auto* p = ParentCanvas(this);
    return p ? p->EffectiveSortingOrder() : sortingOrder;
}

RectTransform* Canvas::rectTransform() const {
    return dynamic_cast<RectTransform*>(transform());
}

CanvasGroupEffect CanvasGroup::EffectOn(const GameObject* object) {
    std::vector<CanvasGroupValues> chain;
    std::vector<CanvasGroup*> groups;
    for (auto* t = object ? object->transform() : nullptr; t; t = t->parent()) {
        groups.clear();
        t->gameObject()->GetComponents(groups);
        for (auto* g : groups)
            if (g->enabled()) chain.push_back(g->values());
    }
    return CombineCanvasGroups(chain);
}

}  // namespace tidewind::engine
