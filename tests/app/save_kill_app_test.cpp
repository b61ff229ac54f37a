// The game killed (SIGKILL) at many points around a scripted win: after each restart the
// level, the streak and the gold agree, all before the win or all after it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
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

struct Progress {
    int level = -1;
    int streak = -1;
    int gold = -1;
    int pending = -1;
    bool operator==(const Progress&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Progress& p) {
    return os << "{Level " << p.level << ", WinStreak " << p.streak << ", gold " << p.gold << ", pending "
              << p.pending << "}";
}

std::string Database(const std::string& dir) {
    return (fs::path(dir) / "prefs.db").string();
}

Progress Read(const std::string& dir) {
    auto store = tidewind::engine::SqlitePreferenceStore::Open(Database(dir));
    if (!store) return {};
    return {store->GetInt("Level", -1), store->GetInt("WinStreak", -1),
            store->GetInt("economy_item_quantity_1", -1), store->HasKey("PendingWinRewards") ? 1 : 0};
}

// A player about to play the third level, the first one with a win screen.
std::string Seeded(const std::string& name) {
    auto dir = Fresh(name);
    auto store = tidewind::engine::SqlitePreferenceStore::Open(Database(dir));
    EXPECT_TRUE(store);
    if (store) store->SetInt("Level", 2);
    return dir;
}

// Runs the game to its last frame. The exit status is not asked for: the sanitizer build
// reports tasks left suspended at the last frame, which is no matter of the saves.
void RunToTheEnd(const std::string& args) {
    int status = -1;
    auto lines = RunLines(args, status);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(CountContaining(lines, "runtime error"), 0u);
}

// A short start without input: what a restart makes of the store.
Progress Restart(const std::string& dir) {
    RunToTheEnd("--headless --seed 1 --frames 120 --data-dir " + dir);
    return Read(dir);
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
}  // namespace

TEST(SaveKillApp, AKillAtAnyPointOfAWinLeavesTheProgressWholeBeforeOrAfter) {
    ASSERT_TRUE(fs::exists(LevelScript()));
    // The two states a kill may leave, from runs that were not killed.
    auto beforeDir = Seeded("kill_before");
    Progress before = Restart(beforeDir);
    auto afterDir = Seeded("kill_after");
    RunToTheEnd("--headless --seed 1 --frames 3000 --data-dir " + afterDir + " --input-script " +
                LevelScript().string());
    Progress after = Restart(afterDir);
    ASSERT_EQ(before.level, 2);
    ASSERT_EQ(after.level, 3) << "the script wins the third level";
    ASSERT_EQ(after.streak, 1);
    ASSERT_GT(after.gold, before.gold) << "the win screen grants gold";
    EXPECT_EQ(after.pending, 0);

    using std::chrono::microseconds;
    struct Point {
        const char* trigger;
        microseconds delay;
    };
    std::vector<Point> points = {{"[Carrier] Carrier", microseconds(0)}};
    // dense just after the win, where the commits used to be apart, then out to the win screen
    for (int us : {0, 100, 400, 1500, 5000, 15000, 40000, 100000, 250000, 600000})
        points.push_back({"[WinSystem] Level 3 won", microseconds(us)});
    points.push_back({"[GameMachine] Enter GameWinState", microseconds(0)});
    int sawBefore = 0, sawAfter = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        auto dir = Seeded("kill_" + std::to_string(i));
        ASSERT_TRUE(PlayAndKill(dir, points[i].trigger, points[i].delay)) << points[i].trigger;
        Progress restarted = Restart(dir);
        bool whole = restarted == before || restarted == after;
        EXPECT_TRUE(whole) << "killed " << points[i].delay.count() << " us after \"" << points[i].trigger
                           << "\": " << restarted << ", expected " << before << " or " << after;
        sawBefore += restarted == before;
        sawAfter += restarted == after;
    }
    EXPECT_GT(sawBefore, 0);
    EXPECT_GT(sawAfter, 0);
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
