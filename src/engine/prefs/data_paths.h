#pragma once
#include <string>

namespace tidewind::engine {

// Where the game keeps the player's files: the data-dir setting (--data-dir) when given, else
// $XDG_DATA_HOME/tidewind, else ~/.local/share/tidewind.
class DataPaths {
public:
    static void SetDataDir(std::string dir);
    static void ClearDataDir();
    static std::string DataDir();
    static std::string PreferencesFile();
};

}  // namespace tidewind::engine
