#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_run.h"

using namespace tidewind::test;

namespace {
size_t Find(const std::vector<std::string>& lines, const std::string& part, size_t from = 0) {
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].find(part) != std::string::npos) return i;
    return std::string::npos;
}
}  // namespace

// With the entry and exit staged, a scripted run of the first level drives in, is won and drives
// out before the next level drives in, in that order; the taps reach the board only once the
// entry is over.
TEST(LevelAnimationApp, TheFirstLevelDrivesInIsWonAndDrivesOut) {
    auto dir = std::filesystem::path(Fresh("level_animation"));
    std::filesystem::create_directories(dir);
    auto config = dir / "remote.json";
    std::ofstream(config) << R"({"items": {"LevelAnimationConfig": {"Enter": true, "Exit": true}}})";
    auto script = std::filesystem::path(TIDEWIND_TEST_DATA_DIR) / "scripts" / "level1_win_animated.txt";
    int status = -1;
    auto lines = RunLines("--headless --seed 7 --frames 1500 --data-dir " + (dir / "data").string() +
                              " --remote-config " + config.string() + " --input-script " + script.string(),
                          status);
    ASSERT_EQ(status, 0);
    std::string log;
    for (auto& l : lines) log += l + "\n";
    size_t at = 0;
    for (const char* step :
         {"[LevelAnimationSystem] Level enter started", "[LevelAnimationSystem] Carriers arrived",
          "[LevelAnimationSystem] Level enter complete", "[BlockTransferSystem] Carrier",
          "[WinSystem] Level 1 won",
          "[LevelAnimationSystem] Level exit started", "[GameMachine] Enter GameStartState",
          "[LevelAnimationSystem] Level enter started", "[LevelAnimationSystem] Level enter complete"}) {
        auto found = Find(lines, step, at);
        ASSERT_NE(found, std::string::npos) << step << " after line " << at << "\n" << log;
        at = found + 1;
    }
    EXPECT_EQ(CountContaining(lines, "[LevelAnimationSystem] Level enter failed"), 0u);
}
