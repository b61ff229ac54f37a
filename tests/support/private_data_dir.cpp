#include "support/private_data_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/prefs/data_paths.h"

namespace tidewind::test {
namespace {
struct PrivateDir {
    std::string path;
    PrivateDir() {
        std::error_code ec;
        auto base = std::filesystem::temp_directory_path(ec);
        if (ec) base = "/tmp";
        std::string pattern = (base / "tidewind-data-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
        // without a folder of its own the program must still not write the player's
        if (path.empty()) path = (base / ("tidewind-data-" + std::to_string(getpid()))).string();
        engine::DataPaths::SetDataDir(path);
    }
    ~PrivateDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

PrivateDir& Instance() {
    static PrivateDir dir;
    return dir;
}

// Made before main, so the first test already runs on it.
[[maybe_unused]] const bool made = (Instance(), true);
}  // namespace

const std::string& PrivateDataDir() {
    return Instance().path;
}

}  // namespace tidewind::test
