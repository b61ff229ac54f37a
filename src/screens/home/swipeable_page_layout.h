#pragma once
#include <functional>
#include <vector>

#include "engine/bus/subscription.h"
#include "engine/input/finger.h"
#include "engine/math/math.h"
#include "engine/object/object.h"
#include "engine/tween/tween.h"
#include "ui/monitors/monitor_base.h"

namespace tidewind {

class Monitors;
namespace engine {
class RectTransform;
}

// Moves the home pages sideways: a drag slides them all with the finger, a swipe or a tab
// moves one page, a release snaps to the nearest page. Pages beyond either end follow a
// quarter of the finger (rubber band). The tab bar and the top band never start a drag.
class SwipeablePageLayout {
public:
    static constexpr float MotionSeconds = 0.4f;
    static constexpr float GateBottom = 0.14f, GateTop = 0.86f;
    static constexpr float RubberBand = 0.25f;

    explicit SwipeablePageLayout(Monitors* monitors) : _monitors(monitors) {}
    ~SwipeablePageLayout() { Deactivate(); }

    void Activate();
    void Deactivate();
    void AddPage(PageMonitorBase* page);
    void AddListener(std::function<void(PageMonitorBase*)> callback) { _onPageChange.push_back(std::move(callback)); }

    void TransitionTo(int idx);
    void TransitionTo(PageMonitorBase* monitor) { TransitionTo(IndexOf(monitor)); }
    bool CanTransitionTo(int idx) const;
    void CompleteMotion() { _motions.Complete(); }
    void EnableInput() { _isInputActive = true; }
    void DisableInput() { _isInputActive = false; }

    int CurrentIdx() const { return _currentIdx; }
    int PageCount() const { return static_cast<int>(_pages.size()); }
    PageMonitorBase* Page(int idx) const;
    int IndexOf(const PageMonitorBase* monitor) const;
    bool IsInputActive() const { return _isInputActive; }
    bool IsPlaying() const { return _motions.IsPlaying(); }
    // Canvas units: where page idx stands when the current page is in view.
    engine::Vector2 TargetPosition(int idx) const;
    engine::RectTransform* PageObject(int idx) const;

    bool IsInputBlocked(const engine::Finger& finger) const;
    void OnFingerDown(const engine::Finger& finger);
    void OnFingerUpdate(const engine::Finger& finger);
    void OnFingerUp(const engine::Finger& finger);
    void OnFingerSwipe(const engine::Finger& finger);

private:
    float PageWidth(int idx) const;
    // Canvas units per screen pixel for page idx.
    float PixelScale(int idx) const;
    void ApplyTransitionMotion(engine::Ease ease);
    void TransitionToClosest();

    Monitors* _monitors;
    std::vector<engine::Handle<PageMonitorBase>> _pages;
    engine::MotionGroup _motions;
    int _currentIdx = -1;
    bool _isFingerDown = false;
    bool _isSlideDirectionChecked = false;
    bool _isSlideBlocked = false;
    int64_t _targetFingerIdx = 0;
    float _slideAmount = 0;
    float _slideOffset = 0;
    bool _isSwipeBlocked = false;
    bool _isInputActive = false;
    std::vector<std::function<void(PageMonitorBase*)>> _onPageChange;
    engine::DisposableBag _touches;
};

}  // namespace tidewind
