/*
 * Measures real time on a monotonic clock that Reset leaves running, and restores the frame clocks
 * to their defaults.
 */
#include "engine/time/time.h"

#include <chrono>

namespace tidewind::engine {
namespace {
const auto processStart = std::chrono::steady_clock::now();
}

double Time::realtimeSinceStartup() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - processStart).count();
}

void Time::Reset() { s = TimeState{}; }

}  // namespace tidewind::engine
