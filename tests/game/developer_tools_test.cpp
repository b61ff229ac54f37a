/*
 * Boots a real game per test and drives its debug console, debug keys, scripted input and debugger
 * pages, checking what each path does to saved values, balances and the running level. Most cases
 * go in as a console line, a key or a widget action and are judged through Prefs, the economy
 * module, the message bus or captured log lines. The fixture owns the game, and the helpers reach
 * its services through the bootstrap scope, so they work only while that game is alive. Speed,
 * time scale and console visibility are global and outlive a game, so teardown puts them back.
 * Without the debug tools a single test remains, which shows that a scripted console line only
 * warns.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/bootstrap/bootstrap_scope.h"
#include "core/bootstrap/scope_h.h"
#include "core/prefs/prefs.h"
#include "core/states/game_machine.h"
#include "data/remote/remote_configs.h"
#include "engine/console/debug_console.h"
#include "engine/input/input_script.h"
#include "engine/input/key_input.h"
#include "engine/log/log.h"
#include "engine/prefs/player_prefs.h"
#include "engine/time/time.h"
#include "game/debug/console_methods.h"
#include "game/level_replay_harness.h"
#include "game/script_actions.h"
#include "gameplay/conveyor/conveyor.h"
#include "gameplay/level/level_messages.h"
#include "liveops/deeplink/deep_link_module.h"
#include "sdk/facade/debugger_pages.h"
#include "sdk/qev/qev_sdk.h"
#include "services/economy/economy_module.h"

using namespace tidewind;
using engine::DebugConsole;
using engine::LogLevel;

#if TIDEWIND_DEBUG_TOOLS

namespace {

// Looked up anew on each call, because every test has its own game and a kept pointer would
// outlive it. Gives null when no bootstrap scope exists; SetUp asserts on that once, and the other
// callers then dereference the result unchecked.
engine::LifetimeScope* Root() {
    auto* scope = ScopeH::FindScope<BootstrapScope>();
    return scope ? scope->Container() : nullptr;
}

// Reads the live balance from the economy module, so two calls around a command show its effect.
// Needs a booted game, since Root() is not checked for null here.
int Amount(Item item) {
    return Root()->Resolve<EconomyModule>()->GetAmount(item);
}

// Every persisted key's text and every balance: what a refused command must leave alone.
std::vector<std::string> Snapshot() {
    // Preferences carry their name, but balances and the last two entries are bare numbers known
    // only by position. Comparing two snapshots works because both walk the same lists in the same
    // order.
    std::vector<std::string> all;
    for (auto& e : Prefs::Entries()) all.push_back(std::string(e.Name) + "=" + e.Text());
    for (auto item : AllItems) all.push_back(std::to_string(Amount(item)));
    // The speed multiplier and the overlay flag are plain runtime state outside the preferences
    // and balances, so they are added by hand. A new command that changes other runtime state
    // needs its own entry here, or a refused call that altered it would go unnoticed.
    all.push_back(std::to_string(PaceConfig::SpeedMultiplier));
    all.push_back(std::to_string(DebugConsole::PerformanceOverlay()));
    return all;
}

// Keeps log order and matches the level exactly, so asking for warnings does not return errors as
// well.
std::vector<std::string> Lines(const engine::LogCapture& log, LogLevel level) {
    std::vector<std::string> lines;
    for (auto& e : log.Entries())
        if (e.level == level) lines.push_back(e.text);
    return lines;
}

// A booted game of its own for each case, playing its level: a case may load another level, leave
// the console open or change the speed, and the next one, in any order, starts from the same run.
class DeveloperToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The level index counts from zero, so 2 is the third level. Booting takes a varying
        // number of frames, hence the loop, which gives up after 900. A failed assertion here
        // keeps the test body from running on a half-started game.
        run = std::make_unique<test::LevelRun>(2, std::nullopt);
        for (int i = 0; i < 900 && !run->Playing(); ++i) run->Step();
        ASSERT_TRUE(run->Playing());
        ASSERT_TRUE(Root());
    }
    void TearDown() override {
        // The game goes first, so nothing is still running when the shared settings return to
        // their defaults. Skipping a reset would let one test's speed, open console or time scale
        // leak into the next.
        run.reset();
        PaceConfig::SpeedMultiplier = 1;
        DebugConsole::SetPerformanceOverlay(false);
        DebugConsole::SetVisible(false);
        engine::Time::SetTimeScale(1);
    }
    // Held by pointer so that SetUp can build the game and TearDown can destroy it at a chosen
    // moment, before the global resets.
    std::unique_ptr<test::LevelRun> run;
};

}  // namespace

TEST_F(DeveloperToolsTest, EveryCommandIsThereWithItsParameters) {
    // Names are paired with their parameter counts and compared as a whole vector, so the order of
    // registration matters too. A new command must be added here at its own position, and the
    // description check below relies on the first four places.
    const std::vector<std::pair<std::string, size_t>> expected = {{"setperfhud", 1},
                                                                  {"loadlevel", 1},
                                                                  {"addgold", 1},
                                                                  {"additem", 2},
                                                                  {"cleardataoverride", 0},
                                                                  {"setdataoverride", 1},
                                                                  {"setlocalsheet", 0},
                                                                  {"setgooglesheet", 0},
                                                                  {"disablecapacity", 0},
                                                                  {"enablecapacity", 0},
                                                                  {"setcoinrushwincount", 1},
                                                                  {"setnoads", 1},
                                                                  {"setbattlepasskeycount", 1},
                                                                  {"setlanguage", 1},
                                                                  {"setlevelsheetid", 1},
                                                                  {"setwinstreak", 1},
                                                                  {"setlife", 1},
                                                                  {"setspeed", 1},
                                                                  {"setlavaquestlevel", 1},
                                                                  {"activatedeeplink", 1},
                                                                  {"setstreaktowerwin", 1}};
    std::vector<std::pair<std::string, size_t>> got;
    for (auto& c : DebugConsole::Commands()) got.emplace_back(c.name, c.params.size());
    EXPECT_EQ(got, expected);
    // only the first four carry a description
    for (size_t i = 0; i < DebugConsole::Commands().size(); ++i)
        EXPECT_EQ(!DebugConsole::Commands()[i].description.empty(), i < 4)
            << DebugConsole::Commands()[i].name;
}

TEST_F(DeveloperToolsTest, EachCommandChangesItsStateAndAnswersWithItsLine) {
    // Starting balances are remembered because the add commands are relative: 50 gold must land on
    // top of whatever the game already holds.
    int gold = Amount(Item::Gold);
    int capacity = Amount(Item::CapacityBooster);
    auto lava = Prefs::LavaQuestGame.Value();
    // Seeds neighbouring fields of two saved records. The commands below set only the current
    // level and the current streak, so PlayerCount must still be 9 and MaxWinStreak still 8
    // afterwards; a command that wrote a fresh record would lose them.
    lava.PlayerCount = 9;
    Prefs::LavaQuestGame.Set(lava);
    auto tower = Prefs::StreakTowerSave.Value();
    tower.MaxWinStreak = 8;
    Prefs::StreakTowerSave.Set(tower);
    std::vector<DeepLinkInfo> links;
    // The handler replaces the list with the latest message's links, so a size of 1 means that the
    // last activation carried exactly one link.
    auto sub = Root()->Resolve<engine::MessageBus>()->Subscribe<DeepLinkActivatedMessage>(
        [&](const DeepLinkActivatedMessage& m) { links = m.Infos; });

    struct Case {
        std::string line;
        std::string answer;  // empty: the command says nothing
        std::function<bool()> done;
    };
    // Rows share one game and run from top to bottom, and some lean on the row before: clearing
    // the override proves something only because the previous row stored one, and the same goes
    // for switching the overlay, capacity and no-ads flags back off.
    const std::vector<Case> cases = {
        {"setperfhud true", "", [] { return DebugConsole::PerformanceOverlay(); }},
        {"setperfhud false", "", [] { return !DebugConsole::PerformanceOverlay(); }},
        {"addgold 50", "", [&] { return Amount(Item::Gold) == gold + 50; }},
        {"additem capacitybooster 3", "", [&] { return Amount(Item::CapacityBooster) == capacity + 3; }},
        {"setdataoverride \"Data Containers/Override\"", "Data container injected. Restart required!",
         [] { return Prefs::DataContainerPaths.Value() == "Data Containers/Override"; }},
        {"cleardataoverride", "Data Container override cleared. Restart required!",
         [] { return !Prefs::DataContainerPaths.HasValue(); }},
        {"setlocalsheet", "Local sheet converter set. Restart required!",
         [] { return Prefs::SheetConverterType.Value() == SheetConverterKind::Local; }},
        {"setgooglesheet", "Google sheet converter set. Restart required!",
         [] { return Prefs::SheetConverterType.Value() == SheetConverterKind::Google; }},
        {"disablecapacity", "Capacity disabled.", [] { return Prefs::DisableCapacity.Value(); }},
        {"enablecapacity", "Capacity enabled.", [] { return !Prefs::DisableCapacity.Value(); }},
        {"setcoinrushwincount 4", "Coin Rush Win count set.",
         [] { return Prefs::CoinRushWinCount.Value() == 4; }},
        {"setnoads true", "No Ads set.", [] { return Prefs::NoAds.Value(); }},
        {"setnoads false", "No Ads set.", [] { return !Prefs::NoAds.Value(); }},
        {"setbattlepasskeycount 7", "Battle Pass Key count set.",
         [] { return Amount(Item::BattlePassKey) == 7; }},
        {"setlanguage german", "Language changed. Restart required!",
         [] { return Prefs::Language.Value() == platform::SystemLanguage::German; }},
        {"setlanguage English", "Language changed. Restart required!",
         [] { return Prefs::Language.Value() == platform::SystemLanguage::English; }},
        {"setlevelsheetid LEV", "Level Sheet Id set to Levels. Restart required!",
         [] { return Prefs::SelectedLevelSheetId.Value() == "Levels"; }},
        {"setwinstreak 3", "Win Streak set.", [] { return Prefs::WinStreak.Value() == 3; }},
        {"setlife 2", "Life set.", [] { return Prefs::Life.Value() == 2; }},
        {"setspeed 1.5", "Conveyor speed multiplier set.",
         [] { return PaceConfig::SpeedMultiplier == 1.5f; }},
        {"setlavaquestlevel 4", "Lava Quest level set.",
         [] {
             auto g = Prefs::LavaQuestGame.Value();
             return g.CurrentLevel == 4 && g.PlayerCount == 9;
         }},
        {"activatedeeplink event/BattlePass", "Deep Link activated. AbsoluteURL: tidewind://event/BattlePass",
         [&] {
             return links.size() == 1 && links[0].Type == DeepLinkType::Event &&
                    links[0].Value == "BattlePass";
         }},
        {"setstreaktowerwin 6", "Streak Tower win streak set.",
         [] {
             // The streak of 6 stays below the seeded maximum of 8, so the maximum must not move.
             auto t = Prefs::StreakTowerSave.Value();
             return t.CurrentWinStreak == 6 && t.MaxWinStreak == 8;
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A fresh capture per row keeps the answers apart. Several commands share the same text,
        // such as the two "No Ads set." rows, and one capture for all would count them twice.
        engine::LogCapture log;
        EXPECT_TRUE(DebugConsole::Execute(c.line));
        EXPECT_TRUE(c.done());
        EXPECT_TRUE(Lines(log, LogLevel::Warning).empty());
        // A silent command is checked by the absence of any info line holding "set.", the ending
        // many of the answers share. Other info lines from the game are allowed.
        if (c.answer.empty())
            EXPECT_FALSE(log.Contains(LogLevel::Info, "set."));
        else
            EXPECT_EQ(log.Count(c.answer), 1u);
    }
    PaceConfig::SpeedMultiplier = 1;
}

TEST_F(DeveloperToolsTest, ABadArgumentAnswersOneLineAndChangesNothing) {
    // The second text is only a fragment of the expected warning. The rows cover a wrong argument
    // count, text that is not a number, values out of range and unknown names; 99999999999, for
    // one, is beyond the 2147483647 that a 32-bit int can hold.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"loadlevel 0", "levelId must be"},
        {"loadlevel two", "levelId must be"},
        {"addgold", "addgold takes 1 argument"},
        {"addgold 1 2", "addgold takes 1 argument"},
        {"addgold 99999999999", "amount must be"},
        {"additem nosuchitem 3", "no item \"nosuchitem\""},
        {"additem none 3", "no item \"none\""},
        {"setlife -1", "count must be"},
        {"setwinstreak 1.5", "count must be"},
        {"setnoads maybe", "state must be true or false"},
        {"setperfhud 2", "state must be true or false"},
        {"setspeed -2", "speed multiplier must be above 0"},
        {"setspeed nan", "speed multiplier must be a number"},
        {"setspeed 1e9", "speed multiplier must be a number"},
        {"setlanguage Klingon", "Language Klingon not found."},
        {"setlevelsheetid zzz", "Level Sheet Id zzz not found."},
        {"setstreaktowerwin -4", "winStreak must be"},
        {"nosuchcommand 1", "Unknown command \"nosuchcommand\""},
    };
    for (auto& [line, answer] : cases) {
        SCOPED_TRACE(line);
        // Taken anew for every row and before the capture starts, so each row is compared with the
        // state just ahead of it.
        auto before = Snapshot();
        engine::LogCapture log;
        DebugConsole::Execute(line);
        EXPECT_EQ(Snapshot(), before);
        auto warnings = Lines(log, LogLevel::Warning);
        // Must be a fatal assertion, because the next line indexes the first warning and an empty
        // list would be read out of bounds.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(answer), std::string::npos) << warnings[0];
    }
}

// "setspeed" reaches the running conveyor: three times as fast at the next frame, and back.
TEST_F(DeveloperToolsTest, SetSpeedChangesTheRunningConveyorsSpeed) {
    auto* conveyor = run->TheConveyor();
    ASSERT_NE(conveyor, nullptr);
    EXPECT_TRUE(DebugConsole::Execute("setspeed 1"));  // whatever an earlier case left
    run->Step(2);
    // the speed rules start once the level has settled in
    for (int i = 0; i < 60 * 20 && conveyor->Speed <= 0; ++i) run->Step(1);
    float before = conveyor->Speed;
    ASSERT_GT(before, 0);
    EXPECT_TRUE(DebugConsole::Execute("setspeed 3"));
    run->Step(2);
    // The tolerance is a thousandth of the starting speed, so it scales with the level: a start of
    // 2 accepts 5.998 to 6.002.
    EXPECT_NEAR(conveyor->Speed, 3 * before, 1e-3f * before);
    EXPECT_TRUE(DebugConsole::Execute("setspeed 1"));
    run->Step(2);
    EXPECT_NEAR(conveyor->Speed, before, 1e-3f * before);
}

TEST_F(DeveloperToolsTest, LevelSheetIdTakesTheFirstLineItPrefixes) {
    // Mixed line endings and letter case are deliberate. "lev" fits three lines and the first
    // wins, "LevelsH" passes over the shorter "Levels", and the result comes back without its
    // carriage return. An empty id finds nothing although it prefixes every line, and an id longer
    // than the line does not match.
    const std::string lines = "Levels\r\nLevelsHard\nlevels-b\nEvents";
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"lev", "Levels"},   {"LevelsH", "LevelsHard"}, {"levels-", "levels-b"},        {"ev", "Events"},
        {"x", std::nullopt}, {"", std::nullopt},        {"EventsAndMore", std::nullopt}};
    for (auto& [id, line] : cases) EXPECT_EQ(ConsoleMethods::FindLevelSheetLine(lines, id), line) << id;
}

TEST_F(DeveloperToolsTest, ScriptLinesReachTheConsoleAndLoadLevelRestartsTheRunningLevel) {
    // The console action is written both bare and after "do", and both forms must reach the
    // console.
    auto script =
        engine::InputScript::Parse("1 console show\n2 console setwinstreak 5\n3 do console loadlevel 1\n");
    ASSERT_EQ(script.events.size(), 3u);
    // The script is moved into the player, so its events have to be counted before this point.
    engine::InputScriptPlayer player(std::move(script));
    player.Start();
    auto machine = Root()->Resolve<GameMachine>();
    ASSERT_EQ(machine->ActiveStateName(), "GamePlayingState");
    int starts = 0;
    // Subscribed after the game has reached play, so the start state entered during boot is not
    // counted and a total of 1 means one restart. The null check guards messages that carry no
    // state.
    auto sub = Root()->Resolve<engine::MessageBus>()->Subscribe<GameStateEnterMessage>(
        [&](const GameStateEnterMessage& m) {
            starts += m.State && m.State->Name() == std::string("GameStartState");
        });
    // Four frames are enough to pass all three script lines; the player is never polled by hand
    // here.
    run->Step(4);
    EXPECT_TRUE(DebugConsole::IsVisible());
    EXPECT_EQ(Prefs::WinStreak.Value(), 5);
    // The command counts levels from 1 while the preference counts from 0, so "loadlevel 1" stores
    // 0.
    EXPECT_EQ(Prefs::Level.Value(), 0);
    EXPECT_EQ(starts, 1);
    DebugConsole::SetVisible(false);
}

TEST_F(DeveloperToolsTest, DebugKeysActOnlyWhileTheConsoleIsClosed) {
    for (int i = 0; i < 900 && !run->Playing(); ++i) run->Step();
    ASSERT_TRUE(run->Playing());
    engine::Time::SetTimeScale(1);
    // Press and release are queued in separate frames, so the game sees a full key stroke and the
    // same key can be pressed again, as P is below.
    auto press = [this](engine::Key key) {
        engine::KeyInput::EnqueueKey(key, true);
        run->Step();
        engine::KeyInput::EnqueueKey(key, false);
        run->Step();
    };
    press(engine::Key::UpArrow);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 2);
    press(engine::Key::P);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0);
    // The second P brings back 2, the scale from before the pause, and not the normal 1.
    press(engine::Key::P);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 2);
    DebugConsole::SetVisible(true);
    // The scale staying at 2 shows that the open console blocks the key; the same key takes it to
    // 1 once the console is closed.
    press(engine::Key::LeftArrow);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 2);
    DebugConsole::SetVisible(false);
    press(engine::Key::LeftArrow);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
    int level = Prefs::Level.Value();
    press(engine::Key::D);
    EXPECT_EQ(Prefs::Level.Value(), level + 1);
    EXPECT_EQ(Root()->Resolve<GameMachine>()->ActiveStateName(), "GameStartState");
}

TEST_F(DeveloperToolsTest, TheGamePageSetsTheLevelTheGreenFlagAndEveryBalance) {
    EconomyModule::Transaction gold;
    gold.Item = Item::Gold;
    gold.Units = 100;
    // Has to come before SetupScreen, because the fields take their numbers when the screen is
    // built.
    Root()->Resolve<EconomyModule>()->Set(gold);
    PRGameDebugger page;
    pivora::Screen screen;
    page.SetupScreen(screen);
    // the fields open on the values held now
    EXPECT_EQ(screen.Find("Set Gold")->number, 100);
    EXPECT_EQ(screen.Find("Set Level")->number, Prefs::Level.Value() + 1);
    EXPECT_EQ(screen.Find("Green")->flag, Prefs::GreenLevel.Value());
    std::vector<std::string> economy;
    bool inEconomy = false;
    for (auto& w : screen.Widgets()) {
        // Widgets form a flat list, so the current foldout is tracked while walking it: the flag
        // turns on at "Economy Items" and off at the next foldout with another label. Buttons
        // outside that stretch are left out.
        if (w.kind == pivora::Screen::Kind::OpenFoldout) inEconomy = w.label == "Economy Items";
        if (inEconomy && w.kind == pivora::Screen::Kind::ButtonWithIntegerInput) economy.push_back(w.label);
    }
    EXPECT_EQ(economy, (std::vector<std::string>{"Set Gold", "Set Life", "Set NoAds", "Set PiggyBank",
                                                 "Set ShuffleBooster", "Set UndoBooster",
                                                 "Set CapacityBooster", "Set Boosters", "Set Block",
                                                 "Set BattlePassKey", "Set CollectionBarToken", "Set RV"}));

    int level = Prefs::Level.Value();
    // Enter returns true even when the page ignores the number, so the stored level is what shows
    // that 0 and -5 had no effect.
    EXPECT_TRUE(screen.Enter("Set Level", 0));
    EXPECT_EQ(Prefs::Level.Value(), level);
    EXPECT_TRUE(screen.Enter("Set Level", -5));  // taken as zero: nothing
    EXPECT_EQ(Prefs::Level.Value(), level);
    EXPECT_TRUE(screen.Enter("Set Level", 12));
    // The page shows levels from 1, so entering 12 stores 11 while the field still reads 12.
    EXPECT_EQ(Prefs::Level.Value(), 11);
    EXPECT_EQ(screen.Find("Set Level")->number, 12);
    EXPECT_EQ(Root()->Resolve<GameMachine>()->ActiveStateName(), "GameStartState");

    EXPECT_TRUE(screen.Enter("Set Gold", 321));
    EXPECT_EQ(Amount(Item::Gold), 321);
    EXPECT_EQ(screen.Find("Set Gold")->number, 321);
    // A negative amount ends as an empty balance, not as a debt and not as the old 321.
    EXPECT_TRUE(screen.Enter("Set Gold", -40));
    EXPECT_EQ(Amount(Item::Gold), 0);

    int greens = 0;
    bool lastGreen = false;
    auto sub = Root()->Resolve<engine::MessageBus>()->Subscribe<LevelEnvironmentUpdateMessage>(
        [&](const LevelEnvironmentUpdateMessage& m) {
            ++greens;
            lastGreen = m.IsGreenLevel;
        });
    EXPECT_TRUE(screen.Switch("Green", true));
    // No frame is stepped between the switch and this check, so the message must be sent during
    // the call itself.
    EXPECT_EQ(greens, 1);
    EXPECT_TRUE(lastGreen);
    EXPECT_TRUE(Prefs::GreenLevel.Value());
    screen.Switch("Green", false);
    // Lets the level restarted by the page run on for 120 frames while the page, screen and
    // subscription are still alive.
    run->Step(120);
}

TEST_F(DeveloperToolsTest, TheAdNetworkPageStoresItsSwitchesAtOnce) {
    QevDebuggerScreen page;
    pivora::Screen screen;
    page.SetupScreen(screen);
    std::vector<std::string> labels;
    for (auto& w : screen.Widgets()) labels.push_back(w.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Status", "QEV Initialized", "Debug Settings",
                                                "Enable Test Ads", "Enable Debug Mode", "Copy SDK Info"}));
    EXPECT_TRUE(screen.Switch("Enable Test Ads", true));
    // Read straight after the switch, with no frame or explicit save between, both under the raw
    // key and through the accessor, so the two must agree on where the flag lives and that true is
    // stored as 1.
    EXPECT_EQ(engine::PlayerPrefs::GetInt(qev::QevPreferences::TestAdsKey), 1);
    EXPECT_TRUE(qev::QevPreferences::IsTestAdsEnabled());
    EXPECT_TRUE(screen.Switch("Enable Test Ads", false));
    EXPECT_FALSE(qev::QevPreferences::IsTestAdsEnabled());
    EXPECT_TRUE(screen.Press("Copy SDK Info"));
}

#else

// A plain TEST may share the fixture's suite name only because the two branches are never compiled
// together; GoogleTest rejects a suite that mixes both kinds. No game is booted here.
TEST(DeveloperToolsTest, WithoutTheDeveloperToolsAScriptConsoleLineOnlyWarns) {
    InstallScriptActions();
    auto script = engine::InputScript::Parse("1 console setlife 1\n");
    ASSERT_EQ(script.events.size(), 1u);
    // Everything after the leading number is kept as the event's name, the argument included.
    EXPECT_EQ(script.events[0].name, "console setlife 1");
    int life = Prefs::Life.Value();
    engine::LogCapture log;
    engine::InputScriptPlayer player(std::move(script));
    // Polled by hand since no frame loop runs in this test; the first argument matches the 1 that
    // opens the script line, so the event is due.
    player.Poll(1, 0);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "this build has no console"));
    EXPECT_EQ(Prefs::Life.Value(), life);
    EXPECT_TRUE(DebugConsole::Commands().empty());
}

#endif
