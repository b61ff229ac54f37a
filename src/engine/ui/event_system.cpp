/*
 * Finds what lies under a pointer and turns presses, moves and releases into handler calls. Each
 * GraphicRaycaster tests the graphics below its canvas, and RaycastAll merges their hits topmost
 * first. The front hit is where the search for a handler starts, going up the parents to the
 * nearest object that has one. PointerDown stores the press and drag targets that PointerMove and
 * PointerUp work with, so those two do nothing unless a press came first.
 */
#include "engine/ui/event_system.h"

#include <algorithm>

#include "engine/math/rect_clip.h"
#include "engine/object/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace tidewind::engine {
namespace {

// The system enabled last, not owned. A system clears it only if it still points to itself, so
// disabling an older one leaves the newer in place.
EventSystem* g_current = nullptr;

// The cast goes sideways from the component to an interface it may also implement, so H need not
// be a component type.
template <class H>
H* HandlerOn(GameObject* go) {
    for (int i = 0; i < go->componentCount(); ++i) {
        auto* c = go->GetComponentAt(i);
        if (!c->isActiveAndEnabled()) continue;
        if (auto* h = dynamic_cast<H*>(c)) return h;
    }
    return nullptr;
}

// Calls each running H on a single object, the nearest at or above `start` that has one; objects
// further up are not told. Returns that object, or null when there is none.
template <class H, class F>
GameObject* Execute(GameObject* start, F&& call) {
    GameObject* target = FindEventHandler<H>(start);
    if (!target) return nullptr;
    for (int i = 0; i < target->componentCount(); ++i) {
        auto* c = target->GetComponentAt(i);
        if (!c->isActiveAndEnabled()) continue;
        if (auto* h = dynamic_cast<H*>(c)) call(*h);
    }
    return target;
}

}  // namespace

template <class H>
GameObject* FindEventHandler(GameObject* start) {
    for (auto* t = start ? start->transform() : nullptr; t; t = t->parent())
        if (HandlerOn<H>(t->gameObject())) return t->gameObject();
    return nullptr;
}
// The template's body is in this source file, so a handler type looked up from another source file
// needs its own instantiation here.
template GameObject* FindEventHandler<IPointerClickHandler>(GameObject*);
template GameObject* FindEventHandler<IPointerDownHandler>(GameObject*);

Canvas* GraphicRaycaster::canvas() const {
    return GetComponent<Canvas>();
}

void GraphicRaycaster::Raycast(Vector2 point, std::vector<RaycastResult>& out) const {
    if (!canvas() || !isActiveAndEnabled()) return;
    auto* root = canvas()->rootCanvas();
    // The rectangles below come from the transforms, so the canvas must first fit the present
    // screen and camera.
    CanvasSpace::PlaceOnScreen(*root);
    std::vector<Graphic*> graphics;
    gameObject()->GetComponentsInChildren(false, graphics);
    std::vector<RaycastCandidate> candidates;
    std::vector<Graphic*> kept;
    int depth = 0;
    for (auto* g : graphics) {
        // Counted before the checks, so skipped graphics leave gaps in the depths but the order
        // holds.
        ++depth;  // hierarchy order is draw order
        if (!g->isActiveAndEnabled() || !g->raycastTarget) continue;
        auto* rt = g->rectTransform();
        if (!rt) continue;
        RaycastCandidate c;
        c.depth = depth;
        c.screenRect = CanvasSpace::ScreenRect(*root, *rt);
        // Only a graphic under the point can be hit: the walks up its parents below (each a
        // search of every component on the way) are left to those few.
        if (!c.screenRect.Contains(point) || !g->Raycast(point)) continue;
        // A nested canvas with its own raycaster answers for its graphics itself.
        if (g->gameObject()->GetComponentInParent<GraphicRaycaster>(true) != this) continue;
        // What a mask cuts away is not there to tap.
        if (auto clip = RectMask2D::ClipOn(*root, g->gameObject())) {
            if (!clip->Contains(point)) continue;
            c.screenRect = IntersectRects(c.screenRect, *clip);
        }
        // A graphic whose groups do not block rays is still added here; OrderRaycastHits drops it.
        c.blocksRaycasts = CanvasGroup::EffectOn(g->gameObject()).blocksRaycasts;
        c.sortingOrder = g->canvas()->EffectiveSortingOrder();
        candidates.push_back(c);
        kept.push_back(g);
    }
    // `candidates` and `kept` grew in step, so one index serves both.
    for (size_t i : OrderRaycastHits(candidates, point))
        out.push_back({kept[i], kept[i]->gameObject(), candidates[i].sortingOrder, candidates[i].depth});
}

EventSystem::~EventSystem() {
    if (g_current == this) g_current = nullptr;
}

EventSystem* EventSystem::current() {
    return g_current;
}

void EventSystem::OnEnable() {
    g_current = this;
}

void EventSystem::OnDisable() {
    if (g_current == this) g_current = nullptr;
}

GameObject* EventSystem::currentSelectedGameObject() const {
    return _selected.Get();
}

void EventSystem::SetSelectedGameObject(GameObject* go) {
    GameObject* previous = _selected.Get();
    if (previous == go) return;
    // Changed before the handlers run, so a handler that asks for the selection already sees the
    // new object.
    _selected = go;
    if (previous) {
        // Handlers get a copy, so what they change does not reach the pointer's own state.
        PointerEventData data = _pointer;
        Execute<IDeselectHandler>(previous, [&](IDeselectHandler& h) { h.OnDeselect(data); });
    }
}

BaseInputModule* EventSystem::currentInputModule() const {
    return GetComponent<BaseInputModule>();
}

bool EventSystem::InputAllowed() const {
    auto* m = currentInputModule();
    return isActiveAndEnabled() && m && m->isActiveAndEnabled() && m->isModuleActive();
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 point) const {
    struct Hit {
        RaycastResult result;
        RaycastCandidate order;
    };
    std::vector<Hit> hits;
    auto raycasters = FindObjectsOfType<GraphicRaycaster>();
    for (size_t r = 0; r < raycasters.size(); ++r) {
        std::vector<RaycastResult> part;
        raycasters[r]->Raycast(point, part);
        // Depth starts over in each raycaster, so it cannot rank hits of different ones. The
        // raycaster's index goes in as the canvas index: at equal sorting orders the later
        // raycaster in the list wins before depth is looked at.
        for (auto& h : part) hits.push_back({h, {h.sortingOrder, static_cast<int>(r), h.depth}});
    }
    std::stable_sort(hits.begin(), hits.end(),
                     [](const Hit& a, const Hit& b) { return DrawsAbove(a.order, b.order); });
    std::vector<RaycastResult> sorted;
    for (auto& h : hits) sorted.push_back(h.result);
    return sorted;
}

// One hit that hides world touches is enough, at whatever depth: a graphic that lets them through
// does not end the search. A hit without a graphic counts as hiding them.
bool EventSystem::IsPointerOverGameObject(Vector2 point) const {
    for (const auto& hit : RaycastAll(point))
        if (!hit.graphic || hit.graphic->HidesWorldTouches()) return true;
    return false;
}

void EventSystem::PointerDown(Vector2 point, int pointerId) {
    if (!InputAllowed()) return;
    // Starts from fresh data, so the delta and drag state of the last press do not carry over.
    _pointer = {};
    _pointer.pointerId = pointerId;
    _pointer.position = _pointer.pressPosition = point;
    auto hits = RaycastAll(point);
    _pointer.pointerEnter = hits.empty() ? nullptr : hits.front().gameObject;
    _pressed = true;

    GameObject* down = Execute<IPointerDownHandler>(
        _pointer.pointerEnter, [&](IPointerDownHandler& h) { h.OnPointerDown(_pointer); });
    // A press without a down handler still belongs to whatever would take the click.
    _press = down ? down : FindEventHandler<IPointerClickHandler>(_pointer.pointerEnter);
    _pointer.pointerPress = _press.Get();
    // Pressing the selected object again sends no deselect, while a press on nothing gives a null
    // target and clears the selection. During this call the old object is still the selected one.
    if (GameObject* previous = _selected.Get(); previous && previous != _pointer.pointerPress)
        Execute<IDeselectHandler>(previous, [&](IDeselectHandler& h) { h.OnDeselect(_pointer); });
    _selected = _pointer.pointerPress;
    // Looked up apart from the press target, so a button inside a draggable list can take the
    // press while the list takes the drag.
    _drag = FindEventHandler<IDragHandler>(_pointer.pointerEnter);
}

void EventSystem::PointerMove(Vector2 point, int) {
    if (!_pressed) return;
    // The delta is measured from the last move, whereas the drag threshold below is measured from
    // the press.
    _pointer.delta = point - _pointer.position;
    _pointer.position = point;
    GameObject* drag = _drag.Get();
    if (!drag || !InputAllowed()) return;
    // Squares are compared to avoid a root: with a threshold of 10, a move of (6, 8) gives 100
    // against 100 and starts the drag. The same move then also sends the first OnDrag.
    if (!_pointer.dragging && (point - _pointer.pressPosition).sqrMagnitude() >=
                                  float(pixelDragThreshold) * float(pixelDragThreshold)) {
        _pointer.dragging = true;
        Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(_pointer); });
    }
    if (_pointer.dragging) Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(_pointer); });
}

void EventSystem::PointerUp(Vector2 point, int) {
    if (!_pressed) return;
    // Cleared before any handler runs, so a further PointerUp does nothing until the next press.
    _pressed = false;
    _pointer.position = point;
    GameObject* press = _press.Get();
    // Sent before the input check, so the pressed object hears of its release even when input was
    // turned off during the press.
    if (press) Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(_pointer); });
    if (!InputAllowed()) return;
    // Cast again after the up handlers, so the click is judged by what lies under the pointer now.
    auto hits = RaycastAll(point);
    GameObject* under = hits.empty() ? nullptr : hits.front().gameObject;
    GameObject* click = FindEventHandler<IPointerClickHandler>(under);
    // The click needs the release to lead to the pressed object with no drag begun: pressing one
    // button and releasing over another clicks neither.
    if (press && click == press && !_pointer.dragging)
        Execute<IPointerClickHandler>(click, [&](IPointerClickHandler& h) { h.OnPointerClick(_pointer); });
    if (_pointer.dragging)
        if (GameObject* drag = _drag.Get())
            Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(_pointer); });
    _press.Reset();
    _drag.Reset();
}

}  // namespace tidewind::engine
