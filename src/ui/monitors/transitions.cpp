/*
 * Shows or hides a screen by tweening one value: a canvas group's alpha, a popup's scale or a
 * page's sideways position. Each moving transition looks up its target, ends at once if the target
 * is missing or the token is already cancelled, then starts a tween and waits for it through
 * Await. The monitor is used only before that wait; the running tween holds handles, so the target
 * may be destroyed meanwhile.
 */
#include "ui/monitors/transitions.h"

#include "core/util/vector3h.h"
#include "engine/object/game_object.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "ui/monitors/monitor.h"
#include "ui/stateful/stateful_view.h"

namespace tidewind {
namespace {

// Null when the monitor is not a view or has no object for the role; the callers then finish
// without a motion.
engine::GameObject* ViewObject(IMonitor& monitor, ObjectRole role) {
    auto* view = dynamic_cast<StatefulView*>(&monitor);
    if (!view || !view->HasObject(role)) return nullptr;
    return view->GetObject(role);
}

// Waits for the motion; a cancelled token ends the wait quietly.
engine::Task<> Await(engine::MotionHandle motion, engine::CancellationToken token) {
    // Swallowing the cancellation lets Apply finish normally either way, so a caller that must
    // know whether the motion was cut short has to look at its token.
    try {
        co_await motion.ToTask(token);
    } catch (const engine::OperationCanceledException&) {
    }
}

}  // namespace

const NoTransition NoTransition::Instance;

engine::Task<> NoTransition::Apply(IMonitor&, engine::CancellationToken) const {
    co_return;
}

FadeTransition::FadeTransition(engine::CanvasGroup* group, float duration)
    : CanvasGroup(group), Duration(duration) {}

engine::Task<> FadeTransition::Apply(IMonitor&, engine::CancellationToken token) const {
    auto* group = CanvasGroup.Get();
    // The check comes before the alpha is zeroed, so a call that starts out cancelled leaves the
    // group as it was.
    if (!group || token.IsCancellationRequested()) co_return;
    group->alpha = 0;
    auto motion = engine::Tween::Create(0.0f, 1.0f, Duration)
                      .WithClock(engine::TweenClock::Unscaled)
                      .Bind([g = CanvasGroup](float a) {
                          if (auto* live = g.Get()) live->alpha = a;
                      });
    co_await Await(motion, token);
}

engine::Task<> PopupTransition::Apply(IMonitor& monitor, engine::CancellationToken token) const {
    auto* popup = ViewObject(monitor, ObjectRole::Popup);
    if (!popup || token.IsCancellationRequested()) co_return;
    engine::Handle<engine::Transform> target(popup->transform());
    target->SetLocalScale(Util::Vector3H::AlmostZero);
    auto motion = engine::Tween::Create(Util::Vector3H::AlmostZero, engine::Vector3::one(), Duration)
                      .WithEase(engine::Ease::OutBack)
                      .WithClock(engine::TweenClock::Unscaled)
                      .Bind([target](engine::Vector3 s) {
                          if (auto* t = target.Get()) t->SetLocalScale(s);
                      });
    co_await Await(motion, token);
}

float SlideTransition::Offset(tidewind::Direction direction, float pageWidth) {
    // The 500 is added to the page's own width: a page 1000 wide gets -1500 for Left and 1500 for
    // any other direction.
    float away = pageWidth + 500;
    return direction == tidewind::Direction::Left ? -away : away;
}

engine::Task<> SlideTransition::Apply(IMonitor& monitor, engine::CancellationToken token) const {
    auto* page = ViewObject(monitor, ObjectRole::Page);
    auto* rect = page ? dynamic_cast<engine::RectTransform*>(page->transform()) : nullptr;
    if (!rect || token.IsCancellationRequested()) co_return;
    engine::Handle<engine::RectTransform> target(rect);
    float offset = Offset(Direction, rect->rect().width);
    float from = Activating ? offset : 0, to = Activating ? 0 : offset;
    auto motion = engine::Tween::Create(from, to, Duration)
                      .WithEase(engine::Ease::InOutSine)
                      .WithClock(engine::TweenClock::Unscaled)
                      .WithOnComplete([target] {
                          // Completion sets the page to its origin after sliding out as well as
                          // in, y included, while the steps before it keep the current y.
                          if (auto* r = target.Get()) r->SetAnchoredPosition({0, 0});
                      })
                      .Bind([target](float x) {
                          if (auto* r = target.Get()) r->SetAnchoredPosition({x, r->anchoredPosition().y});
                      });
    co_await Await(motion, token);
}

}  // namespace tidewind
