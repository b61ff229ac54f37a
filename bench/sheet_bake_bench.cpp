#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "data/files/file_systems.h"
#include "data/sheet_test_support.h"
#include "data/sheets/sheet_container.h"
#include "engine/log/log.h"
#include "engine/prefs/memory_preference_store.h"
#include "engine/prefs/player_prefs.h"
#include "engine/resources/resources.h"
#include "temp_data_dir.h"

using namespace tidewind;

namespace {

// The shipped sheet texts, read once so that the bake alone is timed.
std::map<std::string, std::string> ShippedTexts() {
    std::map<std::string, std::string> texts;
    for (const std::string& name : SheetContainer::SheetNames()) {
        std::string path = "Sheets/Local/" + name;
        if (auto text = engine::Resources::LoadText(path)) texts[path] = *text;
    }
    return texts;
}

// `count` rows cycling through the shipped ones, renumbered 1..count; `patch` adjusts each.
template <class Patch>
std::string Grown(const std::string& shipped, int count, Patch patch) {
    auto rows = nlohmann::ordered_json::parse(shipped);
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (int id = 1; id <= count; ++id) {
        auto row = rows[static_cast<size_t>(id - 1) % rows.size()];
        row["Id"] = id;
        patch(row, id);
        out.push_back(std::move(row));
    }
    return out.dump(1);  // laid out as the shipped sheets are
}

// The shipped sheets with `levels` levels, each naming a carrier row of its own.
std::map<std::string, std::string> LargeSheets(int levels) {
    auto texts = ShippedTexts();
    texts["Sheets/Local/Carriers"] = Grown(texts["Sheets/Local/Carriers"], levels, [](auto&, int) {});
    texts["Sheets/Local/Levels"] =
        Grown(texts["Sheets/Local/Levels"], levels, [](auto& row, int id) { row["Carriers"] = id; });
    return texts;
}

void BakeTexts(benchmark::State& state, const std::map<std::string, std::string>& texts,
               std::map<std::string, std::string> remote) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    bench::UseTempDataDir();
    engine::PlayerPrefs::SetStore(std::make_unique<engine::MemoryPreferenceStore>());
    ResourceTexts resources;
    resources.LoadText = [&texts](const std::string& path) -> std::optional<std::string> {
        auto it = texts.find(path);
        if (it == texts.end()) return std::nullopt;
        return it->second;
    };
    auto fs = std::make_shared<CustomFileSystem>(std::move(remote), resources);
    SheetContainer::Importers importers{std::make_shared<JsonSheetImporter>("Sheets/Local", fs)};
    int levels = 0;
    for (auto _ : state) {
        SheetContainer container;
        if (!container.Bake(importers)) {
            state.SkipWithError("the sheets did not bake");
            break;
        }
        levels = container.Levels->Count();
    }
    state.counters["levels"] = levels;
    engine::PlayerPrefs::SetStore(nullptr);
}

}  // namespace

// Every shipped sheet, as a start-up bakes them.
static void BM_BakeShippedSheets(benchmark::State& state) {
    static const auto texts = ShippedTexts();
    BakeTexts(state, texts, {});
}
// With --benchmark_repetitions, min and max show how far a loaded machine spreads the runs.
void Spread(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)
        ->ComputeStatistics(
            "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->ComputeStatistics(
            "max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}
BENCHMARK(BM_BakeShippedSheets)->Apply(Spread);

// 1000 levels over 1000 carrier rows beside the other shipped sheets (goal: 20 ms).
static void BM_BakeLargeSheets(benchmark::State& state) {
    static const auto texts = LargeSheets(1000);
    BakeTexts(state, texts, {});
}
BENCHMARK(BM_BakeLargeSheets)->Apply(Spread);

// The same two sheets as remote items, which replace the shipped ones.
static void BM_BakeLargeRemoteSheets(benchmark::State& state) {
    static const auto shipped = ShippedTexts();
    static const auto large = LargeSheets(1000);
    BakeTexts(state, shipped,
              {{"CarriersSheet", test::WrapRemote(large.at("Sheets/Local/Carriers"))},
               {"LevelsSheet", test::WrapRemote(large.at("Sheets/Local/Levels"))}});
}
BENCHMARK(BM_BakeLargeRemoteSheets)->Apply(Spread);

BENCHMARK_MAIN();
