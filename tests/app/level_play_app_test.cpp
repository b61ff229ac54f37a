#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_run.h"
#include "engine/prefs/sqlite_preference_store.h"

using namespace tidewind::test;

namespace {
std::string Script(const char* name) {
    return (std::filesystem::path(TIDEWIND_TEST_DATA_DIR) / "scripts" / name).string();
}

// A headless run of a script over 1500 frames (25 s) with a data directory of its own.
std::vector<std::string> Play(const char* script, const std::string& dataDir, int frames = 1500) {
    int status = -1;
    auto lines = RunLines("--headless --seed 7 --frames " + std::to_string(frames) + " --data-dir " + dataDir +
                              " --input-script " + Script(script),
                          status);
    EXPECT_EQ(status, 0);
    return lines;
}

// The game's own lines from the level build on: the start-up report stays out.
std::vector<std::string> Events(const std::vector<std::string>& lines) {
    std::vector<std::string> events;
    for (auto& l : lines)
        if (l.rfind("[info] [", 0) == 0 || l.rfind("[warning]", 0) == 0 || l.rfind("[error]", 0) == 0)
            events.push_back(l);
    return events;
}

// Where `line` first appears at or after `from`; npos when it does not.
size_t Find(const std::vector<std::string>& lines, const std::string& line, size_t from = 0) {
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].find(line) != std::string::npos) return i;
    return std::string::npos;
}

// A data directory whose player is about to play the 0-based level.
std::string FreshAtLevel(const std::string& name, int level) {
    auto dir = Fresh(name);
    auto store =
        tidewind::engine::SqlitePreferenceStore::Open((std::filesystem::path(dir) / "prefs.db").string());
    if (store) store->SetInt("Level", level);
    return dir;
}

int StoredInt(const std::string& dataDir, const char* key) {
    auto store =
        tidewind::engine::SqlitePreferenceStore::Open((std::filesystem::path(dataDir) / "prefs.db").string());
    return store ? store->GetInt(key, -1) : -2;
}
}  // namespace

TEST(LevelPlayApp, TheFirstLevelIsWonAndTheSecondStartsWithoutTheWinScreen) {
    auto dir = Fresh("level1_win");
    auto events = Events(Play("level1_win.txt", dir));
    auto playing = Find(events, "[GameMachine] Enter GamePlayingState");
    ASSERT_NE(playing, std::string::npos);
    // the tutorial guides the one tap: the first carrier's run fills the second (entities 1 and
    // 2: the conveyor's world canvas holds the level world's first)
    auto tutorial = Find(events, "[GameMachine] Enter GameTutorialState", playing);
    ASSERT_NE(tutorial, std::string::npos);
    auto sent = Find(events, "[BlockTransferSystem] Carrier 1 sends", tutorial);
    ASSERT_NE(sent, std::string::npos);
    EXPECT_EQ(CountContaining(events, "[BlockTransferSystem] Carrier 2 sends"), 0u);
    EXPECT_EQ(CountContaining(events, "[Carrier] Carrier 2 complete: 108 "), 1u);
    auto won = Find(events, "[WinSystem] Level 1 won", sent);
    ASSERT_NE(won, std::string::npos);
    EXPECT_EQ(CountContaining(events, "[LoseSystem]"), 0u);
    // straight on to the next level: no home, no second win
    ASSERT_LT(won + 5, events.size());
    EXPECT_EQ(events[won + 1], "[info] [GameMachine] Enter GameWinState");
    EXPECT_EQ(events[won + 2], "[info] [GameMachine] Enter GameStartState");
    auto next = Find(events, "[GameMachine] Enter GamePlayingState", won);
    ASSERT_NE(next, std::string::npos);
    EXPECT_NE(Find(events, "[LevelBuildSystem] LevelBuildCompleteMessage", next), std::string::npos);
    EXPECT_EQ(CountContaining(events, "GameMainMenuState"), 0u);
    EXPECT_EQ(StoredInt(dir, "Level"), 1) << "the second level is the one to play";
    EXPECT_EQ(StoredInt(dir, "WinStreak"), 1);
}

TEST(LevelPlayApp, AScriptedLevelPlaysTheSameTwice) {
    std::vector<std::vector<std::string>> runs;
    for (int i = 0; i < 2; ++i) runs.push_back(Play("level1_win.txt", Fresh("level1_again")));
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t i = 0; i < runs[0].size(); ++i) EXPECT_EQ(runs[0][i], runs[1][i]) << "line " << i + 1;
    EXPECT_GT(CountContaining(runs[0], "[Carrier] Carrier"), 0u);
}

// The guided first levels cannot be lost: the fourth, which has no spare carrier, is.
TEST(LevelPlayApp, AFullConveyorLosesTheLevelAndALifeTheStoreKeeps) {
    auto dir = FreshAtLevel("level4_lose", 3);
    auto events = Events(Play("level4_lose.txt", dir, 5400));
    auto lost = Find(events, "[LoseSystem] Level 4 lost: ConveyorFull");
    ASSERT_NE(lost, std::string::npos);
    ASSERT_LT(lost + 2, events.size());
    // the script gives up on the revive screen and tries again on the lose screen
    EXPECT_EQ(events[lost + 1], "[info] [GameMachine] Enter GameReviveState");
    EXPECT_EQ(events[lost + 2], "[info] [GameMachine] Enter GameLoseState");
    EXPECT_EQ(CountContaining(events, "[WinSystem]"), 0u);
    // the taps send runs without a home: at most the one carrier they fill on the way completes
    EXPECT_LE(CountContaining(events, "[Carrier] Carrier"), 1u);
    EXPECT_NE(Find(events, "[GameMachine] Enter GamePlayingState", lost), std::string::npos)
        << "the lose screen retries while a life is left";
    EXPECT_EQ(StoredInt(dir, "Life"), 4);
    EXPECT_EQ(StoredInt(dir, "level_3_lose_count"), 1);
    EXPECT_EQ(StoredInt(dir, "WinStreak"), 0);
}

// Slot mode (blocks ride in their slots) builds a real board: nothing is won without a tap, and
// the taps that win the first level in the default mode win it here too.
TEST(LevelPlayApp, SlotModeBuildsABoardThatIsNotWonWithoutPlay) {
    auto config = std::filesystem::path(Fresh("slot_mode_config"));
    std::filesystem::create_directories(config);
    config /= "remote.json";
    FILE* f = fopen(config.c_str(), "w");
    fputs(R"({"items": {"BlockPhysicsConfig": {"Type": 0}}})", f);
    fclose(f);
    int status = -1;
    auto idle = Events(RunLines("--headless --seed 7 --frames 900 --data-dir " + Fresh("slot_mode_idle") +
                                    " --remote-config " + config.string(),
                                status));
    EXPECT_EQ(status, 0);
    auto built = Find(idle, "[LevelBuildSystem] LevelBuildCompleteMessage");
    ASSERT_NE(built, std::string::npos);
    EXPECT_EQ(idle[built].find("grid 0x0x0"), std::string::npos) << idle[built];
    EXPECT_EQ(CountContaining(idle, "[WinSystem]"), 0u);
    EXPECT_EQ(CountContaining(idle, "won"), 0u);

    // the slots carry their blocks round to the other carrier: the same tap wins, slower
    auto played = Events(RunLines("--headless --seed 7 --frames 3000 --data-dir " + Fresh("slot_mode_play") +
                                      " --remote-config " + config.string() + " --input-script " +
                                      Script("level1_win.txt"),
                                  status));
    EXPECT_EQ(status, 0);
    auto sent = Find(played, "[BlockTransferSystem] Carrier 1 sends");
    ASSERT_NE(sent, std::string::npos);
    EXPECT_NE(Find(played, "[WinSystem] Level 1 won", sent), std::string::npos);
}
