#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>

#include "core/vocabulary/enum_names.h"
#include "engine/input/input_script.h"
#include "gameplay/blocks/block.h"
#include "gameplay/carriers/carrier.h"
#include "gameplay/conveyor/conveyor.h"
#include "level_replay_harness.h"
#include "support/private_data_dir.h"

using namespace tidewind;
using namespace tidewind::test;
namespace fs = std::filesystem;

namespace {
constexpr int kLevelCount = 42;
// One losing script per feature family (1-based levels): plain, hidden blocks, ice, hidden
// carrier, tag, lock with connected, carpet, lock, rock, tunnel. The plain one is level 4: the
// guided first two levels take only the tutorial's carrier and cannot be lost.
constexpr int kLoseLevels[] = {4, 30, 8, 9, 10, 41, 12, 13, 15, 29};
// A win that spends a booster through the HUD's booster bar: level 12 hands out the undo
// booster when it unlocks, and the script takes back a run with it (1-based level).
constexpr int kBoosterLevel = 12;
constexpr BoosterType kBoosterType = BoosterType::Undo;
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

std::vector<WinScript> RecordedLosses() {
    std::vector<WinScript> out;
    for (int level : kLoseLevels)
        if (fs::exists(LoseScriptPath(level - 1))) out.push_back({level - 1, LoseScriptPath(level - 1)});
    return out;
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

// ---- The recorder: run by hand (tests/data/levels/README.md) ----
namespace {
struct Policy {
    std::mt19937 rng;
    // Frames to wait on a busy conveyor before a tap whose run has no home yet.
    int patience = 90;
    // Chance of a random pick among the runs with a home.
    double wander = 0.0;
    // Taps only runs without a home, to lose.
    bool lose = false;
    // Once, after the first tap on the board: this booster's slot on the booster bar, as soon
    // as the level would take it. A run that never used it does not count.
    BoosterType booster = BoosterType::None;
};

struct Choice {
    Carrier* carrier = nullptr;
    engine::Vector2 point;
};

// The room other carriers have for this run's colour.
int HomeFor(const std::vector<Carrier*>& carriers, Carrier* from, Block* top) {
    int room = 0;
    for (auto* c : carriers) {
        if (c == from || c->IsComplete() || !c->CanBeginTransfer() || c->IsFull()) continue;
        if (c->CanTransferBlock(top) && top->IsCompatibleWith(*c)) room += c->GetAvailableSpaceCount();
    }
    return room;
}

std::optional<Choice> Choose(LevelRun& run, Policy& policy, int64_t idleFrames) {
    auto carriers = run.Carriers();
    for (auto* c : carriers)
        if (c->IsTransferringOrAddingBlocks()) return std::nullopt;
    auto* conveyor = run.TheConveyor();
    if (conveyor && !policy.lose &&
        conveyor->GetOccupiedSlotCount(false) >= conveyor->GetTotalSlotCount(true))
        return std::nullopt;
    struct Candidate {
        Carrier* carrier;
        engine::Vector2 point;
        double score;
        bool homed;
    };
    std::vector<Candidate> candidates;
    std::uniform_real_distribution<double> noise(0, 1);
    for (auto* c : carriers) {
        if (c->IsComplete() || c->IsEmpty() || !c->CanInteract() || !c->CanBeginTransfer() ||
            c->CanComplete() || !run.Accepts(c))
            continue;
        auto point = run.TapPoint(c);
        if (!point) continue;
        std::vector<Block*> top;
        c->FindNextTransferBlocks(top);
        if (top.empty()) continue;
        int n = static_cast<int>(top.size());
        int home = HomeFor(carriers, c, top.front());
        bool homed = home >= n;
        double score = policy.lose ? (home == 0 ? 100 : 0) + n
                                   : (homed ? 1000 : 0) + std::min(home, n) * 10 + n -
                                         (c->AreAllBlocksSameColor() ? 500 : 0);
        candidates.push_back({c, *point, score + noise(policy.rng), homed});
    }
    if (candidates.empty()) return std::nullopt;
    std::sort(candidates.begin(), candidates.end(), [](auto& a, auto& b) { return a.score > b.score; });
    auto pick = candidates.front();
    if (!policy.lose && noise(policy.rng) < policy.wander)
        pick = candidates[policy.rng() % candidates.size()];
    if (!policy.lose && !pick.homed && run.BlocksOnConveyor() > 0 && idleFrames < policy.patience)
        return std::nullopt;
    return Choice{pick.carrier, pick.point};
}

// Plays the level with the policy; the taps as script lines, or none if it did not end as wanted.
std::optional<std::vector<std::string>> Play(int level, Policy policy, const fs::path& empty) {
    LevelRun run(level, empty);
    std::vector<std::string> lines;
    int64_t lastTap = 0, lastChange = 0, homeSince = -1;
    int lastOnConveyor = -1, boardTaps = 0;
    bool boosterTapped = false;
    while (run.Frame() < (policy.lose ? kLoseBudget : kRecordBudget)) {
        run.Step();
        if (run.Won())
            return policy.lose || (policy.booster != BoosterType::None && !boosterTapped)
                       ? std::nullopt
                       : std::optional(lines);
        if (run.State() == "GameReviveState" || run.Lost()) {
            if (std::getenv("LEVEL_REPLAY_VERBOSE"))
                std::printf("  lost at frame %lld after %zu taps\n", static_cast<long long>(run.Frame()),
                            lines.size());
            bool full = run.CurrentLoseReason() == LoseReason::ConveyorFull;
            return policy.lose && full ? std::optional(lines) : std::nullopt;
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
        auto choice = Choose(run, policy, run.Frame() - std::max(lastChange, lastTap));
        if (!choice) continue;
        int64_t at = run.Frame() + 1;
        run.TapAt(at, choice->point);
        lines.push_back(TapLine(at, choice->point));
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
bool RecordWin(int level, const fs::path& path, BoosterType booster, const fs::path& empty) {
    for (int variant = 0; variant < 12; ++variant) {
        Policy policy{std::mt19937(variant), 30 + 30 * (variant % 4),
                      variant < 4 ? 0.0 : 0.1 * (variant / 4)};
        policy.booster = booster;
        auto lines = Play(level, policy, empty);
        if (!lines) continue;
        Write(path,
              fmt::format("# level {} (\"Level\" preference {}), --seed {}, policy variant {}{}\n", level + 1,
                          level, LevelRun::kSeed, variant,
                          booster == BoosterType::None
                              ? ""
                              : fmt::format(", the {} booster from the booster bar", EnumName(booster))),
              *lines);
        LevelRun replay(level, path);
        int64_t budget = LastFrame(path) + kSettleFrames;
        while (!replay.Won() && !replay.Lost() && replay.Frame() < budget) replay.Step();
        if (replay.Won()) return true;
        fs::remove(path);
    }
    return false;
}
}  // namespace

// Records level_NN_win.txt for every level the policy wins (LEVEL_REPLAY_ONLY=N, 1-based, for one),
// the win with a booster (LEVEL_REPLAY_ONLY=booster alone) and the losing scripts; each winning
// script is replayed once more before it is kept.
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
    if (only && std::string_view(only) != "lose") return;
    for (int level : kLoseLevels) {
        std::optional<std::vector<std::string>> lines;
        for (int variant = 0; variant < 4 && !lines; ++variant) {
            Policy lose{std::mt19937(variant)};
            lose.lose = true;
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
