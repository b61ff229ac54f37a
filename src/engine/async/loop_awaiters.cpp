/*
 * Turns waits on frames, time and conditions into tasks driven by the main frame loop. The single
 * waits end up in LoopWait, which polls a predicate and completes a TaskCompletionSource; the
 * public functions differ mainly in the predicate they pass. WhenAll and
 * AttachExternalCancellation are coroutines that combine tasks already started.
 */
#include "engine/async/loop_awaiters.h"

#include <memory>

#include "engine/log/log.h"
#include "engine/time/time.h"

namespace tidewind::engine {

void detail::ReportUnobserved(const std::exception_ptr& error) {
    try {
        // Rethrowing is the way to learn the type behind an exception_ptr; `error` must not be
        // null.
        std::rethrow_exception(error);
    } catch (const OperationCanceledException&) {
    } catch (const std::exception& e) {
        Log::Error(fmt::format("Unhandled error in a forgotten task: {}", e.what()));
    } catch (...) {
        Log::Error("Unhandled error in a forgotten task.");
    }
}

namespace {
// Polls `done` each frame at `timing` from the next frame on; a cancelled token
// ends the wait at once.
Task<> LoopWait(PlayerLoopTiming timing, CancellationToken token, std::function<bool()> done) {
    if (token.IsCancellationRequested()) return Task<>::FromCanceled();
    struct Wait {
        TaskCompletionSource<> source;
        CancellationRegistration registration;
        bool finished = false;
    };
    // The loop item's callbacks own this state. The token's callback holds it weakly, so a
    // long-lived token does not keep a wait alive.
    auto wait = std::make_shared<Wait>();
    if (token.CanBeCanceled()) {
        std::weak_ptr<Wait> weak = wait;
        wait->registration = token.Register([weak] {
            if (auto w = weak.lock(); w && !w->finished) {
                // Set before the source completes, because completing resumes the awaiting
                // coroutine inside that call. The loop item then sees the flag and stops polling.
                w->finished = true;
                w->source.TrySetCanceled();
            }
        });
    }
    FrameLoop::Main().AddItem(
        timing,
        [wait, done = std::move(done)] {
            if (wait->finished) return false;
            if (!done()) return true;
            wait->finished = true;
            wait->registration.Dispose();
            wait->source.TrySetResult();
            return false;
        },
        [wait] {
            if (wait->finished) return;
            wait->finished = true;
            wait->registration.Dispose();
            wait->source.TrySetCanceled();
        });
    return wait->source.GetTask();
}
}  // namespace

Task<> NextFrame(CancellationToken token, PlayerLoopTiming timing) {
    return LoopWait(timing, token, [] { return true; });
}

Task<> Yield(PlayerLoopTiming timing, CancellationToken token) { return NextFrame(token, timing); }

Task<> DelayFrame(int frames, PlayerLoopTiming timing, CancellationToken token) {
    if (frames <= 0) return NextFrame(token, timing);
    // The counter lives in the stored lambda: for 3 frames the polls leave 2, 1, 0, and the third
    // one completes.
    return LoopWait(timing, token, [left = frames]() mutable { return --left <= 0; });
}

Task<> Delay(float seconds, DelayType type, PlayerLoopTiming timing, CancellationToken token) {
    auto clock = [type, timing]() -> double {
        bool fixed = timing == PlayerLoopTiming::FixedUpdate;
        switch (type) {
            case DelayType::DeltaTime: return fixed ? Time::fixedTime() : Time::time();
            case DelayType::UnscaledDeltaTime: return fixed ? Time::fixedUnscaledTime() : Time::unscaledTime();
            case DelayType::Realtime: return Time::realtimeSinceStartup();
        }
        return 0;
    };
    // The deadline is fixed at the call, so frame overshoot does not add up. Zero or negative
    // seconds still wait for the first poll.
    double target = clock() + seconds;
    // The tolerance absorbs rounding: with a target of 2.0, a clock at 1.9999995 already counts.
    return LoopWait(timing, token, [clock, target] { return clock() + 1e-6 >= target; });
}

Task<> WaitUntil(std::function<bool()> predicate, PlayerLoopTiming timing, CancellationToken token) {
    if (token.IsCancellationRequested()) return Task<>::FromCanceled();
    // A condition that already holds completes without waiting a frame, but a cancelled token
    // takes precedence.
    if (predicate()) return CompletedTask();
    return LoopWait(timing, token, std::move(predicate));
}

Task<> WaitWhile(std::function<bool()> predicate, PlayerLoopTiming timing, CancellationToken token) {
    return WaitUntil([p = std::move(predicate)] { return !p(); }, timing, token);
}

// Task coroutines start eagerly, so awaiting them in turn does not serialize their work. Failures
// are held back until the whole list has been awaited.
Task<> WhenAll(std::vector<Task<>> tasks) {
    std::exception_ptr firstError, canceled;
    for (auto& t : tasks) {
        try {
            co_await t;
        } catch (const OperationCanceledException&) {
            if (!canceled) canceled = std::current_exception();
        } catch (...) {
            if (!firstError) firstError = std::current_exception();
        }
    }
    if (firstError) std::rethrow_exception(firstError);
    if (canceled) std::rethrow_exception(canceled);
}

Task<> AttachExternalCancellation(Task<> task, CancellationToken token) {
    if (!token.CanBeCanceled()) {
        co_await task;
        co_return;
    }
    TaskCompletionSource<> gate;
    // The callback refers to `gate` in this coroutine's frame; `reg` is declared after it and so
    // is destroyed first.
    auto reg = token.Register([&gate] { gate.TrySetCanceled(); });
    // Captures nothing: parameters are copied into the coroutine frame, while captures would die
    // with the closure. The copied source shares its state with `gate`.
    auto relay = [](Task<> inner, TaskCompletionSource<> g) -> Task<> {
        try {
            co_await inner;
            g.TrySetResult();
        } catch (...) {
            g.TrySetException(std::current_exception());
        }
    };
    // Cancellation ends only the wait: the inner task runs on, and its late result or error finds
    // the gate already done and is dropped.
    relay(task, gate).Forget();
    co_await gate.GetTask();
}

}  // namespace tidewind::engine
