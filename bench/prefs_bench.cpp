#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "core/prefs/prefs.h"
#include "engine/log/log.h"
#include "engine/prefs/player_prefs.h"
#include "engine/prefs/sqlite_preference_store.h"

using namespace tidewind;

namespace {
std::filesystem::path BenchDir() {
    return std::filesystem::temp_directory_path() / ("tidewind_prefs_bench_" + std::to_string(getpid()));
}
std::string FreshDatabase() {
    std::filesystem::remove_all(BenchDir());
    return (BenchDir() / "prefs.db").string();
}
void Done() {
    engine::PlayerPrefs::SetStore(nullptr);
    PrefCaches::ResetCaches();
    std::filesystem::remove_all(BenchDir());
}
}  // namespace

// One durable write: what every wrapper set costs on the database.
static void BM_DatabaseWrite(benchmark::State& state) {
    engine::PlayerPrefs::SetStore(engine::SqlitePreferenceStore::OpenOrMemory(FreshDatabase()));
    int i = 0;
    for (auto _ : state) Prefs::Level.Set(++i);
    Done();
}
BENCHMARK(BM_DatabaseWrite);

// A read after the first: one map look-up.
static void BM_CachedRead(benchmark::State& state) {
    engine::PlayerPrefs::SetStore(engine::SqlitePreferenceStore::OpenOrMemory(FreshDatabase()));
    Prefs::Life.Value();
    for (auto _ : state) benchmark::DoNotOptimize(Prefs::Life.Value());
    Done();
}
BENCHMARK(BM_CachedRead);

BENCHMARK_MAIN();
