#pragma once
#include <functional>
#include <vector>

#include "engine/async/task.h"
#include "engine/time/frame_loop.h"

namespace tidewind::engine {

enum class DelayType { DeltaTime, UnscaledDeltaTime, Realtime };

// The frame-driven waits. Every wait takes a token: a cancelled token ends the
// wait at once with OperationCanceledException.
Task<> NextFrame(CancellationToken token = {}, PlayerLoopTiming timing = PlayerLoopTiming::Update);
Task<> Yield(PlayerLoopTiming timing = PlayerLoopTiming::Update, CancellationToken token = {});
Task<> DelayFrame(int frames, PlayerLoopTiming timing = PlayerLoopTiming::Update, CancellationToken token = {});
Task<> Delay(float seconds, DelayType type = DelayType::DeltaTime,
             PlayerLoopTiming timing = PlayerLoopTiming::Update, CancellationToken token = {});
inline Task<> Delay(float seconds, bool ignoreTimeScale, CancellationToken token = {}) {
    return Delay(seconds, ignoreTimeScale ? DelayType::UnscaledDeltaTime : DelayType::DeltaTime,
                 PlayerLoopTiming::Update, token);
}
Task<> WaitUntil(std::function<bool()> predicate, PlayerLoopTiming timing = PlayerLoopTiming::Update,
                 CancellationToken token = {});
Task<> WaitWhile(std::function<bool()> predicate, PlayerLoopTiming timing = PlayerLoopTiming::Update,
                 CancellationToken token = {});

// Completes when every task has; the first error (in list order) is raised, a
// cancellation only when nothing failed.
Task<> WhenAll(std::vector<Task<>> tasks);

template <class T>
Task<std::vector<T>> WhenAll(std::vector<Task<T>> tasks) {
    std::vector<T> results;
    std::exception_ptr first;
    for (auto& t : tasks) {
        try {
            results.push_back(co_await t);
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
    co_return results;
}

// Awaits a task but gives up with cancellation when the token is cancelled first.
Task<> AttachExternalCancellation(Task<> task, CancellationToken token);

}  // namespace tidewind::engine
