#pragma once
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/async/cancellation.h"
#include "engine/async/task.h"
#include "engine/math/math.h"
#include "engine/tween/ease.h"

namespace tidewind::engine {

// Which clock a motion runs on. Scaled and unscaled motions step with the frame
// (FrameLoop, LoopOrder::Tweens, Update); fixed ones step with every physics step.
enum class TweenClock { Scaled, Unscaled, Fixed };

class MotionGroup;

// A generation-checked reference to a running motion; stale once it ends.
struct MotionHandle {
    uint32_t Index = 0;
    uint32_t Version = 0;  // 0: no motion

    bool IsActive() const;
    // Stops at once, writing nothing more; the completion callback never runs.
    void Cancel() const;
    // Writes the end value and completes now.
    void Complete() const;
    // Completes when the motion does; cancelled when the motion is, or when the
    // token is (which also cancels the motion). Done at once for a stale handle.
    Task<> ToTask(CancellationToken token = {}) const;
    auto operator co_await() const { return ToTask().operator co_await(); }

    // The group cancels the motion with itself (the owner binding).
    MotionHandle AddTo(MotionGroup& group) const;
    // The motion is cancelled when the token is.
    MotionHandle AddTo(const CancellationToken& token) const;

    bool operator==(const MotionHandle&) const = default;
};

// A set of motions that end together: an owner's running motions.
// Cancels whatever still runs when it is destroyed.
class MotionGroup {
public:
    MotionGroup() = default;
    MotionGroup(const MotionGroup&) = delete;
    MotionGroup& operator=(const MotionGroup&) = delete;
    MotionGroup(MotionGroup&& o) noexcept : _handles(std::move(o._handles)) {}
    MotionGroup& operator=(MotionGroup&& o) noexcept {
        if (this != &o) {
            Cancel();
            _handles = std::move(o._handles);
        }
        return *this;
    }
    ~MotionGroup() { Cancel(); }

    void Add(MotionHandle handle);
    void Cancel();
    void Complete();
    // True while any motion of the group runs.
    bool IsPlaying() const;
    const std::vector<MotionHandle>& Handles() const { return _handles; }

private:
    std::vector<MotionHandle> _handles;
};

namespace detail {
struct MotionBase {
    TweenClock clock = TweenClock::Scaled;
    float startTime = 0, delay = 0, duration = 0;
    Ease ease = Ease::Linear;
    EaseCurve curve;
    std::function<void()> onComplete, onCancel;
    std::unique_ptr<TaskCompletionSource<>> completion;
    std::vector<CancellationRegistration> registrations;

    virtual ~MotionBase() = default;
    virtual void Apply(float eased) = 0;
    float Eased(float t) const { return curve ? curve(t) : Evaluate(ease, t); }
};

template <class T>
T LerpUnclamped(const T& a, const T& b, float t) {
    if constexpr (std::is_same_v<T, int>) {
        return static_cast<int>(std::lround(a + (b - a) * static_cast<double>(t)));
    } else if constexpr (std::is_same_v<T, Vector4>) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    } else if constexpr (std::is_same_v<T, Color>) {
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    } else {
        return a + (b - a) * t;
    }
}

template <class T, class F>
struct Motion final : MotionBase {
    T from, to;
    F step;
    Motion(T f, T t, F s) : from(std::move(f)), to(std::move(t)), step(std::move(s)) {}
    void Apply(float eased) override { step(LerpUnclamped(from, to, eased)); }
};

MotionHandle StartMotion(std::unique_ptr<MotionBase> motion);
}  // namespace detail

// A value motion being prepared: from, to, duration, then easing, delay, clock
// and callbacks; Bind starts it. Nothing is written before the first step; from
// then on the start value is written through the delay.
template <class T>
class MotionBuilder {
public:
    MotionBuilder(T from, T to, float duration)
        : _from(std::move(from)), _to(std::move(to)), _duration(duration) {}

    MotionBuilder& WithEase(Ease ease) {
        _ease = ease;
        _curve = nullptr;
        return *this;
    }
    MotionBuilder& WithEase(EaseCurve curve) {
        _curve = std::move(curve);
        return *this;
    }
    // Seconds on the motion's own clock before it starts to move.
    MotionBuilder& WithDelay(float seconds) {
        _delay = seconds;
        return *this;
    }
    MotionBuilder& WithClock(TweenClock clock) {
        _clock = clock;
        return *this;
    }
    MotionBuilder& WithOnComplete(std::function<void()> callback) {
        _onComplete = std::move(callback);
        return *this;
    }
    MotionBuilder& WithOnCancel(std::function<void()> callback) {
        _onCancel = std::move(callback);
        return *this;
    }

    // Starts the motion; `step` receives the current value on every step.
    template <class F>
    MotionHandle Bind(F step) {
        auto m = std::make_unique<detail::Motion<T, F>>(_from, _to, std::move(step));
        m->clock = _clock;
        m->delay = _delay;
        m->duration = _duration;
        m->ease = _ease;
        m->curve = std::move(_curve);
        m->onComplete = std::move(_onComplete);
        m->onCancel = std::move(_onCancel);
        return detail::StartMotion(std::move(m));
    }
    MotionHandle RunWithoutBinding() {
        return Bind([](const T&) {});
    }

private:
    T _from, _to;
    float _duration;
    float _delay = 0;
    Ease _ease = Ease::Linear;
    EaseCurve _curve;
    TweenClock _clock = TweenClock::Scaled;
    std::function<void()> _onComplete, _onCancel;
};

// The motion facility.
class Tween {
public:
    template <class T>
    static MotionBuilder<T> Create(T from, T to, float duration) {
        return MotionBuilder<T>(std::move(from), std::move(to), duration);
    }
    // Motions still running, on every clock.
    static size_t ActiveCount();
    // Cancels every running motion (their cancel callbacks run).
    static void CancelAll();
};

}  // namespace tidewind::engine
