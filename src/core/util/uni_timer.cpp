/*
 * Keeps a target time and a duration, and derives progress from the clock that the two flags
 * select. Changing a flag therefore restarts the countdown.
 */
#include "core/util/uni_timer.h"

#include <algorithm>

#include "engine/time/time.h"

namespace tidewind::Util {
using engine::Time;

UniTimer::UniTimer(float seconds) : _offset(seconds) {
    _targetTimestamp = GetTime() + seconds;
}

UniTimer UniTimer::Expired() {
    return UniTimer(0.0f);
}

float UniTimer::GetTime() const {
    if (_fixedUpdate) return _unscaledTime ? Time::fixedUnscaledTime() : Time::fixedTime();
    return _unscaledTime ? Time::unscaledTime() : Time::time();
}

float UniTimer::Progress() const {
    float remaining = _targetTimestamp - GetTime();
    // 0/0 at the target of a zero-length timer would be NaN: it is done there.
    if (_offset == 0) return remaining > 0 ? 0.0f : 1.0f;
    // With a duration of 4 and 1 second left this is 1 - 1/4 = 0.75.
    float p = 1.0f - remaining / _offset;
    return p >= 0.0f ? std::min(p, 1.0f) : 0.0f;  // also maps a NaN to 0
}

UniTimer UniTimer::Reset() {
    _targetTimestamp = GetTime() + _offset;
    return *this;
}

UniTimer UniTimer::Expire() {
    // Any clock reading above 0 is now past the target; the duration stays, so Reset can start it
    // again.
    _targetTimestamp = 0;
    return *this;
}

UniTimer UniTimer::SetUnscaled(bool unscaled) {
    _unscaledTime = unscaled;
    // The old target was measured on the other clock and means nothing on the new one.
    return Reset();
}

UniTimer UniTimer::SetFixedUpdate(bool fixedUpdate) {
    _fixedUpdate = fixedUpdate;
    return Reset();
}

}  // namespace tidewind::Util
