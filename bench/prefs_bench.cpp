#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>

#include "core/prefs/prefs.h"
#include "engine/log/log.h"
#include "engine/prefs/player_prefs.h"
#include "engine/prefs/sqlite_preference_store.h"

using namespace tidewind;

// Goal: at most 50 us of the game's thread per write, whatever its path (straight through,
// in a batch, or queued behind another connection's lock); no sync to the disk on it.

namespace {
std::filesystem::path BenchDir() {
    return std::filesystem::temp_directory_path() / ("tidewind_prefs_bench_" + std::to_string(getpid()));
}
std::string FreshDatabase() {
    std::filesystem::remove_all(BenchDir());
    return (BenchDir() / "prefs.db").string();
}
void Open() {
    engine::PlayerPrefs::SetStore(engine::SqlitePreferenceStore::OpenOrMemory(FreshDatabase()));
    PrefCaches::ResetCaches();
}
void Done() {
    engine::PlayerPrefs::SetStore(nullptr);
    PrefCaches::ResetCaches();
    std::filesystem::remove_all(BenchDir());
}
}  // namespace

// One write committed on its own: what every wrapper set outside a batch costs.
static void BM_DatabaseWrite(benchmark::State& state) {
    Open();
    int i = 0;
    for (auto _ : state) Prefs::Level.Set(++i % Prefs::MaxLevel);
    Done();
}
BENCHMARK(BM_DatabaseWrite);

// A win's writes as one commit; the time is per write.
static void BM_BatchedWinWrites(benchmark::State& state) {
    Open();
    int i = 0;
    for (auto _ : state) {
        engine::PreferenceBatch batch;
        ++i;
        Prefs::WinStreak.Set(i);
        Prefs::MaxWinStreak.Set(i);
        Prefs::Level.Set(i % Prefs::MaxLevel);
        engine::PlayerPrefs::SetInt("economy_item_quantity_1", i);
    }
    state.SetItemsProcessed(state.iterations() * 4);
    state.counters["per_write"] =
        benchmark::Counter(static_cast<double>(state.iterations() * 4),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Done();
}
BENCHMARK(BM_BatchedWinWrites);

// Another connection holds the write lock: the write is queued, never waited for.
static void BM_BusyDatabaseWrite(benchmark::State& state) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    Open();
    sqlite3* other = nullptr;
    sqlite3_open((BenchDir() / "prefs.db").c_str(), &other);
    sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    int i = 0;
    for (auto _ : state) Prefs::Level.Set(++i % Prefs::MaxLevel);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    Done();
    engine::Log::SetConsoleLevel(engine::LogLevel::Info);
}
BENCHMARK(BM_BusyDatabaseWrite);

// A read after the first: one map look-up.
static void BM_CachedRead(benchmark::State& state) {
    Open();
    Prefs::Life.Value();
    for (auto _ : state) benchmark::DoNotOptimize(Prefs::Life.Value());
    Done();
}
BENCHMARK(BM_CachedRead);

BENCHMARK_MAIN();
