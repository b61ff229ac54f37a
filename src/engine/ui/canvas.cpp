/*
 * Keeps one process-wide list of canvases and derives from it the ordered list of root canvases.
 * The constructors and the destructor maintain the list and mark it changed, and
 * RootCanvasesInOrder rebuilds the order when that mark is set or the hierarchy's version has
 * moved on. The other queries walk up the parents on each call and cache no result: the root
 * canvas, the sorting order in force, the combined canvas groups and the area that masks leave
 * visible.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <vector>

#include "engine/math/rect_clip.h"
#include "engine/object/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/rect_transform.h"

namespace tidewind::engine {
namespace {
// The search starts at the parent, so the canvas's own object is not part of it.
Canvas* ParentCanvas(const Canvas* c) {
    auto* p = c->transform()->parent();
    return p ? p->gameObject()->GetComponentInParent<Canvas>(true) : nullptr;
}

// Every canvas in existence, and the root canvases of the loaded scenes in hierarchy order.
struct CanvasRegistry {
    std::vector<Canvas*> all;
    std::vector<Canvas*> ordered;
    struct Keyed {
        Canvas* canvas;
        std::vector<int> path;  // scene, root, then sibling indices down to the canvas
    };
    // Scratch for the sort. It never shrinks, so entries past the current count are leftovers from
    // earlier rebuilds and must not be read.
    std::vector<Keyed> keyed;
    // The structure version `ordered` was built at; a different one makes the list stale even when
    // no canvas came or went.
    uint64_t orderedAt = 0;
    bool changed = true;
};
CanvasRegistry& Registry() {
    // Never destroyed: canvases may outlive other statics at exit.
    static auto* registry = new CanvasRegistry();
    return *registry;
}

// Collects the key from the canvas upward, then reverses it. Sibling 2 under sibling 0 of a root
// with rank 1 in a scene with rank 0 gives {2, 0, 1, 0}, reversed to {0, 1, 0, 2}. False means the
// root has no place in the visit order, and the caller leaves that canvas out.
bool HierarchyPath(const GameObject* go, std::vector<int>& path) {
    path.clear();
    const Transform* t = go->transform();
    for (; t->parent(); t = t->parent()) path.push_back(t->GetSiblingIndex());
    int sceneRank = 0, rootRank = 0;
    if (!detail::RootVisitOrder(t->gameObject()->scene().handle, t->gameObject(), sceneRank, rootRank))
        return false;
    path.push_back(rootRank);
    path.push_back(sceneRank);
    std::reverse(path.begin(), path.end());
    return true;
}
}  // namespace

Canvas::Canvas() {
    Registry().all.push_back(this);
    Registry().changed = true;
}
Canvas::Canvas(const Canvas& other)
    : Component(other),
      renderMode(other.renderMode),
      overrideSorting(other.overrideSorting),
      sortingOrder(other.sortingOrder) {
    Registry().all.push_back(this);
    Registry().changed = true;
}
Canvas::~Canvas() {
    auto& r = Registry();
    r.all.erase(std::remove(r.all.begin(), r.all.end(), this), r.all.end());
    // Callers hold `ordered` by reference, so the dead pointer has to go now and not at the next
    // rebuild. The erase invalidates iterators: a loop over that list must not destroy canvases.
    r.ordered.erase(std::remove(r.ordered.begin(), r.ordered.end(), this), r.ordered.end());
    r.changed = true;
}

const std::vector<Canvas*>& Canvas::RootCanvasesInOrder() {
    auto& r = Registry();
    if (!r.changed && r.orderedAt == detail::structureVersion) return r.ordered;
    size_t n = 0;
    for (auto* canvas : r.all) {
        auto* go = canvas->gameObject();
        // the first canvas of an object stands for it, as a walk of the objects finds it
        if (!go || go->GetComponent<Canvas>() != canvas || !canvas->isRootCanvas()) continue;
        if (r.keyed.size() <= n) r.keyed.emplace_back();
        r.keyed[n].canvas = canvas;
        // A canvas without a path does not advance n, so the next one reuses its slot.
        if (HierarchyPath(go, r.keyed[n].path)) ++n;
    }
    // Vectors compare element by element, so {0, 1, 3} comes before {0, 2}: the scene decides
    // first, then the root, then the siblings at each level.
    std::sort(r.keyed.begin(), r.keyed.begin() + static_cast<long>(n),
              [](const CanvasRegistry::Keyed& a, const CanvasRegistry::Keyed& b) { return a.path < b.path; });
    r.ordered.clear();
    for (size_t i = 0; i < n; ++i) r.ordered.push_back(r.keyed[i].canvas);
    r.orderedAt = detail::structureVersion;
    r.changed = false;
    return r.ordered;
}

bool Canvas::isRootCanvas() const {
    return ParentCanvas(this) == nullptr;
}

Canvas* Canvas::rootCanvas() const {
    auto* c = const_cast<Canvas*>(this);
    while (auto* p = ParentCanvas(c)) c = p;
    return c;
}

int Canvas::EffectiveSortingOrder() const {
    // A nested canvas with order 5 under a root with order 2 gives 5 when it overrides sorting,
    // else 2.
    if (overrideSorting) return sortingOrder;
    auto* p = ParentCanvas(this);
    return p ? p->EffectiveSortingOrder() : sortingOrder;
}

RectTransform* Canvas::rectTransform() const {
    return dynamic_cast<RectTransform*>(transform());
}

// The walk goes upward, which yields the nearest-first order CombineCanvasGroups relies on. A
// disabled group is left out entirely, so its ignoreParentGroups does not cut off the groups above
// it. A null object gives the default effect.
CanvasGroupEffect CanvasGroup::EffectOn(const GameObject* object) {
    // Asked every drawn frame for each screen layer: the lists are kept, so a frame allocates nothing.
    static thread_local std::vector<CanvasGroupValues> chain;
    static thread_local std::vector<CanvasGroup*> groups;
    chain.clear();
    for (auto* t = object ? object->transform() : nullptr; t; t = t->parent()) {
        groups.clear();
        t->gameObject()->GetComponents(groups);
        for (auto* g : groups)
            if (g->enabled()) chain.push_back(g->values());
    }
    return CombineCanvasGroups(chain);
}

RectTransform* RectMask2D::rectTransform() const {
    return dynamic_cast<RectTransform*>(transform());
}

std::optional<Rect> RectMask2D::ClipOn(const Canvas& root, const GameObject* object) {
    if (root.renderMode == RenderMode::WorldSpace) return std::nullopt;
    std::optional<Rect> clip;
    for (auto* t = object ? object->transform() : nullptr; t; t = t->parent()) {
        auto* mask = t->gameObject()->GetComponent<RectMask2D>();
        if (mask && mask->isActiveAndEnabled()) {
            if (auto* rt = mask->rectTransform()) {
                Rect r = CanvasSpace::ScreenRect(root, *rt);
                // The first running mask sets the clip and each further one narrows it: 0 to 100
                // and 50 to 150 along x leave 50 to 100.
                clip = clip ? IntersectRects(*clip, r) : r;
            }
        }
        // Checked after the mask, so one on the root canvas's own object still clips while those
        // above it do not.
        if (t->gameObject() == root.gameObject()) break;
    }
    return clip;
}

}  // namespace tidewind::engine
