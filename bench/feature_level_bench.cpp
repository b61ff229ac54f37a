// A frame of the shipped level with the most special features while its blocks ride the track,
// beside the plain largest level measured the same way, so the features' share shows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/bus/message_bus.h"
#include "engine/log/log.h"
#include "engine/resources/resources.h"
#include "engine/time/frame_loop.h"
#include "game/game_app.h"
#include "gameplay/carriers/carrier.h"
#include "gameplay/carriers/carrier_messages.h"
#include "level_boot.h"

using namespace tidewind;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kLandFrames = 120;

// The shipped level whose carrier row names the most features: feature lines and feature cells.
int FeatureHeaviestLevelIndex() {
    auto levels = engine::Resources::LoadJson("Sheets/Local/Levels");
    auto carriers = engine::Resources::LoadJson("Sheets/Local/Carriers");
    if (!levels || !carriers || !levels->is_array()) return 0;
    std::map<int, int> features;
    for (auto& row : *carriers) {
        int n = 0;
        auto lines = row.value("Features", std::string("-"));
        if (!lines.empty() && lines[0] != '-')
            n += 1 + static_cast<int>(std::count(lines.begin(), lines.end(), '\n'));
        for (auto& list : row.value("Colors", nlohmann::json::object()))
            for (auto& cell : list)
                if (cell.is_string() && cell.get<std::string>().find('_') != std::string::npos) ++n;
        features[row.value("Id", 0)] = n;
    }
    int best = 0, most = -1;
    for (int i = 0; i < static_cast<int>(levels->size()); ++i)
        if (int n = features[(*levels)[i].value("Carriers", 0)]; n > most) most = n, best = i;
    return best;
}

// Plays `level` with taps through the scene's bus on carriers that take taps now, one frame per
// iteration, tapping again whenever nothing is leaving and starting over when the level ends.
void RidingFrame(benchmark::State& state, int level) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    auto boot = [&]() -> std::shared_ptr<engine::MessageBus> {
        auto* scope = bench::BootLevel(level, true);
        return scope ? scope->Container()->TryResolve<engine::MessageBus>() : nullptr;
    };
    auto bus = boot();
    if (!bus) {
        state.SkipWithError("the level did not load");
        GameApp::ResetEngine();
        return;
    }
    auto carriers = [] {
        std::vector<Carrier*> list;
        auto* scope = engine::FindObjectOfType<SceneScope>(false);
        if (!scope || !scope->World()) return list;
        auto& views = scope->World()->GetPool<CarrierView>();
        for (int i = 0; i < views.Count(); ++i)
            if (auto* c = views.Get(views.EntityAt(i)).Behaviour) list.push_back(c);
        return list;
    };
    auto& loop = engine::FrameLoop::Main();
    int landing = 0;
    size_t next = 0;
    int64_t taps = 0, reboots = 0;
    for (auto _ : state) {
        loop.Step(kFrame);
        state.PauseTiming();
        if (landing > 0) {
            --landing;
        } else if (bench::IsPlaying()) {
            auto list = carriers();
            for (size_t tries = 0; tries < list.size(); ++tries) {
                auto* c = list[next++ % list.size()];
                if (c->IsEmpty() || c->IsComplete() || !c->CanInteract() || c->IsTransferringOrAddingBlocks())
                    continue;
                bus->Publish(CarrierSelectMessage{c});
                ++taps;
                break;
            }
            landing = kLandFrames;
        } else {
            bus = boot();
            ++reboots;
            if (!bus) {
                state.SkipWithError("the level could not be played again");
                break;
            }
        }
        state.ResumeTiming();
    }
    state.counters["level"] = level + 1;
    state.counters["taps"] = static_cast<double>(taps);
    state.counters["reboots"] = static_cast<double>(reboots);
    GameApp::ResetEngine();
}

void BM_FeatureLevelRidingFrame(benchmark::State& state) {
    RidingFrame(state, FeatureHeaviestLevelIndex());
}
void BM_PlainLargestLevelRidingFrame(benchmark::State& state) {
    RidingFrame(state, bench::LargestLevelIndex());
}
BENCHMARK(BM_FeatureLevelRidingFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLargestLevelRidingFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
