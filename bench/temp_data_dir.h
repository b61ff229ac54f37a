#pragma once
// Points the game's data directory at a folder of this run's own, removed at exit, so a
// benchmark never writes to the player's files.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/prefs/data_paths.h"
#include "engine/prefs/player_prefs.h"

namespace tidewind::bench {

inline void UseTempDataDir() {
    static const std::string dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tidewind-bench-XXXXXX").string();
        const char* made = mkdtemp(pattern.data());
        std::string path = made ? std::string(made) : std::string();
        if (!path.empty()) {
            static std::string removeAtExit;
            removeAtExit = path;
            std::atexit([] {
                std::error_code ignored;
                std::filesystem::remove_all(removeAtExit, ignored);
            });
        }
        return path;
    }();
    if (!dir.empty()) engine::DataPaths::SetDataDir(dir);
}

// The game's own database store on a new file in the run's folder, as a player's device runs
// it (a frame's reads of the file show in SqlitePreferenceStore::SelectsStepped); what an
// earlier benchmark of the run saved is gone.
inline void UseFreshDatabase() {
    UseTempDataDir();
    engine::PlayerPrefs::SetStore(nullptr);  // the last one closes first
    const std::string file = engine::DataPaths::PreferencesFile();
    std::error_code ignored;
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix, ignored);
    engine::PlayerPrefs::UseDatabase();
}

}  // namespace tidewind::bench
