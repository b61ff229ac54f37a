// A start-up that cannot complete ends the run with one line and a non-zero status, and a run
// stopped at any frame ends clean (the sanitizer build reports any frame left behind).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>

#include "app_run.h"

using namespace tidewind::test;
namespace fs = std::filesystem;

namespace {
// The shipped resources without one file, in the test's temporary directory.
std::string ResourcesWithout(const std::string& name, const std::string& file) {
    fs::path root = fs::path(Fresh("resources_" + name));
    fs::copy(TIDEWIND_RESOURCES_DIR, root, fs::copy_options::recursive);
    fs::remove(root / file);
    return root.string();
}
}  // namespace

TEST(StartupFailureApp, AMissingPieceIsLoggedOnceAndTheRunEndsWithStatusOne) {
    struct Case {
        std::string name, file, line;
    } cases[] = {
        {"base", "Data Containers/Data Container Base.json", "DataInstaller Initialize error: "},
        {"camera", "Core/Camera.json", "CameraInstaller Initialize error: "},
        {"monitors", "Monitors.json", "MonitorInstaller Initialize error: "},
        {"levels", "Sheets/Local/Levels.json", "Failed to bake sheet container!"},
    };
    for (const auto& c : cases) {
        int status = -1;
        auto lines = RunLines("--headless --frames 600 --resources \"" + ResourcesWithout(c.name, c.file) +
                                  "\" --data-dir " + Fresh("startup_failure_" + c.name),
                              status);
        std::string all;
        for (auto& l : lines) all += l + "\n";
        ASSERT_TRUE(WIFEXITED(status)) << all;
        EXPECT_EQ(WEXITSTATUS(status), 1) << c.name << "\n" << all;
        EXPECT_EQ(CountContaining(lines, c.line), 1u) << c.name << "\n" << all;
        EXPECT_EQ(CountContaining(lines, "forgotten task"), 0u) << all;
        EXPECT_EQ(CountContaining(lines, "[GameMachine] Enter GameStartState"), 0u) << c.name;
    }
}

TEST(StartupFailureApp, ARunStoppedAtAnyFrameEndsClean) {
    // During the start-up waits, the installers, the first level's build and its play.
    for (int frames : {3, 12, 40, 90, 400}) {
        int status = -1;
        auto lines = RunLines("--headless --frames " + std::to_string(frames) + " --data-dir " +
                                  Fresh("stopped_" + std::to_string(frames)),
                              status);
        std::string all;
        for (auto& l : lines) all += l + "\n";
        EXPECT_EQ(status, 0) << frames << "\n" << all;
        EXPECT_EQ(CountContaining(lines, "LeakSanitizer"), 0u) << frames << "\n" << all;
    }
}
