#pragma once
#include <string>

#include "core/extensions/motion_extensions.h"
#include "core/util/vector3h.h"
#include "engine/object/game_object.h"
#include "engine/tween/tween.h"
#include "ui/stateful/references.h"

namespace tidewind::OutcomeMotion {

inline engine::Vector3 AlmostZero() {
    return Util::Vector3H::AlmostZero;
}

// A scale motion on real time, so it plays while the game is paused; every axis is kept
// above zero because the back easings overshoot below it. None for a missing object.
inline engine::MotionHandle Scale(engine::GameObject* object, engine::Vector3 from, engine::Vector3 to,
                                  float seconds, engine::Ease ease, float delay = 0) {
    if (!object) return {};
    return Extensions::BindToLocalScaleNonNegative(engine::Tween::Create(from, to, seconds)
                                                       .WithEase(ease)
                                                       .WithDelay(delay)
                                                       .WithClock(engine::TweenClock::Unscaled),
                                                   object->transform());
}

inline engine::MotionHandle Grow(engine::GameObject* object, float seconds, engine::Ease ease,
                                 float delay = 0) {
    return Scale(object, AlmostZero(), engine::Vector3::one(), seconds, ease, delay);
}

inline engine::MotionHandle Shrink(engine::GameObject* object, float seconds, engine::Ease ease,
                                   float delay = 0) {
    return Scale(object, engine::Vector3::one(), AlmostZero(), seconds, ease, delay);
}

inline void SetScale(engine::GameObject* object, engine::Vector3 scale) {
    if (object) object->transform()->SetLocalScale(Extensions::NonNegativeScale(scale));
}

inline void SetActive(engine::GameObject* object, bool active) {
    if (object) object->SetActive(active);
}

}  // namespace tidewind::OutcomeMotion

namespace tidewind::OutcomeMotion {
// The object that carries a text part, none when the part is missing.
inline engine::GameObject* TextObject(TextReference* text) {
    if (!text) return nullptr;
    if (auto* styled = text->StyledText.Get()) return styled->gameObject();
    if (auto* plain = text->Text.Get()) return plain->gameObject();
    return nullptr;
}
}  // namespace tidewind::OutcomeMotion
