#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace tidewind::platform {

// Stand-in for the publisher SDK's analytics on this machine: every event is one JSON line
// {"time", "event", "params"} appended to "analytics.jsonl" in the data directory.
class LocalAnalytics {
public:
    using Params = nlohmann::ordered_json;

    // False when the line could not be written (logged once per file).
    static bool Track(const std::string& eventName, const Params& params = Params::object());

    // The file the lines go to; empty for the data directory's default.
    static void SetFile(std::string path);
    static std::string File();
};

}  // namespace tidewind::platform
