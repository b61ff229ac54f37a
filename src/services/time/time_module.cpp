#include "services/time/time_module.h"

#include "engine/async/loop_awaiters.h"
#include "engine/time/time.h"

namespace tidewind {
using engine::Time;

engine::Task<> TimeModule::AdjustTimeScale(float timeScale, float duration, float delay) {
    if (delay > 0) co_await engine::Delay(delay);
    _timeDisposable.Cancel();
    if (duration <= 0) {
        Time::SetTimeScale(timeScale);
        co_return;
    }
    // Unscaled, so the motion goes on while time itself slows down.
    _timeDisposable = engine::Tween::Create(Time::timeScale(), timeScale, duration)
                          .WithClock(engine::TweenClock::Unscaled)
                          .Bind([](float v) { Time::SetTimeScale(v); });
    try {
        co_await _timeDisposable.ToTask();
    } catch (const engine::OperationCanceledException&) {
        // A newer request took over; this one ends quietly.
    }
}

}  // namespace tidewind
