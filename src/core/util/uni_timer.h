#pragma once

namespace tidewind::Util {

// A countdown on one of four clocks. A value: copy it, keep the copy. A timer
// that was never set (all zero) reads as expired from the first frame on.
struct UniTimer {
    float _targetTimestamp = 0;
    bool _unscaledTime = false;
    bool _fixedUpdate = false;
    float _offset = 0;  // the duration

    UniTimer() = default;
    explicit UniTimer(float seconds);
    static UniTimer CreateFromSeconds(float seconds) { return UniTimer(seconds); }
    // Zero duration, target now: expired once the clock moves on.
    static UniTimer Expired();

    float GetTime() const;
    bool IsExpired() const { return GetTime() > _targetTimestamp; }
    bool IsRunning() const { return GetTime() <= _targetTimestamp; }
    float RemainingTime() const { return _targetTimestamp - GetTime(); }
    // 0 at the start, 1 at the target; a zero duration jumps from 0 to 1 at its target.
    float Progress() const;

    // These change the timer and return a copy, so calls chain.
    UniTimer Reset();
    UniTimer Expire();
    UniTimer SetUnscaled(bool unscaled = true);
    UniTimer SetFixedUpdate(bool fixedUpdate = true);
};

}  // namespace tidewind::Util
