/*
 * Steps values from a start to an end over time and lets callers cancel, finish, group or await
 * each such motion. A single Runner owns the motions in slots, while callers hold only an index
 * and version that are looked up again on every use. Frame loop callbacks drive Tick for each
 * clock; it turns elapsed time into an eased factor, writes the value and finishes motions whose
 * time is up. Ending a motion takes it out of its slot before its end callbacks run, so those
 * callbacks may start or cancel motions.
 */
#include "engine/tween/tween.h"

#include <algorithm>

#include "engine/time/frame_loop.h"
#include "engine/time/time.h"

namespace tidewind::engine {
namespace {

float ClockNow(TweenClock clock) {
    switch (clock) {
        case TweenClock::Unscaled:
            return Time::unscaledTime();
        case TweenClock::Fixed:
            return Time::fixedTime();
        case TweenClock::Scaled:
            break;
    }
    return Time::time();
}

// Slots are reused, and the version tells an old tenant from the new one. The first motion in slot
// 3 has handle {3, 1}; when it ends the slot moves to version 2, the next motion there gets {3,
// 2}, and Find({3, 1}) returns null.
class Runner {
public:
    static Runner& Get() {
        // Never destroyed: the frame loop's own static may outlive us and drop our hook late.
        static Runner* runner = new Runner();
        return *runner;
    }

    MotionHandle Start(std::unique_ptr<detail::MotionBase> motion) {
        Hook();
        // Read from the motion's own clock, because Tick later subtracts it from that same clock.
        motion->startTime = ClockNow(motion->clock);
        uint32_t index;
        if (!_free.empty()) {
            index = _free.back();
            _free.pop_back();
        } else {
            index = static_cast<uint32_t>(_slots.size());
            _slots.push_back({});
        }
        Slot& slot = _slots[index];
        slot.motion = std::move(motion);
        MotionHandle handle{index, slot.version};
        _active[static_cast<int>(slot.motion->clock)].push_back(handle);
        ++_count;
        return handle;
    }

    detail::MotionBase* Find(MotionHandle h) {
        if (h.Version == 0 || h.Index >= _slots.size()) return nullptr;
        Slot& s = _slots[h.Index];
        return s.version == h.Version ? s.motion.get() : nullptr;
    }

    void Cancel(MotionHandle h) {
        auto motion = Detach(h);
        if (!motion) return;
        if (motion->onCancel) motion->onCancel();
        if (motion->completion) motion->completion->TrySetCanceled();
        Bury(std::move(motion));
    }

    void Complete(MotionHandle h) {
        detail::MotionBase* m = Find(h);
        if (!m) return;
        m->Apply(m->Eased(1.0f));
        Finish(h);
    }

    // The completion source is made on first request and shared by later ones; Cancel and Finish
    // settle it. A stale handle gives a task that is already complete.
    Task<> ToTask(MotionHandle h) {
        detail::MotionBase* m = Find(h);
        if (!m) return CompletedTask();
        if (!m->completion) m->completion = std::make_unique<TaskCompletionSource<>>();
        return m->completion->GetTask();
    }

    size_t Count() const { return _count; }

    void CancelAll() {
        for (auto& list : _active) {
            // Cancel callbacks may start motions, which appends to this list, so the loop runs
            // over a copy. Stale handles stay in the list until the next Tick sweeps them.
            auto copy = list;
            for (auto h : copy) Cancel(h);
        }
    }

private:
    struct Slot {
        uint32_t version = 1;
        std::unique_ptr<detail::MotionBase> motion;
    };

    // Called when the frame loop drops our callbacks (its Reset): everything it
    // held is gone, so the motions go too, quietly.
    struct HookGuard {
        ~HookGuard() { Get().OnUnhooked(); }
    };

    void Hook() {
        if (_hooked) return;
        _hooked = true;
        // Both callbacks share the guard, so its destructor runs once, when the last of them is
        // dropped.
        auto guard = std::make_shared<HookGuard>();
        auto& loop = FrameLoop::Main();
        loop.AddCallback(PlayerLoopTiming::FixedUpdate, LoopOrder::Tweens,
                         [guard] { Get().Tick(TweenClock::Fixed); });
        loop.AddCallback(PlayerLoopTiming::Update, LoopOrder::Tweens, [guard] {
            Get().Tick(TweenClock::Scaled);
            Get().Tick(TweenClock::Unscaled);
        });
    }

    void OnUnhooked() {
        if (!_hooked) return;
        _hooked = false;
        // Holds the motions until the tables are reset. Their captured objects are destroyed on
        // return, and any handle those cancel is already stale.
        std::vector<std::unique_ptr<detail::MotionBase>> dropped;
        for (auto& s : _slots) {
            if (s.motion) {
                dropped.push_back(std::move(s.motion));
                ++s.version;
            }
        }
        _free.clear();
        // Every slot becomes free but keeps its raised version, so handles from before the reset
        // stay stale.
        for (uint32_t i = 0; i < _slots.size(); ++i) _free.push_back(i);
        for (auto& list : _active) list.clear();
        _count = 0;
    }

    std::unique_ptr<detail::MotionBase> Detach(MotionHandle h) {
        if (!Find(h)) return nullptr;
        Slot& s = _slots[h.Index];
        auto motion = std::move(s.motion);
        ++s.version;
        // Version 0 means "no motion" in a handle, so a counter that wraps skips it.
        if (s.version == 0) s.version = 1;
        _free.push_back(h.Index);
        --_count;
        return motion;
    }

    // A motion that ends while it is being stepped must outlive its own step.
    void Bury(std::unique_ptr<detail::MotionBase> motion) {
        if (_ticking) _graveyard.push_back(std::move(motion));
    }

    void Finish(MotionHandle h) {
        // After this the handle is stale, so a callback that cancels or completes the same motion
        // again does nothing.
        auto motion = Detach(h);
        if (!motion) return;
        motion->registrations.clear();
        if (motion->onComplete) motion->onComplete();
        if (motion->completion) motion->completion->TrySetResult();
        Bury(std::move(motion));
    }

    void Tick(TweenClock clock) {
        auto& list = _active[static_cast<int>(clock)];
        float now = ClockNow(clock);
        // A step may lead to another Tick. Only the outermost one empties the graveyard, since
        // outer steps can still be running inside motions that have ended.
        bool outer = !_ticking;
        _ticking = true;
        // Motions started during this pass get their first step next time.
        size_t n = list.size();
        for (size_t i = 0; i < n; ++i) {
            MotionHandle h = list[i];
            detail::MotionBase* m = Find(h);
            if (!m) continue;
            // Started at 2 with delay 0.5 and duration 1, a motion seen at 2.75 has elapsed 0.25
            // and t = 0.25. At 2.25 elapsed is negative and the start value is written.
            float elapsed = now - m->startTime - m->delay;
            if (elapsed < 0) {
                m->Apply(m->Eased(0.0f));  // the start value holds through the delay
                continue;
            }
            // A zero duration jumps to the end on the first step after the delay.
            float t = m->duration > 0 ? elapsed / m->duration : 1.0f;
            if (t >= 1.0f) {
                m->Apply(m->Eased(1.0f));
                // Looks the handle up again, so a motion cancelled by its own last step does not
                // also complete.
                Finish(h);
            } else {
                m->Apply(m->Eased(t));
            }
        }
        // Ended motions leave the list only here, after the loop, so the indices above stay valid
        // during the pass.
        std::erase_if(list, [this](MotionHandle h) { return Find(h) == nullptr; });
        if (outer) {
            _ticking = false;
            _graveyard.clear();
        }
    }

    std::vector<Slot> _slots;
    std::vector<uint32_t> _free;
    // Indexed by the TweenClock value; may hold stale handles between ticks, which is why _count
    // is kept apart.
    std::vector<MotionHandle> _active[3];
    std::vector<std::unique_ptr<detail::MotionBase>> _graveyard;
    size_t _count = 0;
    bool _hooked = false;
    bool _ticking = false;
};

}  // namespace

namespace detail {
MotionHandle StartMotion(std::unique_ptr<MotionBase> motion) {
    return Runner::Get().Start(std::move(motion));
}
}  // namespace detail

bool MotionHandle::IsActive() const {
    return Runner::Get().Find(*this) != nullptr;
}
void MotionHandle::Cancel() const {
    Runner::Get().Cancel(*this);
}
void MotionHandle::Complete() const {
    Runner::Get().Complete(*this);
}

Task<> MotionHandle::ToTask(CancellationToken token) const {
    if (token.CanBeCanceled()) AddTo(token);
    // Checked after AddTo, which may just have cancelled the motion. Without it the stale handle
    // would yield a completed task instead of a cancelled one.
    if (token.IsCancellationRequested()) return Task<>::FromCanceled();
    return Runner::Get().ToTask(*this);
}

MotionHandle MotionHandle::AddTo(MotionGroup& group) const {
    group.Add(*this);
    return *this;
}

MotionHandle MotionHandle::AddTo(const CancellationToken& token) const {
    detail::MotionBase* m = Runner::Get().Find(*this);
    if (!m || !token.CanBeCanceled()) return *this;
    MotionHandle self = *this;
    auto reg = token.Register([self] { self.Cancel(); });
    // Register runs the callback at once for a cancelled token; the motion is gone then.
    if ((m = Runner::Get().Find(*this))) m->registrations.push_back(std::move(reg));
    return *this;
}

void MotionGroup::Add(MotionHandle handle) {
    // Dropping ended motions on each Add keeps a long-lived group from growing without end.
    std::erase_if(_handles, [](MotionHandle h) { return !h.IsActive(); });
    if (handle.IsActive()) _handles.push_back(handle);
}

void MotionGroup::Cancel() {
    // Emptied before the loop, so a callback that adds to this group does not disturb the
    // iteration, and what it adds is left alone.
    auto handles = std::move(_handles);
    _handles.clear();
    for (auto h : handles) h.Cancel();
}

void MotionGroup::Complete() {
    auto handles = std::move(_handles);
    _handles.clear();
    for (auto h : handles) h.Complete();
}

bool MotionGroup::IsPlaying() const {
    return std::any_of(_handles.begin(), _handles.end(), [](MotionHandle h) { return h.IsActive(); });
}

size_t Tween::ActiveCount() {
    return Runner::Get().Count();
}
void Tween::CancelAll() {
    Runner::Get().CancelAll();
}

}  // namespace tidewind::engine
