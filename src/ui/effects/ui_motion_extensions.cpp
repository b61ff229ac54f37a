/*
 * Builds tweens for a graphic's colour, a button's scale and the scales of an object's children.
 * The role overloads look up their target on the view and hand its graphic to the Graphic
 * overload; a failed lookup gives an empty motion handle. Colour and punch callbacks run on later
 * frames, so they hold engine handles and do nothing once the target is gone.
 */
#include "ui/effects/ui_motion_extensions.h"

#include <vector>

#include "core/extensions/motion_extensions.h"
#include "core/util/vector3h.h"
#include "engine/async/loop_awaiters.h"
#include "engine/object/game_object.h"
#include "engine/tween/ease.h"
#include "ui/stateful/stateful_view.h"

namespace tidewind::UIMotionExtensions {
namespace {
constexpr float kColorFade = 0.25f;
}

engine::MotionHandle ApplyTempColor(engine::Graphic* graphic, engine::Color color, float duration) {
    if (!graphic) return {};
    engine::Color rest = graphic->color;
    // A negative duration counts as 0, leaving just the two fades, 0.5 s. With duration 1 the
    // total is 1.5: fade in until 0.25, hold until 1.25, and at 1.375 the way back is half done.
    float hold = std::max(0.0f, duration);
    float total = kColorFade * 2 + hold;
    // One motion over the whole sequence: in, hold, back out.
    return engine::Tween::Create(0.0f, total, total)
        .Bind([target = engine::Handle<engine::Graphic>(graphic), rest, color, hold](float t) {
            auto* g = target.Get();
            if (!g) return;
            // In the last branch the min keeps rounding at the end from pushing the unclamped lerp
            // past the rest colour.
            if (t < kColorFade)
                g->color = engine::detail::LerpUnclamped(rest, color, t / kColorFade);
            else if (t < kColorFade + hold)
                g->color = color;
            else
                g->color = engine::detail::LerpUnclamped(
                    color, rest, std::min(1.0f, (t - kColorFade - hold) / kColorFade));
        });
}

engine::MotionHandle ApplyTempColor(StatefulComponent* view, TextRole role, engine::Color color,
                                    float duration) {
    auto* text = StatefulComponentExtensions::GetText(view, role);
    if (!text) return {};
    return ApplyTempColor(text->Graphic(), color, duration);
}

engine::MotionHandle ApplyTempColor(StatefulComponent* view, ImageRole role, engine::Color color,
                                    float duration) {
    return ApplyTempColor(StatefulComponentExtensions::GetImage(view, role), color, duration);
}

engine::MotionHandle ApplyTempColor(StatefulComponent* view, ButtonRole role, engine::Color color,
                                    float duration) {
    auto* button = StatefulComponentExtensions::GetButton(view, role);
    // The tint goes to the Image on the button's object; a missing button or Image is passed on as
    // null.
    return ApplyTempColor(button ? button->gameObject()->GetComponent<engine::Image>() : nullptr, color,
                          duration);
}

engine::MotionHandle ApplyPunch(StatefulComponent* view, ButtonRole role) {
    auto* button = StatefulComponentExtensions::GetButton(view, role);
    if (!button) return {};
    auto* t = button->transform();
    engine::Vector3 start = t->localScale();
    constexpr float strength = 0.05f;
    return engine::Tween::Create(0.0f, 1.0f, 0.3f)
        .Bind([target = engine::Handle<engine::Transform>(t), owner = engine::Handle<StatefulComponent>(view),
               start](float p) {
            auto* tr = target.Get();
            if (!tr || !owner.Get()) return;
            float k = strength * engine::Punch(p, 10, 1);
            tr->SetLocalScale(start + engine::Vector3{k, k, k});
        });
}

engine::Task<> ApplyOrderedOpen(StatefulComponent* view, ObjectRole role, float duration,
                                engine::CancellationToken token) {
    auto* ref = StatefulComponentExtensions::GetObject(view, role);
    auto* object = ref ? ref->Object.Get() : nullptr;
    if (!object) co_return;
    std::vector<engine::Task<>> opening;
    auto* parent = object->transform();
    for (int i = 0; i < parent->childCount(); ++i) {
        auto* child = parent->GetChild(i);
        // Shrunk right away, because a later child waits out its delay first and would stand there
        // at its old size.
        child->SetLocalScale(Util::Vector3H::AlmostZero);
        // With duration 0.2 and three children the starts are 0, 0.2 and 0.4, and the last ends at
        // 0.6. InOutBack dips below its start value, which from near zero would mean a negative
        // scale.
        auto motion = Extensions::BindToLocalScaleNonNegative(
            engine::Tween::Create(Util::Vector3H::AlmostZero, engine::Vector3::one(), duration)
                .WithEase(engine::Ease::InOutBack)
                .WithClock(engine::TweenClock::Unscaled)
                .WithDelay(static_cast<float>(i) * duration),
            child);
        motion.AddTo(token);
        opening.push_back(motion.ToTask(token));
    }
    co_await engine::WhenAll(std::move(opening));
}

}  // namespace tidewind::UIMotionExtensions
