/*
 * Coroutines that poll a track entry once per frame in the Update phase. Each holds its own shared
 * pointer, so the entry outlives the wait.
 */
#include "core/extensions/skeletal_extensions.h"

#include "engine/async/loop_awaiters.h"

namespace tidewind::Extensions {
using engine::PlayerLoopTiming;

engine::Task<> WaitUntilComplete(std::shared_ptr<engine::TrackEntry> trackEntry,
                                 engine::CancellationToken token) {
    if (!trackEntry) co_return;
    while (!trackEntry->IsComplete()) co_await engine::NextFrame(token, PlayerLoopTiming::Update);
}

// If no event ever fires, only the token ends the wait.
engine::Task<> WaitUntilFirstEvent(std::shared_ptr<engine::TrackEntry> trackEntry,
                                   engine::CancellationToken token) {
    if (!trackEntry) co_return;
    // Shared with the listener, which stays attached and may still write after this coroutine's
    // frame is gone.
    auto waiting = std::make_shared<bool>(true);
    trackEntry->AddEventListener(
        [waiting](engine::TrackEntry&, const engine::SkeletalEvent&) { *waiting = false; });
    while (*waiting) co_await engine::NextFrame(token, PlayerLoopTiming::Update);
}

}  // namespace tidewind::Extensions
