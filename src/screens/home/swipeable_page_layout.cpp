/*
 * Turns touches and direct requests into sideways motion of a row of pages. Each page's place
 * follows from its distance to the current index, so a transition changes the index first and then
 * tweens the pages to their new places. A drag writes positions directly, taking over from a
 * running tween at touch-down, and the release either picks the closest page or settles the row.
 * Finger distances are in screen pixels and are scaled to canvas units where positions are set.
 */
#include "screens/home/swipeable_page_layout.h"

#include <cmath>
#include <limits>

#include "engine/input/touch_input.h"
#include "engine/render/screen.h"
#include "engine/ui/rect_transform.h"
#include "ui/monitors/monitors.h"

namespace tidewind {

void SwipeablePageLayout::Activate() {
    // Dropping old subscriptions first keeps a second Activate from handling each touch twice.
    _touches.Dispose();
    _touches += engine::TouchInput::OnFingerSwipe([this](const engine::Finger& f) { OnFingerSwipe(f); });
    _touches += engine::TouchInput::OnFingerDown([this](const engine::Finger& f) { OnFingerDown(f); });
    _touches += engine::TouchInput::OnFingerUp([this](const engine::Finger& f) { OnFingerUp(f); });
    _touches += engine::TouchInput::OnFingerUpdate([this](const engine::Finger& f) { OnFingerUpdate(f); });
}

void SwipeablePageLayout::Deactivate() {
    _touches.Dispose();
    // With no current page, the next TransitionTo is accepted even for the page that was last
    // shown.
    _currentIdx = -1;
    _isFingerDown = false;
}

void SwipeablePageLayout::AddPage(PageMonitorBase* page) {
    _pages.emplace_back(page);
}

PageMonitorBase* SwipeablePageLayout::Page(int idx) const {
    if (idx < 0 || idx >= PageCount()) return nullptr;
    return _pages[static_cast<size_t>(idx)].Get();
}

// A null monitor is never matched, though Page(i) is null for a page that has been destroyed.
int SwipeablePageLayout::IndexOf(const PageMonitorBase* monitor) const {
    for (int i = 0; i < PageCount(); ++i)
        if (monitor && Page(i) == monitor) return i;
    return -1;
}

engine::RectTransform* SwipeablePageLayout::PageObject(int idx) const {
    auto* page = Page(idx);
    auto* object = page ? page->GetObject(ObjectRole::Page) : nullptr;
    return object ? dynamic_cast<engine::RectTransform*>(object->transform()) : nullptr;
}

float SwipeablePageLayout::PageWidth(int idx) const {
    auto* page = Page(idx);
    auto* rect = page ? page->UiRect() : nullptr;
    return rect ? rect->rect().width : 0;
}

float SwipeablePageLayout::PixelScale(int idx) const {
    int w = engine::Screen::width();
    return w > 0 ? PageWidth(idx) / static_cast<float>(w) : 0;
}

engine::Vector2 SwipeablePageLayout::TargetPosition(int idx) const {
    // With pages 1000 wide and index 2 current, page 0 stands at -2000, page 2 at 0 and page 3 at
    // 1000.
    return {PageWidth(idx) * static_cast<float>(idx - _currentIdx), 0};
}

bool SwipeablePageLayout::CanTransitionTo(int idx) const {
    return idx >= 0 && idx < PageCount() && idx != _currentIdx;
}

void SwipeablePageLayout::TransitionTo(int idx) {
    if (!CanTransitionTo(idx)) return;
    // Set before the motion, because TargetPosition measures from it; the listeners below already
    // see the new index while the pages are still moving.
    _currentIdx = idx;
    ApplyTransitionMotion(engine::Ease::OutCubic);
    auto* page = Page(idx);
    for (auto& callback : _onPageChange) callback(page);
    if (page) page->OnTransition();
}

void SwipeablePageLayout::ApplyTransitionMotion(engine::Ease ease) {
    _motions.Cancel();
    for (int i = 0; i < PageCount(); ++i) {
        auto* object = PageObject(i);
        if (!object) continue;
        engine::Handle<engine::RectTransform> target(object);
        // Starts from where the page stands, so a drag or a cancelled motion carries on without a
        // jump.
        _motions.Add(engine::Tween::Create(object->anchoredPosition(), TargetPosition(i), MotionSeconds)
                         .WithEase(ease)
                         .WithClock(engine::TweenClock::Unscaled)
                         .Bind([target](engine::Vector2 p) {
                             if (auto* t = target.Get()) t->SetAnchoredPosition(p);
                         }));
    }
}

void SwipeablePageLayout::TransitionToClosest() {
    // measured from the pager's own centre, which the screen canvas keeps in the middle of the view
    int best = -1;
    float bestDistance = std::numeric_limits<float>::max();
    for (int i = 0; i < PageCount(); ++i) {
        auto* object = PageObject(i);
        auto* rect = Page(i) ? Page(i)->UiRect() : nullptr;
        if (!object || !rect) continue;
        engine::Vector3 p = object->position() - rect->position();
        float d = std::hypot(p.x, p.y);  // depth ignored
        if (d <= bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    TransitionTo(best);
}

bool SwipeablePageLayout::IsInputBlocked(const engine::Finger& finger) const {
    if (!_isInputActive) return true;
    int h = engine::Screen::height();
    // Share of the height, measured against the gates: on a 2000-pixel screen, a y below 280 or
    // above 1720 is refused. An unknown height gives 0, which is refused too.
    float y = h > 0 ? finger.ScreenPosition.y / static_cast<float>(h) : 0;
    if (y < GateBottom || y > GateTop) return true;
    if (_monitors && !_monitors->IsRaycasterActive()) return true;
    if (_monitors && _monitors->GetActiveMonitorCount() > PageCount() + 1) return true;
    return false;
}

void SwipeablePageLayout::OnFingerDown(const engine::Finger& finger) {
    _isSwipeBlocked = false;
    if (IsInputBlocked(finger)) {
        _isSwipeBlocked = true;
        return;
    }
    // The first finger keeps the drag; others are ignored until it lifts.
    if (finger.Swipe || _isFingerDown) return;
    _isFingerDown = true;
    _targetFingerIdx = finger.Index;
    _isSlideDirectionChecked = false;
    _isSlideBlocked = false;
    _slideAmount = 0;
    auto* first = PageObject(0);
    float scale = PixelScale(0);
    // How far the row is off its place, in pixels: 100 canvas units at a scale of 2 make 50, which
    // OnFingerUpdate adds to the finger's travel.
    _slideOffset = first && scale > 0 ? (first->anchoredPosition().x - TargetPosition(0).x) / scale : 0;
    // the pages stop where they are and follow the finger from there
    _motions.Cancel();
}

void SwipeablePageLayout::OnFingerUpdate(const engine::Finger& finger) {
    if (!_isFingerDown || finger.Index != _targetFingerIdx || finger.Swipe || _motions.IsPlaying()) return;
    float dpi = engine::Screen::dpi();
    // A twentieth of an inch: 16 pixels at 320 dpi, or a fixed 4.8 when the dpi is unknown.
    float threshold = dpi > 0 ? dpi * 0.05f : 4.8f;
    float dx = (finger.ScreenPosition.x - finger.StartScreenPosition.x) + _slideOffset;
    float dy = std::abs(finger.ScreenPosition.y - finger.StartScreenPosition.y);
    if (std::abs(dx) < threshold && dy < threshold) return;
    if (!_isSlideDirectionChecked) {
        _isSlideDirectionChecked = true;
        // a vertical gesture belongs to the page (its list), and its buttons keep working
        if (std::abs(dx) <= dy)
            _isSlideBlocked = true;
        else if (_monitors)
            _monitors->DisableRaycaster(this);
    }
    if (_isSlideBlocked) return;
    bool beyondEnd = (dx > 0 && _currentIdx == 0) || (dx < 0 && _currentIdx == PageCount() - 1);
    float b = beyondEnd ? dx * RubberBand : dx;
    for (int i = 0; i < PageCount(); ++i) {
        auto* object = PageObject(i);
        if (!object) continue;
        auto target = TargetPosition(i);
        object->SetAnchoredPosition({target.x + b * PixelScale(i), target.y});
    }
    _slideAmount = b;
}

void SwipeablePageLayout::OnFingerUp(const engine::Finger& finger) {
    if (!_isFingerDown || finger.Index != _targetFingerIdx) return;
    _isFingerDown = false;
    if (_monitors) _monitors->RestoreRaycaster(this);
    // Compared after the rubber band; on a 1000-pixel screen the row must have moved 500 pixels.
    if (std::abs(_slideAmount) >= static_cast<float>(engine::Screen::width()) * 0.5f) {
        TransitionToClosest();
        return;
    }
    // the swipe, told first, has moved the pager already
    if (finger.Swipe && _motions.IsPlaying()) return;
    // Also needed for a tap with no drag: OnFingerDown stopped the motion, and this lets the pages
    // finish it.
    ApplyTransitionMotion(engine::Ease::InOutSine);
}

void SwipeablePageLayout::OnFingerSwipe(const engine::Finger& finger) {
    if (_isSwipeBlocked || IsInputBlocked(finger)) return;
    auto delta = finger.SwipeScreenDelta();
    if (std::abs(delta.y) > std::abs(delta.x)) return;
    // A swipe to the right brings the page on the left; past either end TransitionTo refuses the
    // index.
    TransitionTo(delta.x > 0 ? _currentIdx - 1 : _currentIdx + 1);
}

}  // namespace tidewind
