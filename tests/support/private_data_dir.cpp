#include "support/private_data_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/prefs/data_paths.h"

namespace tidewind::test {
namespace {
// A temporary folder of this program's own, removed when it ends.
struct OwnFolder {
    std::string path;
    explicit OwnFolder(const std::string& prefix) {
        std::error_code ec;
        auto base = std::filesystem::temp_directory_path(ec);
        if (ec) base = "/tmp";
        std::string pattern = (base / (prefix + "XXXXXX")).string();
        if (mkdtemp(pattern.data())) path = pattern;
        // without a folder of its own the program must still not write the player's
        if (path.empty()) path = (base / (prefix + std::to_string(getpid()))).string();
    }
    ~OwnFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

struct PrivateDir : OwnFolder {
    PrivateDir() : OwnFolder("tidewind-data-") { engine::DataPaths::SetDataDir(path); }
};

PrivateDir& Instance() {
    static PrivateDir dir;
    return dir;
}

OwnFolder& Scratch() {
    static OwnFolder dir("tidewind-test-");
    return dir;
}

// Made before main, so the first test already runs on it.
[[maybe_unused]] const bool made = (Instance(), true);
}  // namespace

const std::string& PrivateDataDir() {
    return Instance().path;
}

std::filesystem::path ScratchDir(const std::string& name) {
    auto dir = std::filesystem::path(Scratch().path) / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace tidewind::test
