#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>

#include "core/vocabulary/enum_names.h"
#include "engine/input/input_script.h"
#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/render/screen.h"
#include "game/board_player.h"
#include "gameplay/blocks/block.h"
#include "gameplay/carriers/carrier.h"
#include "gameplay/conveyor/conveyor.h"
#include "gameplay/conveyor/conveyor_slot.h"
#include "gameplay/features/special_carriers.h"
#include "gameplay/visuals/conveyor_visual_systems.h"
#include "level_replay_harness.h"
#include "support/private_data_dir.h"

using namespace tidewind;
using namespace tidewind::test;
namespace fs = std::filesystem;

namespace {
constexpr int kLevelCount = 43;
// One losing script per feature family (1-based levels): plain, hidden blocks, ice, hidden
// carrier, tag, lock with connected, carpet, lock, rock, tunnel. The plain one is level 4: the
// guided first two levels take only the tutorial's carrier and cannot be lost.
constexpr int kLoseLevels[] = {4, 30, 8, 9, 10, 41, 12, 13, 15, 29};
// A win that spends a booster through the HUD's booster bar: level 12 hands out the undo
// booster when it unlocks, and the script takes back a run with it (1-based level).
constexpr int kBoosterLevel = 12;
constexpr BoosterType kBoosterType = BoosterType::Undo;
// Levels won with the blocks riding in their slots (remote BlockPhysicsConfig Type 0), 1-based:
// plain, ice, carpet.
constexpr int kSlotLevels[] = {4, 8, 12};
// The level whose track is open at one end (1-based).
constexpr int kOpenTrackLevel = 43;
// After the last tap the board only has to settle.
constexpr int64_t kSettleFrames = 60 * 20;
constexpr int64_t kRecordBudget = 60 * 150;
constexpr int64_t kLoseBudget = 60 * 60;

fs::path LoseScriptPath(int levelIndex) {
    return LevelScriptDir() / fmt::format("level_{:02}_lose.txt", levelIndex + 1);
}

fs::path BoosterScriptPath() {
    return LevelScriptDir() / fmt::format("level_{:02}_undo_win.txt", kBoosterLevel);
}

int64_t LastFrame(const fs::path& path) {
    auto script = engine::InputScript::Load(path.string());
    int64_t last = 0;
    if (script)
        for (auto& e : script->events) last = std::max(last, e.frame.value_or(0));
    return last;
}

struct WinScript {
    int level = 0;  // 0-based, as the preference holds it
    fs::path path;
};
void PrintTo(const WinScript& s, std::ostream* os) {
    *os << s.path.filename().string();
}

std::vector<WinScript> RecordedWins() {
    std::vector<WinScript> out;
    for (int level = 0; level < kLevelCount; ++level)
        if (fs::exists(WinScriptPath(level))) out.push_back({level, WinScriptPath(level)});
    return out;
}

struct LevelReplayTest : ::testing::TestWithParam<WinScript> {};
}  // namespace

TEST_P(LevelReplayTest, TheRecordedTapsWinTheLevel) {
    auto& param = GetParam();
    int64_t budget = LastFrame(param.path) + kSettleFrames;
    LevelRun run(param.level, param.path);
    while (!run.Won() && !run.Lost() && run.Frame() < budget) run.Step();
    EXPECT_TRUE(run.Won()) << "state " << run.State() << " at frame " << run.Frame();
    EXPECT_FALSE(run.Lost());
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelReplayTest, ::testing::ValuesIn(RecordedWins()),
                         [](const auto& info) { return info.param.path.stem().string(); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LevelReplayTest);

// The scripts recorded for these 1-based levels, where the path names them.
template <size_t N>
std::vector<WinScript> Recorded(const int (&levels)[N], fs::path (*pathOf)(int)) {
    std::vector<WinScript> out;
    for (int level : levels)
        if (fs::exists(pathOf(level - 1))) out.push_back({level - 1, pathOf(level - 1)});
    return out;
}

std::vector<WinScript> RecordedSlotWins() {
    return Recorded(kSlotLevels, SlotWinScriptPath);
}
struct LevelReplaySlotMode : ::testing::TestWithParam<WinScript> {};

TEST(LevelReplaySlotModeSet, EverySlotLevelHasARecordedWin) {
    EXPECT_EQ(RecordedSlotWins().size(), std::size(kSlotLevels));
}

// In slot mode the blocks ride in their slots: what settles is drawn as the runs' stretched
// blocks, and the slots follow the conveyor's speed once it is past the empty track's crawl.
TEST_P(LevelReplaySlotMode, TheRecordedTapsWinWithTheBlocksShownAndTheSlotsAtTheConveyorsSpeed) {
    auto& param = GetParam();
    int64_t budget = LastFrame(param.path) + kSettleFrames;
    LevelRun run(param.level, param.path, std::nullopt, SlotModeConfigPath());
    bool drawn = false, atSpeed = false;
    while (!run.Won() && !run.Lost() && run.Frame() < budget) {
        run.Step();
        auto* conveyor = run.TheConveyor();
        if (!conveyor || run.BlocksOnConveyor() == 0) continue;
        ASSERT_EQ(conveyor->GetPhysicsType(), PhysicsType::None);
        for (auto* bar : engine::FindObjectsOfType<ConveyorBlock>())
            if (bar->gameObject()->activeInHierarchy()) drawn = true;
        if (conveyor->SpeedScale < 1) continue;
        bool all = true;
        auto& slots = run.World()->GetPool<ConveyorSlotView>();
        for (int i = 0; i < slots.Count(); ++i) {
            auto* slot = slots.Get(slots.EntityAt(i)).Behaviour;
            all = all && std::abs(slot->Follower()->followSpeed - conveyor->GetSpeedOf(slot)) < 0.01f;
        }
        atSpeed = atSpeed || all;
    }
    EXPECT_TRUE(run.Won()) << "state " << run.State() << " at frame " << run.Frame();
    EXPECT_TRUE(drawn) << "no stretched block over the settled slots";
    EXPECT_TRUE(atSpeed) << "the slots never ran at the conveyor's speed";
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelReplaySlotMode, ::testing::ValuesIn(RecordedSlotWins()),
                         [](const auto& info) { return info.param.path.stem().string(); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LevelReplaySlotMode);

// On the open track a run that no carrier takes rolls off the far end into the end piece's
// trigger and comes back at the start of the track.
TEST(LevelReplayOpenTrack, ARunNoCarrierTakesRollsOffTheFarEndAndReappearsAtTheStart) {
    LevelRun run(kOpenTrackLevel - 1, std::nullopt);
    while (!run.Playing() && run.Frame() < 60 * 30) run.Step();
    ASSERT_TRUE(run.Playing()) << run.State();
    auto* spline = run.TheConveyor()->GetSpline();
    ASSERT_FALSE(spline->IsClosed());
    auto start = spline->EvaluatePosition(0), end = spline->EvaluatePosition(1);
    Carrier* a = nullptr;
    for (auto* c : run.Carriers())
        if (c->Type == CarrierType::A) a = c;
    ASSERT_NE(a, nullptr);
    auto point = run.TapPoint(a);
    ASSERT_TRUE(point);
    // A's blue run goes into the empty carrier; its red run after it finds C full, B and D topped
    // with other colours, and A itself may not take it back before it has passed D
    run.TapAt(run.Frame() + 1, *point);
    run.Step(30);
    for (int i = 0; i < 60 * 20 && a->IsTransferringOrAddingBlocks(); ++i) run.Step();
    ASSERT_EQ(a->GetNextColorType(), ColorType("R"));
    run.TapAt(run.Frame() + 1, *point);
    std::map<Block*, engine::Vector3> last;
    int teleported = 0;
    for (int i = 0; i < 60 * 40 && teleported == 0; ++i) {
        run.Step();
        auto& blocks = run.World()->GetPool<BlockView>();
        for (int k = 0; k < blocks.Count(); ++k) {
            auto* block = blocks.Get(blocks.EntityAt(k)).Behaviour;
            auto at = block->transform()->position();
            auto was = last.find(block);
            // not a block that fell off the track's end and was put back at rest: that one is
            // below the deck before it reappears, and stands still after
            auto* body = block->gameObject()->GetComponent<engine::Rigidbody>();
            if (was != last.end() && was->second.y >= 0 && (was->second - end).magnitude() < 1.5f &&
                (at - start).magnitude() < 1.5f && body && body->velocity().magnitude() > 0.1f)
                ++teleported;
            last[block] = at;
        }
    }
    EXPECT_GT(teleported, 0);
}

std::vector<WinScript> RecordedLosses() {
    return Recorded(kLoseLevels, LoseScriptPath);
}
struct LevelReplayLose : ::testing::TestWithParam<WinScript> {};

TEST(LevelReplayLoseSet, EveryFeatureFamilyHasARecordedLoss) {
    EXPECT_EQ(RecordedLosses().size(), std::size(kLoseLevels));
}

TEST_P(LevelReplayLose, TheRecordedLosingTapsFillTheConveyorAndAskForARevive) {
    auto& param = GetParam();
    int64_t budget = LastFrame(param.path) + kSettleFrames;
    LevelRun run(param.level, param.path);
    while (run.State() != "GameReviveState" && !run.Won() && run.Frame() < budget) run.Step();
    ASSERT_EQ(run.State(), "GameReviveState") << "at frame " << run.Frame();
    EXPECT_EQ(run.CurrentLoseReason(), LoseReason::ConveyorFull);
    EXPECT_FALSE(run.Won());
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelReplayLose, ::testing::ValuesIn(RecordedLosses()),
                         [](const auto& info) { return info.param.path.stem().string(); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LevelReplayLose);

TEST(LevelReplayBooster, TheRecordedWinTapsTheBoosterBarAndSpendsOneBooster) {
    auto path = BoosterScriptPath();
    ASSERT_TRUE(fs::exists(path)) << path;
    int64_t budget = LastFrame(path) + kSettleFrames;
    LevelRun run(kBoosterLevel - 1, path);
    while (!run.Won() && !run.Lost() && run.Frame() < budget) run.Step();
    EXPECT_TRUE(run.Won()) << "state " << run.State() << " at frame " << run.Frame();
    // the unlock gift came first, so the use is a real spend and not a refused one
    const auto& spent = run.Spent();
    EXPECT_EQ(std::count(spent.begin(), spent.end(), "booster_3_used"), 1);
    for (const char* other : {"booster_1_used", "booster_2_used"})
        EXPECT_EQ(std::count(spent.begin(), spent.end(), other), 0) << other;
}

// A shuffle picked on the tunnel carrier of level 16 (the "Level" preference 15), between the
// recorded taps: the tunnel keeps its hidden groups in their order, the booster is cancelled
// without a spend and the taps still win.
TEST(LevelReplayShuffle, AShuffleOnTheTunnelIsRefusedWithOneLineAndTheLevelIsStillWon) {
    constexpr int kTunnelLevel = 16;
    auto path = WinScriptPath(kTunnelLevel - 1);
    ASSERT_TRUE(fs::exists(path)) << path;
    engine::LogCapture log;
    LevelRun run(kTunnelLevel - 1, path);
    while (!run.Playing() && run.Frame() < 60 * 20) run.Step();
    Carrier* tunnel = nullptr;
    for (auto* c : run.Carriers())
        if (c->gameObject()->GetComponent<TunnelCarrier>()) tunnel = c;
    ASSERT_NE(tunnel, nullptr);
    // after the script's first run has left the tunnel (frame 357) and before its next tap (631)
    while (run.Frame() < 450 || tunnel->IsTransferringOrAddingBlocks()) run.Step();
    ASSERT_LT(run.Frame(), 600);
    auto point = run.TapPoint(tunnel);
    ASSERT_TRUE(point);
    run.Play(run.Frame() + 1, "do booster Shuffle");
    run.TapAt(run.Frame() + 5, *point);
    run.Step(10);
    EXPECT_EQ(log.Count("cannot be shuffled: tunnel"), 1u);
    EXPECT_EQ(log.Count("shuffled into"), 0u);
    int64_t budget = LastFrame(path) + kSettleFrames;
    while (!run.Won() && !run.Lost() && run.Frame() < budget) run.Step();
    EXPECT_TRUE(run.Won()) << "state " << run.State() << " at frame " << run.Frame();
    EXPECT_EQ(std::count(run.Spent().begin(), run.Spent().end(), "booster_2_used"), 0);
}

// ---- The recorder: run by hand (tests/data/levels/README.md) ----
namespace {
struct Policy {
    // The seed of the player's own random picks.
    uint32_t seed = 0;
    // How the board is played (the game's own board player, which the screen crawler uses too).
    BoardPlayer::Policy board;
    // Once, after the first tap on the board: this booster's slot on the booster bar, as soon
    // as the level would take it. A run that never used it does not count.
    BoosterType booster = BoosterType::None;
};

// Plays the level with the policy; the taps as script lines, or none if it did not end as wanted.
std::optional<std::vector<std::string>> Play(int level, Policy policy, const fs::path& empty,
                                             const std::optional<fs::path>& remote = std::nullopt) {
    LevelRun run(level, empty, std::nullopt, remote);
    BoardPlayer player(policy.board, policy.seed);
    std::vector<std::string> lines;
    int64_t lastTap = 0, lastChange = 0, homeSince = -1;
    int lastOnConveyor = -1, boardTaps = 0;
    bool boosterTapped = false;
    // blocks riding their slots take longer over a level than loose ones
    int64_t budget = policy.board.lose ? kLoseBudget : remote ? 2 * kRecordBudget : kRecordBudget;
    while (run.Frame() < budget) {
        run.Step();
        if (run.Won())
            return policy.board.lose || (policy.booster != BoosterType::None && !boosterTapped)
                       ? std::nullopt
                       : std::optional(lines);
        if (run.State() == "GameReviveState" || run.Lost()) {
            if (std::getenv("LEVEL_REPLAY_VERBOSE"))
                std::printf("  lost at frame %lld after %zu taps\n", static_cast<long long>(run.Frame()),
                            lines.size());
            bool full = run.CurrentLoseReason() == LoseReason::ConveyorFull;
            return policy.board.lose && full ? std::optional(lines) : std::nullopt;
        }
        // a saved level past the second boots at home: Play is tapped once it has shown a while
        if (auto play = run.PlayPoint(); play && run.Frame() - lastTap >= 12) {
            if (homeSince < 0) homeSince = run.Frame();
            if (run.Frame() - homeSince >= LevelRun::kHomeFrames) {
                homeSince = run.Frame();  // the popup's tap, then Play's after as long again
                int64_t at = run.Frame() + 1;
                run.TapAt(at, *play);
                lines.push_back(TapLine(at, *play));
                lastTap = at;
            }
            continue;
        }
        // a tutorial card waits for its button
        if (auto claim = run.ClaimPoint(); claim && run.Frame() - lastTap >= 12) {
            int64_t at = run.Frame() + 1;
            run.TapAt(at, *claim);
            lines.push_back(TapLine(at, *claim));
            lastTap = at;
            continue;
        }
        if (!run.Playing()) continue;
        int onConveyor = run.BlocksOnConveyor();
        if (onConveyor != lastOnConveyor) lastChange = run.Frame(), lastOnConveyor = onConveyor;
        if (run.Frame() - lastTap < 12) continue;
        if (policy.booster != BoosterType::None && !boosterTapped && boardTaps > 0) {
            if (auto slot = run.BoosterPoint(policy.booster); slot && run.CanSelectBooster(policy.booster)) {
                int64_t at = run.Frame() + 1;
                run.TapAt(at, *slot);
                lines.push_back(TapLine(at, *slot));
                lastTap = at;
                boosterTapped = true;
                continue;
            }
        }
        auto choice = player.Choose(run.Frame() - std::max(lastChange, lastTap));
        if (!choice) continue;
        int64_t at = run.Frame() + 1;
        engine::Vector2 point{choice->point.x / engine::Screen::width(),
                              choice->point.y / engine::Screen::height()};
        run.TapAt(at, point);
        lines.push_back(TapLine(at, point));
        lastTap = at;
        ++boardTaps;
    }
    if (std::getenv("LEVEL_REPLAY_VERBOSE"))
        std::printf("  out of frames: state %s, %zu taps, %d carriers, %d on the conveyor\n",
                    run.State().c_str(), lines.size(), static_cast<int>(run.Carriers().size()),
                    run.BlocksOnConveyor());
    if (std::getenv("LEVEL_REPLAY_VERBOSE"))
        for (auto* c : run.Carriers())
            std::printf("    carrier: %d of %d blocks, top %s, complete %d\n",
                        static_cast<int>(c->GetBlocks().size()), c->GetMaxBlockCount(),
                        c->GetNextColorType().ToString().c_str(), c->IsComplete());
    return std::nullopt;
}

void Write(const fs::path& path, const std::string& header, const std::vector<std::string>& lines) {
    std::ofstream out(path);
    out << header << "# re-record: tests/data/levels/README.md\n";
    for (auto& l : lines) out << l << '\n';
}
}  // namespace

namespace {
// Plays the level with the policy's variants until one wins whose script, replayed, wins too.
bool RecordWin(int level, const fs::path& path, BoosterType booster, const fs::path& empty,
               const std::optional<fs::path>& remote = std::nullopt) {
    for (int variant = 0; variant < 12; ++variant) {
        Policy policy{
            static_cast<uint32_t>(variant),
            {.patience = 30 + 30 * (variant % 4), .wander = variant < 4 ? 0.0 : 0.1 * (variant / 4)}};
        policy.booster = booster;
        auto lines = Play(level, policy, empty, remote);
        if (!lines) continue;
        Write(path,
              fmt::format("# level {} (\"Level\" preference {}), --seed {}, policy variant {}{}\n", level + 1,
                          level, LevelRun::kSeed, variant,
                          booster == BoosterType::None
                              ? ""
                              : fmt::format(", the {} booster from the booster bar", EnumName(booster))) +
                  (remote ? fmt::format("# --remote-config {}\n", remote->filename().string()) : ""),
              *lines);
        LevelRun replay(level, path, remote);
        int64_t budget = LastFrame(path) + kSettleFrames;
        while (!replay.Won() && !replay.Lost() && replay.Frame() < budget) replay.Step();
        if (replay.Won()) return true;
        fs::remove(path);
    }
    return false;
}
}  // namespace

// Records level_NN_win.txt for every level the policy wins (LEVEL_REPLAY_ONLY=N, 1-based, for one),
// the win with a booster (LEVEL_REPLAY_ONLY=booster alone), the slot-mode wins (LEVEL_REPLAY_ONLY=slot
// alone) and the losing scripts; each winning script is replayed once more before it is kept.
TEST(LevelReplayRecorder, DISABLED_Record) {
    auto empty = test::ScratchDir("level_replay_recorder") / "level_replay_empty.txt";
    std::ofstream(empty).close();
    const char* only = std::getenv("LEVEL_REPLAY_ONLY");
    if (!only || std::string_view(only) == "booster") {
        fs::remove(BoosterScriptPath());
        bool kept = RecordWin(kBoosterLevel - 1, BoosterScriptPath(), kBoosterType, empty);
        std::printf("level %d with a booster: %s\n", kBoosterLevel, kept ? "recorded" : "NOT WON");
        if (only) return;
    }
    for (int level = 0; level < kLevelCount; ++level) {
        if (only && std::atoi(only) != level + 1) continue;
        fs::remove(WinScriptPath(level));
        bool kept = RecordWin(level, WinScriptPath(level), BoosterType::None, empty);
        std::printf("level %d: %s\n", level + 1, kept ? "recorded" : "NOT WON");
    }
    if (!only || std::string_view(only) == "slot") {
        for (int level : kSlotLevels) {
            fs::remove(SlotWinScriptPath(level - 1));
            bool kept = RecordWin(level - 1, SlotWinScriptPath(level - 1), BoosterType::None, empty,
                                  SlotModeConfigPath());
            std::printf("level %d in slot mode: %s\n", level, kept ? "recorded" : "NOT WON");
        }
        if (only) return;
    }
    if (only && std::string_view(only) != "lose") return;
    for (int level : kLoseLevels) {
        std::optional<std::vector<std::string>> lines;
        for (int variant = 0; variant < 4 && !lines; ++variant) {
            Policy lose{static_cast<uint32_t>(variant), {.lose = true}};
            lines = Play(level - 1, lose, empty);
        }
        std::printf("level %d lose: %s\n", level, lines ? "recorded" : "NOT LOST");
        if (!lines) continue;
        Write(LoseScriptPath(level - 1),
              fmt::format("# level {}, --seed {}: runs without a home until the conveyor is full\n", level,
                          LevelRun::kSeed),
              *lines);
    }
}
