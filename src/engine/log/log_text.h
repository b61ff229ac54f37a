#pragma once
// Helpers for log lines about outside input: a bounded, one-line excerpt of untrusted text, and
// warnings given once per run however often the same bad value is read.
#include <string>
#include <string_view>

namespace tidewind::engine {

// `text` as it may appear in a log line: controls, line and paragraph separators and direction
// marks become spaces, broken UTF-8 becomes U+FFFD, at most 80 bytes of whole characters are
// kept and a longer text ends in "...".
std::string LogExcerpt(std::string_view text);

// Keys of the warnings already given in this run.
class LogOnce {
public:
    // True the first time `key` is asked for in this run, false after that.
    static bool First(std::string_view key);
    // Forgets every key; for tests that restart the game in one process.
    static void Reset();
};

}  // namespace tidewind::engine
