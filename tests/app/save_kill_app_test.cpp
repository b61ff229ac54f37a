// The game killed (SIGKILL) at many points around a scripted win: after each restart the
// level, the streak and the gold agree, all before the win or all after it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app_run.h"
#include "engine/prefs/sqlite_preference_store.h"

using namespace tidewind::test;
namespace fs = std::filesystem;

namespace {
fs::path LevelScript() {
    return fs::path(TIDEWIND_TEST_DATA_DIR) / "levels" / "level_03_win.txt";
}

// What a kill may tear apart: the level and its streak, the gold, the win's rewards kept for
// the next start, the purchases counted and those the store still holds, a live-op claim.
struct Progress {
    int level = -1;
    int streak = -1;
    int gold = -1;
    int pending = -1;
    int purchases = -1;
    float spending = -1;
    std::string unconfirmed;
    int passClaim = -1;
    bool operator==(const Progress&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Progress& p) {
    return os << "{Level " << p.level << ", WinStreak " << p.streak << ", gold " << p.gold << ", pending "
              << p.pending << ", purchases " << p.purchases << " for " << p.spending << ", store holds "
              << p.unconfirmed << ", pass claim " << p.passClaim << "}";
}

std::string Database(const std::string& dir) {
    return (fs::path(dir) / "prefs.db").string();
}

Progress Read(const std::string& dir) {
    auto store = tidewind::engine::SqlitePreferenceStore::Open(Database(dir));
    if (!store) return {};
    return {store->GetInt("Level", -1),
            store->GetInt("WinStreak", -1),
            store->GetInt("economy_item_quantity_1", -1),
            store->HasKey("PendingWinRewards") ? 1 : 0,
            store->GetInt("TotalPurchaseCount", 0),
            store->GetFloat("TotalPurchaseSpending", 0),
            store->GetString("store_pending_purchases", "[]"),
            store->GetInt("BattlePassFreeClaim_0", 0)};
}

using Seed = std::vector<std::pair<const char*, int>>;

std::string Seeded(const std::string& name, const Seed& seed) {
    auto dir = Fresh(name);
    auto store = tidewind::engine::SqlitePreferenceStore::Open(Database(dir));
    EXPECT_TRUE(store);
    if (store)
        for (auto& [key, value] : seed) store->SetInt(key, value);
    return dir;
}

// A player about to play the third level, the first one with a win screen.
const Seed AtLevel3 = {{"Level", 2}};
std::string Seeded(const std::string& name) {
    return Seeded(name, AtLevel3);
}

// Runs the game to its last frame. The exit status is not asked for: the sanitizer build
// reports tasks left suspended at the last frame, which is no matter of the saves.
void RunToTheEnd(const std::string& args) {
    int status = -1;
    auto lines = RunLines(args, status);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(CountContaining(lines, "runtime error"), 0u);
}

// A short start without input: what a restart makes of the store. Such a start ends within
// milliseconds, so a purchase it granted may still be held by the store, waiting for the grant to
// reach the file: a later start confirms it, granting nothing again.
Progress Restart(const std::string& dir) {
    Progress restarted;
    for (int start = 0; start < 3 && restarted.unconfirmed != "[]"; ++start) {
        RunToTheEnd("--headless --seed 1 --frames 120 --data-dir " + dir);
        restarted = Read(dir);
    }
    return restarted;
}

// Plays the winning script and kills the game `delay` after the first log line holding
// `trigger`; false when the run ended before the line.
bool PlayAndKill(const std::string& dir, const std::string& trigger, std::chrono::microseconds delay,
                 std::string script = LevelScript().string()) {
    int out[2];
    if (pipe(out) != 0) return false;
    std::string frames = "3000";
    std::string clock = tidewind::engine::DateTimeOffset::UtcNow().ToRoundTripString();
    pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDERR_FILENO);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDOUT_FILENO);
        close(out[0]);
        execl(TIDEWIND_APP_PATH, TIDEWIND_APP_PATH, "--headless", "--seed", "1", "--frames", frames.c_str(),
              "--data-dir", dir.c_str(), "--input-script", script.c_str(), "--clock", clock.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string seen;
    bool triggered = false;
    char buffer[4096];
    while (!triggered) {
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        seen.append(buffer, static_cast<size_t>(n));
        triggered = seen.find(trigger) != std::string::npos;
    }
    if (triggered) {
        std::this_thread::sleep_for(delay);
        kill(child, SIGKILL);
    }
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return triggered;
}

// A named log line and how long after it the kill falls.
struct Point {
    const char* trigger;
    std::chrono::microseconds delay;
};

// Kills a seeded run of the script at each point and restarts it: what the restart finds must be
// one of the `whole` states. How often each was found, in their order.
std::vector<int> KillAtEachPoint(const std::string& name, const Seed& seed, const std::string& script,
                                 const std::vector<Point>& points, const std::vector<Progress>& whole) {
    std::vector<int> seen(whole.size(), 0);
    for (size_t i = 0; i < points.size(); ++i) {
        auto dir = Seeded(name + "_" + std::to_string(i), seed);
        EXPECT_TRUE(PlayAndKill(dir, points[i].trigger, points[i].delay, script)) << points[i].trigger;
        Progress restarted = Restart(dir);
        auto found = std::find(whole.begin(), whole.end(), restarted);
        if (found != whole.end()) {
            ++seen[found - whole.begin()];
            continue;
        }
        std::ostringstream expected;
        for (auto& w : whole) expected << "\n  " << w;
        ADD_FAILURE() << name << " killed " << points[i].delay.count() << " us after \"" << points[i].trigger
                      << "\": " << restarted << ", expected one of" << expected.str();
    }
    return seen;
}

// The state a seeded player ends in after the script ran to its end and the game started again.
Progress Whole(const std::string& name, const Seed& seed, const std::string& script) {
    auto dir = Seeded(name, seed);
    RunToTheEnd("--headless --seed 1 --frames 3000 --data-dir " + dir + " --input-script " + script);
    return Restart(dir);
}
}  // namespace

TEST(SaveKillApp, AKillAtAnyPointOfAWinLeavesTheProgressWholeBeforeOrAfter) {
    ASSERT_TRUE(fs::exists(LevelScript()));
    // The two states a kill may leave, from runs that were not killed.
    auto beforeDir = Seeded("kill_before");
    Progress before = Restart(beforeDir);
    Progress after = Whole("kill_after", AtLevel3, LevelScript().string());
    ASSERT_EQ(before.level, 2);
    ASSERT_EQ(after.level, 3) << "the script wins the third level";
    ASSERT_EQ(after.streak, 1);
    ASSERT_GT(after.gold, before.gold) << "the win screen grants gold";
    EXPECT_EQ(after.pending, 0);

    using std::chrono::microseconds;
    std::vector<Point> points = {{"[Carrier] Carrier", microseconds(0)}};
    // dense just after the win, where the commits used to be apart, then out to the win screen
    for (int us : {0, 100, 400, 1500, 5000, 15000, 40000, 100000, 250000, 600000})
        points.push_back({"[WinSystem] Level 3 won", microseconds(us)});
    points.push_back({"[GameMachine] Enter GameWinState", microseconds(0)});
    auto seen = KillAtEachPoint("kill", AtLevel3, LevelScript().string(), points, {before, after});
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
}

// The same kills while more is under way: a purchase paid while the level is won (its payment
// starts before the win and completes on the win screen), and a live-op's reward claimed by a tap
// (the battle pass's first free reward). Each part is left whole or not begun, never torn: the
// win before or after, the purchase granted once with its spending counted once or not at all,
// the reward granted with its claimed mark or neither.
TEST(SaveKillApp, AKillAroundAWinWithAPurchaseInFlightOrALiveOpClaimLeavesEachPartWhole) {
    auto scripts = Fresh("kill_scripts");
    auto write = [&](const std::string& file, const std::string& text) {
        std::ofstream(scripts + "/" + file) << text;
        return scripts + "/" + file;
    };
    std::ifstream level(LevelScript());
    std::string win((std::istreambuf_iterator<char>(level)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(win.empty());
    const std::string buy = "2000 do buy starterbundle\n";
    const Seed atThePass = {{"Level", 10}, {"BattlePassTutorial", 1}, {"BattlePassLevel", 1}};

    using std::chrono::microseconds;
    struct Scenario {
        const char* name;
        Seed seed;
        std::string script;
        // scripts whose whole runs end in the other states a kill may leave
        std::vector<std::string> parts;
        std::vector<Point> points;
    };
    std::vector<Point> purchasePoints = {{"[Carrier] Carrier", microseconds(0)}};
    for (int us : {0, 300}) purchasePoints.push_back({"starterbundle started (T000001)", microseconds(us)});
    for (int us : {0, 150, 1000, 5000})
        purchasePoints.push_back({"[WinSystem] Level 3 won", microseconds(us)});
    for (int us : {0, 150, 1000})
        purchasePoints.push_back({"starterbundle (T000001) completed", microseconds(us)});
    for (int us : {0, 300, 3000})
        purchasePoints.push_back({"granted by the purchase layer", microseconds(us)});
    std::vector<Point> claimPoints = {{"[GameMachine] Enter GameMainMenuState", microseconds(0)}};
    // dense where the mark and the reward used to be written apart
    for (int us : {0, 15, 30, 60, 100, 200, 300, 600, 1000, 3000, 100000})
        claimPoints.push_back({"[BattlePass] Milestone 1 free reward claimed", microseconds(us)});
    const Scenario scenarios[] = {
        {"kill_win_purchase",
         AtLevel3,
         write("win_buy.txt", win + buy),
         {write("win.txt", win), write("buy.txt", buy)},
         purchasePoints},
        {"kill_pass_claim",
         atThePass,
         write("claim.txt", "1500 do open BattlePass\n1700 tap button Claim\n"),
         {},
         claimPoints},
    };
    for (const auto& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        std::string name = scenario.name;
        std::vector<Progress> whole = {Restart(Seeded(name + "_before", scenario.seed))};
        for (size_t i = 0; i < scenario.parts.size(); ++i)
            whole.push_back(Whole(name + "_part" + std::to_string(i), scenario.seed, scenario.parts[i]));
        Progress done = Whole(name + "_done", scenario.seed, scenario.script);
        whole.push_back(done);
        for (size_t i = 0; i + 1 < whole.size(); ++i)
            ASSERT_NE(whole[i], done) << "the script changes each part";
        EXPECT_EQ(done.unconfirmed, "[]");
        auto seen = KillAtEachPoint(name, scenario.seed, scenario.script, scenario.points, whole);
        EXPECT_GT(seen.front(), 0) << "some kill falls before it all";
        EXPECT_GT(seen.back(), 0) << "some kill falls after it all";
    }
}

// The game killed at many points around a paid purchase: after the restart (which hands over
// what was paid and not confirmed) the purchase is granted once and its spending counted once,
// wherever the kill fell; the grant and its count never part.
TEST(SaveKillApp, AKillAroundAPurchaseNeverPartsTheGrantFromItsSpending) {
    auto scripts = Fresh("kill_purchase_script");
    auto script = scripts + "/buy.txt";
    std::ofstream(script) << "200 do buy starterbundle\n";
    struct Paid {
        int gold = -1, count = -1;
        std::string pending;
        bool operator==(const Paid&) const = default;
    };
    auto read = [](const std::string& dir) {
        auto store = tidewind::engine::SqlitePreferenceStore::Open(Database(dir));
        if (!store) return Paid{};
        return Paid{store->GetInt("economy_item_quantity_1", -1), store->GetInt("TotalPurchaseCount", -1),
                    store->GetString("store_pending_purchases", "[]")};
    };
    auto whole = Seeded("kill_purchase_whole");
    RunToTheEnd("--headless --seed 1 --frames 600 --data-dir " + whole + " --input-script " + script);
    Paid paid = read(whole);
    ASSERT_EQ(paid.count, 1);
    ASSERT_EQ(paid.pending, "[]");

    using std::chrono::microseconds;
    std::vector<std::pair<const char*, int>> points;
    for (int us : {0, 50, 150, 400, 1000, 3000})
        points.push_back({"[Store] Payment for com.brolune.tidewind.starterbundle (T000001) completed", us});
    for (int us : {0, 100, 300, 1000}) points.push_back({"granted by the purchase layer", us});
    for (size_t i = 0; i < points.size(); ++i) {
        auto dir = Seeded("kill_purchase_" + std::to_string(i));
        ASSERT_TRUE(PlayAndKill(dir, points[i].first, microseconds(points[i].second), script))
            << points[i].first;
        Restart(dir);
        Paid restarted = read(dir);
        EXPECT_EQ(restarted.gold, paid.gold)
            << "killed " << points[i].second << " us after " << points[i].first;
        EXPECT_EQ(restarted.count, 1) << "killed " << points[i].second << " us after " << points[i].first;
        EXPECT_EQ(restarted.pending, "[]");
    }
}

TEST(SaveApp, StoredNumbersAtTheEndsOfTheIntegerRangeStartAndPlayCleanly) {
    for (int edge : {INT_MAX, INT_MIN}) {
        auto dir = Fresh("edges");
        {
            auto store = tidewind::engine::SqlitePreferenceStore::Open(Database(dir));
            ASSERT_TRUE(store);
            for (const char* key : {"Level", "Life", "WinStreak", "MaxWinStreak", "economy_item_quantity_1"})
                store->SetInt(key, edge);
        }
        int status = -1;
        auto lines = RunLines("--headless --seed 1 --frames 400 --data-dir " + dir, status);
        EXPECT_TRUE(WIFEXITED(status)) << edge;
        EXPECT_EQ(CountContaining(lines, "[Prefs] Stored Level " + std::to_string(edge) + " is outside"), 1u)
            << edge;
        EXPECT_EQ(CountContaining(lines, "[Prefs] Stored Life " + std::to_string(edge) + " is outside"),
                  edge < 0 ? 1u : 0u)
            << "a count above full stays";
        // the sanitizer build reports overflow here; it must find none
        EXPECT_EQ(CountContaining(lines, "runtime error"), 0u) << edge;
    }
}
