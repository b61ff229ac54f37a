#pragma once
#include <optional>
#include <string>

namespace tidewind::engine {

// A failure the run cannot go past (start-up stopped). Whoever detects it has logged it already;
// the main loop ends the run on it with a non-zero status, showing it first in a window.
class FatalError {
public:
    // The first one raised is kept.
    static void Raise(std::string text);
    static const std::optional<std::string>& Pending();
    static void Reset();
};

}  // namespace tidewind::engine
