#include "engine/async/task.h"

namespace tidewind::engine {
namespace {
detail::FrameLink* g_frames = nullptr;
size_t g_frameCount = 0;
}  // namespace

void detail::FrameLink::Link(std::coroutine_handle<> h) {
    frame = h;
    next = g_frames;
    if (g_frames) g_frames->prev = this;
    g_frames = this;
    ++g_frameCount;
}

void detail::FrameLink::Unlink() {
    if (!frame) return;
    if (prev) prev->next = next;
    if (next) next->prev = prev;
    if (g_frames == this) g_frames = next;
    prev = next = nullptr;
    frame = {};
    --g_frameCount;
}

void DestroySuspendedTasks() {
    // A frame's locals may finish or start other flows as they go: take the newest until none is left.
    while (g_frames) {
        auto frame = g_frames->frame;
        g_frames->Unlink();
        frame.destroy();
    }
}

size_t SuspendedTaskCount() {
    return g_frameCount;
}

}  // namespace tidewind::engine
