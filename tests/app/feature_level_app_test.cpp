#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_run.h"
#include "engine/prefs/sqlite_preference_store.h"

using namespace tidewind::test;

namespace {
std::filesystem::path Levels() {
    return std::filesystem::path(TIDEWIND_TEST_DATA_DIR) / "levels";
}

size_t Find(const std::vector<std::string>& lines, const std::string& part, size_t from = 0) {
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].find(part) != std::string::npos) return i;
    return std::string::npos;
}
}  // namespace

// Level 37 has a lock opened by a key and an ice carrier waiting for another carrier: its recorded
// taps, with a booster used as the board is built (nothing to undo yet), win it from the command line, and
// the log tells the feature events in order.
TEST(FeatureLevelApp, TheLockAndIceLevelIsWonFromTheCommandLine) {
    auto dir = Fresh("feature_level");
    {
        auto store =
            tidewind::engine::SqlitePreferenceStore::Open((std::filesystem::path(dir) / "prefs.db").string());
        ASSERT_TRUE(store);
        store->SetInt("Level", 36);
    }
    auto script = std::filesystem::path(dir) / "level_37.txt";
    {
        std::ifstream recorded(Levels() / "level_37_win.txt");
        ASSERT_TRUE(recorded);
        std::ofstream out(script);
        // the script's first tap is Play at home; the undo goes shortly before its first tap on
        // the board, once the board is built
        std::string line;
        int taps = 0;
        while (std::getline(recorded, line)) {
            if (!line.empty() && line[0] != '#' && ++taps == 2)
                out << std::stoi(line.substr(0, line.find(' '))) - 20 << " do booster Undo\n";
            out << line << '\n';
        }
    }
    int status = -1;
    auto lines = RunLines(
        "--headless --seed 1 --frames 2400 --data-dir " + dir + " --input-script " + script.string(), status);
    EXPECT_EQ(status, 0);
    auto booster = Find(lines, "[BoosterSystem] Booster Undo used");
    auto key = Find(lines, "[KeyBlockGroup] Key");
    auto open = Find(lines, "[LockCarrierGroup] Lock");
    auto ice = Find(lines, "[IceCarrier] Carrier");
    auto won = Find(lines, "[WinSystem] Level 37 won");
    ASSERT_NE(booster, std::string::npos);
    ASSERT_NE(key, std::string::npos);
    ASSERT_NE(open, std::string::npos);
    ASSERT_NE(ice, std::string::npos);
    ASSERT_NE(won, std::string::npos);
    EXPECT_LT(key, open);
    EXPECT_LT(open, won);
    EXPECT_LT(ice, won);
    EXPECT_EQ(Find(lines, "[LoseSystem]"), std::string::npos);
    for (size_t i = booster; i < won; ++i)
        if (lines[i].find("[IceCarrier]") != std::string::npos ||
            lines[i].find("[LockCarrierGroup]") != std::string::npos) {
            EXPECT_LT(lines[i].size(), 80u) << "short lines: " << lines[i];
        }
}
