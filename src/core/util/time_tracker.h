#pragma once
#include <string>

#include "engine/time/time.h"

namespace tidewind {

// A stopwatch scope over real time; the format shows the elapsed seconds.
struct TimeTracker {
    static constexpr const char* DefaultFormat = "{0:0.000}s";

    double _timestamp = 0;
    std::string _format;

    static double CurrentTime() { return engine::Time::realtimeSinceStartup(); }
    static TimeTracker Begin(std::string format = {}) {
        return TimeTracker{CurrentTime(), format.empty() ? std::string(DefaultFormat) : std::move(format)};
    }
    double Elapsed() const { return CurrentTime() - _timestamp; }
    // Ends the measurement; writes nothing.
    void Dispose() {}
};

}  // namespace tidewind
