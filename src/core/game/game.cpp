/*
 * Loads the build text, keeps it for the run and splits it into version and number. Only a
 * successful load is cached, so "-" is never kept and the next call tries again.
 */
#include "core/game/game.h"

#include <optional>

#include "engine/resources/resources.h"

namespace tidewind {
namespace {
std::optional<std::string>& Cached() {
    static std::optional<std::string> info;
    return info;
}
}  // namespace

std::string Game::GetBuildInfo() {
    if (Cached()) return *Cached();
    auto text = engine::Resources::LoadText("BuildInfo");
    if (!text) return "-";
    Cached() = *text;
    return *text;
}

std::string Game::VersionOf(const std::string& info) {
    // Without a blank, find gives npos and substr keeps the whole text, so "-" stays "-".
    auto blank = info.find(' ');
    return info.substr(0, blank);
}

std::string Game::NumberOf(const std::string& info) {
    if (info.empty() || info == "-") return "";
    auto blank = info.find(' ');
    if (blank == std::string::npos) return "";
    auto rest = info.substr(blank + 1);
    // "1.4.0 (57) dev" has become "(57) dev" here; this leaves "(57)", and the loop turns it into
    // "57".
    rest = rest.substr(0, rest.find(' '));
    std::string number;
    for (char c : rest)
        if (c != '(' && c != ')') number += c;
    return number;
}

std::string Game::GetBuildVersion() { return VersionOf(GetBuildInfo()); }
std::string Game::GetBuildNumber() { return NumberOf(GetBuildInfo()); }
void Game::ResetCache() { Cached().reset(); }

}  // namespace tidewind
