/*
 * Runs the lava quest from joining to its end against a real scheduler, stubbed remote config and
 * sheets built from JSON. JoinGame stores a run, WinGame and LoseGame move it one level on and
 * shrink the field of players through a replaceable draw, and the before and after states stay
 * readable in ProgressFrom and ProgressTo. The tenth win or a loss completes the event and deletes
 * the stored run, so what must survive it, the pending prize or the fail cooldown, lives in prefs
 * of its own. Tests set the clock, the stored run and the draw to reach each case directly.
 */
#include "liveops/lavaquest/lava_quest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/vocabulary/extensions.h"
#include "data/remote/remote_config_module.h"
#include "data/sheet_test_support.h"
#include "data/sheets/sheet_container.h"
#include "engine/di/container_builder.h"
#include "engine/di/lifetime_scope.h"
#include "engine/log/log.h"
#include "engine/time/frame_loop.h"
#include "liveops/scheduler/live_ops_module.h"
#include "services/localization/localization.h"

using namespace tidewind;
using namespace tidewind::test;

namespace {

engine::DateTimeOffset At(int d, int h, int m = 0) {
    return engine::DateTimeOffset(2026, 3, d, h, m, 0, engine::TimeSpan());
}

// One row for each result from 1 to 10, giving the range from which the number of remaining
// players is drawn once that level has been played.
constexpr const char* kBots = R"([
  {"Id": 1, "MinBots": 88, "MaxBots": 92}, {"Id": 2, "MinBots": 76, "MaxBots": 84},
  {"Id": 3, "MinBots": 64, "MaxBots": 76}, {"Id": 4, "MinBots": 52, "MaxBots": 68},
  {"Id": 5, "MinBots": 40, "MaxBots": 60}, {"Id": 6, "MinBots": 28, "MaxBots": 52},
  {"Id": 7, "MinBots": 16, "MaxBots": 44}, {"Id": 8, "MinBots": 4, "MaxBots": 36},
  {"Id": 9, "MinBots": 0, "MaxBots": 28}, {"Id": 10, "MinBots": 0, "MaxBots": 20}])";

// Remote items by name; every other record keeps its defaults.
struct StubRemote : IRemoteConfigProvider {
    std::map<std::string, std::string> items;
    // Already complete, so a fetch never has to wait for frames.
    engine::Task<> Fetch() override { return engine::CompletedTask(); }
    std::optional<std::string> GetItem(const std::string& name) override {
        auto it = items.find(name);
        return it == items.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    std::vector<std::string> GetActiveCohortNames() override { return {}; }
};

// The config module is given a plain pointer to the stub. As the first member, the stub is
// destroyed last, after the scope that holds the module.
struct LavaQuestTest : ::testing::Test {
    StubRemote remote;
    FreshPrefs prefs;
    std::shared_ptr<SheetContainer> sheets = std::make_shared<SheetContainer>();
    std::shared_ptr<engine::LifetimeScope> scope;
    std::shared_ptr<LiveOpsModule> module;
    std::shared_ptr<LavaQuest> quest;
    engine::DateTimeOffset now = At(2, 12);

    void SetUp() override {
        engine::FrameLoop::Main().Reset();
        Prefs::Level.Set(20);
        Build(kBots);
    }
    void TearDown() override {
        if (scope) scope->Dispose();
        engine::FrameLoop::Main().Reset();
    }
    // Replaces the whole container, so a test can change the sheets or the remote items and start
    // again. The old scope is disposed first, which keeps two quests from running side by side.
    // Prefs are not cleared here, and the module and quest members point to the new instances
    // afterwards.
    void Build(const std::string& bots, int intervalMinutes = 720) {
        if (scope) scope->Dispose();
        sheets->LiveOps =
            LoadSheet<LiveOpsSheet>(R"([{"Id": "LavaQuest", "RefreshMinutes": 1440, "IntervalMinutes": )" +
                                    std::to_string(intervalMinutes) + "}]");
        sheets->HomeLiveOps = LoadSheet<HomeLiveOpsSheet>(
            R"([{"Id": 1, "UnlockLevel": 1, "Position": "Right", "Order": "LavaQuest"}])");
        sheets->LavaQuestBots = LoadSheet<LavaQuestBotSheet>(bots);
        sheets->LavaQuestConstants = LoadSheet<LavaQuestConstantSheet>(
            R"([{"Id": "LavaQuestGrandPrize", "Value": "1000"}, {"Id": "LavaQuestFailCooldown", "Value": "60"}])");
        engine::ContainerBuilder builder;
        builder.RegisterInstance(sheets).AsSelf();
        builder.RegisterInstance(std::make_shared<RemoteConfigModule>(&remote)).AsSelf();
        builder.Register<LavaQuest>(engine::Lifetime::Singleton)
            .AsSelf()
            .As<LiveOpsBase>()
            .AsImplementedInterfaces();
        builder.Register<LiveOpsModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
        scope = builder.Build();
        module = scope->Resolve<LiveOpsModule>();
        module->SetClock([this] { return now; });
        quest = scope->Resolve<LavaQuest>();
    }
    // Looks the row up at each call, because Build replaces the sheet and a kept reference would
    // point into the old one.
    const LiveOpsSheetRow& Row() { return *sheets->LiveOps->Find(LiveOps::LavaQuest); }
    // Overwrites the stored run with a chosen level and field. Call it after JoinGame, which
    // stores a fresh run at level 0 with 100 players and would undo it.
    void Store(int level, int players) {
        auto game = quest->GetNewGame();
        game.CurrentLevel = level;
        game.PlayerCount = players;
        Prefs::LavaQuestGame.Set(game);
    }
};

}  // namespace

TEST_F(LavaQuestTest, JoiningStoresAFreshRunClearsTheCooldownAndOpensTheWindow) {
    // This cooldown ended before the fixture's date, so it does not block joining, yet its key is
    // still there for JoinGame to delete.
    Prefs::LavaQuestFailCooldownUtc.Set(At(1, 0));
    ASSERT_TRUE(module->CanJoin(LiveOps::LavaQuest));
    EXPECT_FALSE(module->CanAutoJoin(LiveOps::LavaQuest)) << "only the player joins";
    quest->JoinGame();
    auto game = Prefs::LavaQuestGame.Value();
    EXPECT_EQ(game.CurrentLevel, 0);
    EXPECT_EQ(game.PlayerCount, 100);
    EXPECT_EQ(game.Status, LavaQuestStatus::Started);
    EXPECT_EQ(game.EarnedPrize, 0);
    EXPECT_EQ(game.GrandPrize, 1000);
    EXPECT_FALSE(Prefs::LavaQuestFailCooldownUtc.HasValue());
    EXPECT_TRUE(module->IsJoined(LiveOps::LavaQuest));
    EXPECT_NE(quest->GetNewGame().Seed, quest->GetNewGame().Seed) << "every run draws its own seed";
}

// The new field is the smaller of the draw and the current one: a draw of 70 with 20 players left
// keeps 20. The step reads the row of the level it is given and leaves the level itself alone.
TEST_F(LavaQuestTest, TheEliminationStepDrawsFromTheResultsRowAndNeverGrowsTheField) {
    struct Case {
        const char* bots;
        int level, players, draw, expected;
        const char* why;
    };
    // Row 1 has an empty range and row 2 a reversed one; results from 3 on have no row.
    const char* broken =
        R"([{"Id": 1, "MinBots": 50, "MaxBots": 50}, {"Id": 2, "MinBots": 40, "MaxBots": 10}])";
    for (auto c : {Case{kBots, 1, 100, 90, 90, "a draw below the field is the new field"},
                   Case{kBots, 3, 20, 70, 20, "a draw above the field keeps it"},
                   Case{kBots, 10, 3, 0, 0, "everybody else can fall"},
                   Case{broken, 1, 100, -1, 50, "an empty range takes MinBots without a draw"},
                   Case{broken, 2, 100, -1, 40, "so does a reversed one"},
                   Case{broken, 7, 33, -1, 33, "a result without a row keeps the field"}}) {
        Build(c.bots);
        // Stays at -1 unless the draw is called, which is how the cases without a draw are told
        // apart.
        int drawn = -1;
        // A range handed to the draw must have its low end below its high end, so the broken rows
        // have to be caught before this point.
        quest->SetDraw([&](int lo, int hi) {
            EXPECT_LT(lo, hi) << c.why;
            drawn = c.draw;
            return c.draw;
        });
        auto game = quest->GetNewGame();
        game.CurrentLevel = c.level;
        game.PlayerCount = c.players;
        auto after = quest->DecreasePlayerCount(game);
        EXPECT_EQ(after.PlayerCount, c.expected) << c.why;
        EXPECT_EQ(after.CurrentLevel, c.level) << c.why;
        if (c.draw < 0) {
            EXPECT_EQ(drawn, -1) << c.why;
        }
    }
}

TEST_F(LavaQuestTest, ABrokenBotsSheetIsSaidOnceARowAtStartUp) {
    // The sheet is checked while the container is built, so the capture has to come before Build.
    engine::LogCapture log;
    Build(R"([{"Id": 1, "MinBots": 50, "MaxBots": 50}])");
    EXPECT_TRUE(log.Contains("[LavaQuest] Bots row 1: MaxBots 50 is not above MinBots 50"));
    EXPECT_TRUE(log.Contains("[LavaQuest] No bots row for result 2"));
    EXPECT_TRUE(log.Contains("[LavaQuest] No bots row for result 10"));
}

TEST_F(LavaQuestTest, TheTenthWinEarnsTheShareKeepsItPendingAndCompletesTheEvent) {
    // Joining comes first because results are ignored while the event is not joined; Store then
    // puts the run one win short of the end.
    quest->JoinGame();
    Store(9, 5);
    // The field goes from 5 to 3, and the grand prize is split between those 3.
    quest->SetDraw([](int, int) { return 3; });
    quest->WinGame();
    ASSERT_TRUE(quest->ProgressTo());
    EXPECT_EQ(quest->ProgressTo()->Status, LavaQuestStatus::Win);
    EXPECT_EQ(quest->ProgressTo()->CurrentLevel, 10);
    EXPECT_EQ(quest->ProgressTo()->EarnedPrize, 333) << "1000 / 3, truncated";
    EXPECT_EQ(quest->ProgressFrom()->CurrentLevel, 9);
    EXPECT_FALSE(module->IsJoined(LiveOps::LavaQuest));
    // The run's record is already gone here, so the checks above read the copies the quest holds.
    EXPECT_FALSE(Prefs::LavaQuestGame.HasValue()) << "the completion deletes the run";
    EXPECT_EQ(LavaQuest::PendingPrize.Value(), 333) << "the prize outlives the record until it is paid";
    EXPECT_FALSE(Prefs::LavaQuestFailCooldownUtc.HasValue());
    EXPECT_EQ(Row().IntervalTimestampUtc.Value(), now.AddMinutes(720))
        << "a won run keeps the ordinary interval";
    EXPECT_EQ(quest->GetEventCompletedData().MaxMilestoneLevel, 10);
}

// The draw of 0 leaves no players to divide the prize by. The result must be a prize of 0, not a
// division by zero.
TEST_F(LavaQuestTest, ALastWinWithNobodyElseLeftEarnsNothingWithoutFailing) {
    quest->JoinGame();
    Store(9, 1);
    quest->SetDraw([](int, int) { return 0; });
    quest->WinGame();
    EXPECT_EQ(quest->ProgressTo()->PlayerCount, 0);
    EXPECT_EQ(quest->ProgressTo()->EarnedPrize, 0);
}

// A loss still advances the shown result from level 4 to 5 and draws from row 5, but the milestone
// reported stays at 4, the last level won.
TEST_F(LavaQuestTest, ALossEndsTheRunAtOnceAndStartsTheFailCooldownInsteadOfTheInterval) {
    quest->JoinGame();
    Store(4, 60);
    quest->SetDraw([](int, int) { return 45; });
    quest->LoseGame();
    ASSERT_TRUE(quest->ProgressTo());
    EXPECT_EQ(quest->ProgressTo()->CurrentLevel, 5);
    EXPECT_EQ(quest->ProgressTo()->Status, LavaQuestStatus::Fail);
    EXPECT_EQ(quest->ProgressTo()->PlayerCount, 45) << "the field keeps shrinking after the fall";
    EXPECT_EQ(quest->GetAnalyticsData()->at("milestone_level"), AnalyticsValue(4));
    EXPECT_EQ(quest->GetEventCompletedData().MaxMilestoneLevel, 4);
    EXPECT_FALSE(module->IsJoined(LiveOps::LavaQuest));
    EXPECT_FALSE(Prefs::LavaQuestGame.HasValue());
    EXPECT_FALSE(Row().IntervalTimestampUtc.HasValue()) << "the fail cooldown replaces the interval";
    // The 60 minutes come from the LavaQuestFailCooldown constant in the fixture's sheet, not from
    // the 720-minute interval.
    EXPECT_EQ(Prefs::LavaQuestFailCooldownUtc.Value(), now.AddMinutes(60));
    EXPECT_FALSE(LavaQuest::PendingPrize.HasValue());

    struct Step {
        engine::DateTimeOffset at;
        bool joinable;
    };
    // The cooldown's last moment is already free: 59 minutes block joining and exactly 60 allow
    // it.
    for (auto s : {Step{now.AddMinutes(59), false}, Step{now.AddMinutes(60), true}}) {
        now = s.at;
        EXPECT_EQ(module->CanJoin(LiveOps::LavaQuest), s.joinable) << s.at.ToString();
    }
}

TEST_F(LavaQuestTest, AWindowThatEndsMidRunLeavesNeitherCooldownNorPrize) {
    quest->JoinGame();
    Store(6, 30);
    // One minute past the 1440-minute window, so the next Update completes the event without a win
    // or a loss.
    now = now.AddMinutes(1441);
    module->Update();
    EXPECT_FALSE(module->IsJoined(LiveOps::LavaQuest));
    EXPECT_FALSE(Prefs::LavaQuestGame.HasValue());
    EXPECT_FALSE(Prefs::LavaQuestFailCooldownUtc.HasValue());
    EXPECT_FALSE(LavaQuest::PendingPrize.HasValue());
}

TEST_F(LavaQuestTest, ResultsWhileNotJoinedChangeNothingAndALaterResultReplacesTheHeldOne) {
    quest->WinGame();
    quest->LoseGame();
    EXPECT_FALSE(quest->ProgressTo());
    EXPECT_FALSE(Prefs::LavaQuestGame.HasValue());

    quest->JoinGame();
    // Taking the low end makes the field predictable: row 1 leaves 88 players and row 2 leaves 76.
    quest->SetDraw([](int lo, int) { return lo; });
    quest->WinGame();
    quest->WinGame();
    // The held pair covers the second win alone, from 1 to 2, rather than the whole way from 0.
    EXPECT_EQ(quest->ProgressFrom()->CurrentLevel, 1);
    EXPECT_EQ(quest->ProgressTo()->CurrentLevel, 2);
    EXPECT_EQ(quest->ProgressTo()->PlayerCount, 76);
}

// The wait is shown while a cooldown lies in the future; one that ended five minutes ago gives the
// same text as none.
TEST_F(LavaQuestTest, TheHomeTextIsEmptyWhileJoinedJoinWithoutACooldownAndTheWaitDuringOne) {
    struct Case {
        bool joined;
        int cooldownMinutes;
        std::string expected;
    };
    for (const auto& c :
         {Case{true, 0, ""}, Case{false, 0, Phrase::JoinUpper()}, Case{false, -5, Phrase::JoinUpper()},
          Case{false, 45, Extensions::ToReadableString(engine::TimeSpan::FromMinutes(45))}}) {
        Prefs::LavaQuestFailCooldownUtc.DeleteValue();
        // Removes the window opened by the joined case, so the cases after it start out not
        // joined.
        Row().RefreshTimestampUtc.DeleteValue();
        if (c.joined) quest->JoinGame();
        // Set after joining, because JoinGame clears the cooldown. Zero stands for no cooldown at
        // all.
        if (c.cooldownMinutes) Prefs::LavaQuestFailCooldownUtc.Set(now.AddMinutes(c.cooldownMinutes));
        EXPECT_EQ(quest->GetHomeText(), c.expected) << c.joined << " " << c.cooldownMinutes;
    }
}

// A stored run can be at levels 0 to 9, since the tenth win completes the event and deletes it.
// Asking for 15 stores 9 and -3 stores 0, and a level is logged just when it had to be changed.
TEST_F(LavaQuestTest, TheConsoleLevelIsClampedToALevelARunCanBeAt) {
    struct Case {
        int asked, stored;
    };
    for (auto c : {Case{4, 4}, Case{0, 0}, Case{-3, 0}, Case{9, 9}, Case{15, 9}}) {
        // A new capture for each case keeps an earlier message from counting for a later level.
        engine::LogCapture log;
        LavaQuest::SetStoredLevel(c.asked);
        EXPECT_EQ(Prefs::LavaQuestGame.Value().CurrentLevel, c.stored) << c.asked;
        EXPECT_EQ(log.Contains("[LavaQuest] Level"), c.asked != c.stored) << c.asked;
    }
}

TEST_F(LavaQuestTest, ASwitchedOffEventIsNeitherJoinableNorShown) {
    // The item is set before Build so that the new container starts with the event switched off.
    remote.items["LavaQuestConfig"] = R"({"Active": false})";
    Build(kBots);
    EXPECT_FALSE(module->CanJoin(LiveOps::LavaQuest));
    EXPECT_FALSE(module->CanShow(LiveOps::LavaQuest));
    EXPECT_FALSE(module->CanShowInHome(LiveOps::LavaQuest));
    // Joins in spite of the switch, to show that the next Update closes an event that may no
    // longer be shown.
    quest->JoinGame();
    module->Update();
    EXPECT_FALSE(module->IsJoined(LiveOps::LavaQuest)) << "a joined event that may not show is completed";
}
