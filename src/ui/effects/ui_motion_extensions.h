#pragma once
#include "engine/async/cancellation.h"
#include "engine/async/task.h"
#include "engine/math/math.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "ui/stateful/roles.h"
#include "ui/stateful/stateful_component.h"

// Short motions that screen code starts on its views.
namespace tidewind::UIMotionExtensions {

// To the colour in 0.25 s, hold `duration`, back in 0.25 s (game time); stops with the graphic.
engine::MotionHandle ApplyTempColor(engine::Graphic* graphic, engine::Color color, float duration);
engine::MotionHandle ApplyTempColor(StatefulComponent* view, TextRole role, engine::Color color,
                                    float duration);
engine::MotionHandle ApplyTempColor(StatefulComponent* view, ImageRole role, engine::Color color,
                                    float duration);
engine::MotionHandle ApplyTempColor(StatefulComponent* view, ButtonRole role, engine::Color color,
                                    float duration);

// A damped shake of the button's scale (strength 0.05, 0.3 s, game time).
engine::MotionHandle ApplyPunch(StatefulComponent* view, ButtonRole role);

// Pops the object's direct children in one after another, `duration` each, on real time;
// completes when the last is in (at once without children).
engine::Task<> ApplyOrderedOpen(StatefulComponent* view, ObjectRole role, float duration,
                                engine::CancellationToken token = {});

}  // namespace tidewind::UIMotionExtensions
