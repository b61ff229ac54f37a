/*
 * Scrolls a content rectangle vertically inside a view and adds a list that holds row objects only
 * around the visible range. A drag is turned from pixels into canvas units, added to the content's
 * anchored y and clamped. That y is the scroll state of both classes, but the plain scroll runs
 * from a negative minimum to 0 and the list from 0 to a positive maximum. The list's drags,
 * refills, tween steps and frame updates end in Sync, which needs the source given to Initialize.
 */
#include "ui/widgets/scroll_views.h"

#include <algorithm>

#include "engine/object/component_registry.h"
#include "engine/object/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/rect_transform.h"

namespace tidewind {

float EventScrollView::ViewHeight() const {
    auto* rect = dynamic_cast<engine::RectTransform*>(transform());
    return rect ? rect->rect().height : 0;
}

float EventScrollView::ContentHeight() const {
    auto* c = content.Get();
    return c ? c->sizeDelta().y : 0;
}

float EventScrollView::MinOffset() const {
    // A view of 600 and content of 1000 give -400; content shorter than the view gives 0, so it
    // cannot move.
    return std::min(0.f, ViewHeight() - ContentHeight());
}

float EventScrollView::Offset() const {
    auto* c = content.Get();
    return c ? c->anchoredPosition().y : 0;
}

void EventScrollView::SetOffset(float offset) {
    if (auto* c = content.Get())
        c->SetAnchoredPosition({c->anchoredPosition().x, std::clamp(offset, MinOffset(), 0.f)});
}

// The finger moves in screen pixels; the content in the canvas's units.
float EventScrollView::DragUnits(float pixels) const {
    auto* rect = dynamic_cast<engine::RectTransform*>(transform());
    auto* canvas = gameObject()->GetComponentInParent<engine::Canvas>();
    auto* root = canvas ? canvas->rootCanvas() : nullptr;
    float view = ViewHeight();
    if (!rect || !root || view <= 0) return pixels;
    // If the view's 600 units cover 1200 pixels, a drag of 10 pixels moves the content 5 units.
    float shown = engine::CanvasSpace::ScreenRect(*root, *rect).height;
    return shown > 0 ? pixels * view / shown : pixels;
}

void EventScrollView::OnDrag(engine::PointerEventData& e) {
    SetOffset(Offset() + DragUnits(e.delta.y));
}

float EventScrollView::VerticalNormalizedPosition() const {
    float min = MinOffset();
    // Both values are zero or below: -100 of -400 gives 0.25. Content that fits has no range to
    // divide by and reports 0.
    return min >= 0 ? 0.f : Offset() / min;
}

void EventRecyclingList::Initialize(IRecyclingListSource* source, int totalCount) {
    // Rows must go back before _source is replaced, or the new source would receive rows it never
    // gave out.
    for (auto& [index, cell] : _cells)
        if (auto* t = cell.Get(); t && _source) _source->ReturnObject(t);
    _cells.clear();
    _source = source;
    _total = totalCount;
    if (auto* c = content.Get()) c->SetSizeDelta({c->sizeDelta().x, _total * ItemHeight});
}

// The content hangs from the view's top: 0 scrolled shows row 0, more goes down the list.
float EventRecyclingList::Scrolled() const {
    auto* c = content.Get();
    return c ? c->anchoredPosition().y : 0;
}

void EventRecyclingList::SetScrolled(float scrolled) {
    auto* c = content.Get();
    if (!c) return;
    float max = std::max(0.f, ContentHeight() - ViewHeight());
    c->SetAnchoredPosition({c->anchoredPosition().x, std::clamp(scrolled, 0.f, max)});
}

void EventRecyclingList::OnDrag(engine::PointerEventData& e) {
    SetScrolled(Scrolled() + DragUnits(e.delta.y));
    Sync();
}

void EventRecyclingList::RefillCells(int startIndex) {
    // With 10 rows of 200 in a view of 600, index 9 asks for 1800 but is held at 1400, so that row
    // ends at the bottom.
    SetScrolled(std::clamp(startIndex, 0, std::max(0, _total - 1)) * ItemHeight);
    Sync();
}

void EventRecyclingList::RefreshCells() {
    for (auto& [index, cell] : _cells)
        if (auto* t = cell.Get(); t && _source) _source->ProvideData(t, index);
}

engine::MotionHandle EventRecyclingList::ScrollToCenter(int index, float seconds) {
    // Row 5 of height 200 in a view of 600 gives 1000 + 100 - 300 = 800. Rows near an end give a
    // target out of range, which SetScrolled clamps at each step.
    float target = index * ItemHeight + ItemHeight / 2 - ViewHeight() / 2;
    engine::Handle<EventRecyclingList> self(this);
    return engine::Tween::Create(Scrolled(), target, seconds)
        .WithClock(engine::TweenClock::Unscaled)
        .WithEase(engine::Ease::InOutCubic)
        .Bind([self](float offset) {
            if (auto* s = self.Get()) {
                s->SetScrolled(offset);
                s->Sync();
            }
        });
}

void EventRecyclingList::Update() {
    Sync();
}

void EventRecyclingList::Sync() {
    if (!_source || !content.Get()) return;
    float scrolled = Scrolled();
    // One spare row is kept on each side: scrolled 500 in a view of 600 with rows of 200 keeps
    // rows 1 to 6.
    int first = std::max(0, static_cast<int>(scrolled / ItemHeight) - 1);
    int last = std::min(_total - 1, static_cast<int>((scrolled + ViewHeight()) / ItemHeight) + 1);
    for (auto it = _cells.begin(); it != _cells.end();) {
        // A row whose object was destroyed is dropped too, so the loop below can ask for it again.
        if (it->first < first || it->first > last || !it->second.Get()) {
            if (auto* t = it->second.Get()) _source->ReturnObject(t);
            it = _cells.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = first; i <= last; ++i) {
        if (_cells.contains(i)) continue;
        auto* object = _source->GetObject(i);
        // A row the source cannot give yet stays out of _cells and is requested again at the next
        // Sync.
        if (!object) continue;
        auto* t = object->transform();
        t->SetParent(content.Get(), false);
        if (auto* r = dynamic_cast<engine::RectTransform*>(t)) {
            r->SetAnchorMin({0.5f, 1});
            r->SetAnchorMax({0.5f, 1});
            r->SetPivot({0.5f, 1});
            r->SetAnchoredPosition({0, -i * ItemHeight});
        }
        object->SetActive(true);
        _source->ProvideData(t, i);
        _cells[i] = t;
    }
}

void RegisterEventScrollView() {
    engine::ComponentRegistry::Register<EventRecyclingList>("EventRecyclingList")
        .Field("content", &EventScrollView::content)
        .Field("ItemHeight", &EventRecyclingList::ItemHeight);
    engine::ComponentRegistry::Register<EventScrollView>("EventScrollView")
        .Field("content", &EventScrollView::content);
}

}  // namespace tidewind
