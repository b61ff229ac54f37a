/*
 * Works out where the player's files go, afresh on each call, so a changed override or environment
 * shows at the next one; no folder is created here.
 */
#include "engine/prefs/data_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace tidewind::engine {
namespace {
std::string& Override() {
    static std::string dir;
    return dir;
}

std::string HomeDir() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    // HOME unset or empty leads to the user's password entry, and failing that to the working
    // directory.
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return ".";
}
}  // namespace

void DataPaths::SetDataDir(std::string dir) {
    Override() = std::move(dir);
}
void DataPaths::ClearDataDir() {
    Override().clear();
}

std::string DataPaths::DataDir() {
    // An empty override counts as none, so SetDataDir with an empty string acts like ClearDataDir.
    if (!Override().empty()) return Override();
    // A relative XDG_DATA_HOME is invalid by the base-directory rules and is ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return (std::filesystem::path(xdg) / "tidewind").string();
    return (std::filesystem::path(HomeDir()) / ".local" / "share" / "tidewind").string();
}

std::string DataPaths::PreferencesFile() {
    return (std::filesystem::path(DataDir()) / "prefs.db").string();
}

}  // namespace tidewind::engine
