/*
 * Appends each tracked event to a file as one line of JSON, opening the file anew on each call.
 * The path is looked up every time, so a change through SetFile holds from the next event. The
 * override path and the last path that failed live in function-local statics shared by the calls,
 * with no lock around them.
 */
#include "platform/analytics/local_analytics.h"

#include <filesystem>
#include <fstream>

#include "engine/datetime/date_time_offset.h"
#include "engine/log/log.h"
#include "engine/prefs/data_paths.h"

namespace tidewind::platform {
namespace {
std::string& Override() {
    static std::string path;
    return path;
}
std::string& LastFailed() {
    static std::string path;
    return path;
}
}  // namespace

void LocalAnalytics::SetFile(std::string path) {
    Override() = std::move(path);
}

std::string LocalAnalytics::File() {
    if (!Override().empty()) return Override();
    return (std::filesystem::path(engine::DataPaths::DataDir()) / "analytics.jsonl").string();
}

bool LocalAnalytics::Track(const std::string& eventName, const Params& params) {
    Params line = Params::object();
    line["time"] = engine::DateTimeOffset::UtcNow().ToRoundTripString();
    line["event"] = eventName;
    line["params"] = params.is_null() ? Params::object() : params;

    std::string path = File();
    std::error_code ec;
    auto dir = std::filesystem::path(path).parent_path();
    if (!dir.empty()) std::filesystem::create_directories(dir, ec);
    std::ofstream out(path, std::ios::app);
    // The stream is tested again after the flush, so a failed open and a failed write, such as on
    // a full disk, end in the same branch.
    if (out) {
        // Replacement of bad UTF-8 keeps one broken text from losing the line.
        out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        out.flush();
    }
    if (!out) {
        if (LastFailed() != path) engine::Log::Warning("[LocalAnalytics] Cannot write {}", path);
        LastFailed() = path;
        return false;
    }
    return true;
}

}  // namespace tidewind::platform
