#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "allocation_counter.h"
#include "engine/bus/message_bus.h"
#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/physics/step_timing.h"
#include "engine/prefs/sqlite_preference_store.h"
#include "engine/render/gl_backend.h"
#include "engine/render/render_pipeline.h"
#include "engine/time/frame_loop.h"
#include "game/game_app.h"
#include "gameplay/blocks/block.h"
#include "gameplay/carriers/carrier.h"
#include "gameplay/carriers/carrier_messages.h"
#include "gameplay/conveyor/conveyor.h"
#include "gameplay/conveyor/conveyor_slot.h"
#include "gameplay/physics/block_physics_systems.h"
#include "level_boot.h"

using namespace tidewind;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// Carriers tapped to fill the track: about a hundred blocks.
constexpr int kTapsPerSeed = 8;
// The longest a tapped run takes to land, and the frames the track must hold still to count as settled.
constexpr int kMaxLandFrames = 600;
constexpr int kSettledFrames = 60;

double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The largest level booted and played the game's own way: taps through the scene's bus send
// carriers' top runs onto the track, where they ride as loose bodies.
class RidingLevel {
public:
    bool Boot() {
        _level = bench::BootLevel(bench::LargestLevelIndex(), true, 900, true);
        if (!_level) return false;
        _bus = _level->Container()->TryResolve<engine::MessageBus>();
        _carriers.clear();
        auto& views = _level->World()->GetPool<CarrierView>();
        for (int i = 0; i < views.Count(); ++i)
            if (auto* c = views.Get(views.EntityAt(i)).Behaviour) _carriers.push_back(c);
        return _bus != nullptr;
    }

    // Taps the carriers that can give blocks now, up to `count`; how many were tapped.
    int Tap(int count) {
        int tapped = 0;
        for (auto* c : _carriers) {
            if (tapped >= count) break;
            if (c->IsEmpty() || c->IsComplete() || c->IsTransferringOrAddingBlocks()) continue;
            _bus->Publish(CarrierSelectMessage{c});
            ++tapped;
        }
        return tapped;
    }

    // Taps, stops the carriers' intake and lets the runs land: the blocks then ride for ever,
    // past the intake boxes, which still report every overlap, so each frame does the same
    // work whatever the iteration count.
    bool SeedSteadyRiding() {
        auto& loop = engine::FrameLoop::Main();
        // Taps count only once the board is framed and the curtain has opened: tap until one is taken.
        for (int i = 0; i < kMaxLandFrames && !AnySending(); ++i) {
            if (Tap(kTapsPerSeed) == 0) return false;
            loop.Step(kFrame);
        }
        if (!AnySending()) return false;
        for (auto* trigger : engine::FindObjectsOfType<BlockTrigger>()) trigger->SetEnabled(false);
        int riding = 0;
        for (int i = 0, still = 0; i < kMaxLandFrames && still < kSettledFrames; ++i) {
            loop.Step(kFrame);
            const int now = Riding();
            still = now == riding && now > 0 ? still + 1 : 0;
            riding = now;
        }
        return riding > 0;
    }

    bool AnySending() const {
        for (auto* c : _carriers)
            if (c->IsTransferringOrAddingBlocks()) return true;
        return false;
    }

    // Loose blocks on the track: landed from a slot and not yet taken in by a carrier.
    int Riding() const {
        auto* world = _level->World();
        auto& active = world->GetPool<BlockPhysicsActive>();
        auto& blocks = world->GetPool<BlockView>();
        int n = 0;
        for (int i = 0; i < active.Count(); ++i) {
            int e = active.EntityAt(i);
            auto* block = blocks.Has(e) ? blocks.Get(e).Behaviour : nullptr;
            auto* body = block ? block->GetComponent<engine::Rigidbody>() : nullptr;
            if (body && !body->isKinematic && dynamic_cast<ConveyorSlot*>(block->Container())) ++n;
        }
        return n;
    }

private:
    SceneScope* _level = nullptr;
    std::shared_ptr<engine::MessageBus> _bus;
    std::vector<Carrier*> _carriers;
};

// Steps whole frames and reports what one costs; with `draw` the frame is also built and given to
// the null backend, as a device frame would end.
void RunFrames(benchmark::State& state, RidingLevel& level, bool draw) {
    engine::NullRenderBackend backend;
    engine::RenderFrame frame;
    auto& loop = engine::FrameLoop::Main();
    // a first frame sizes every reused list
    loop.Step(kFrame);
    if (draw) engine::RenderPipeline::Build(frame), backend.Render(frame);
    // BENCH_TRACE_ALLOCS=1 prints where one frame allocates
    if (std::getenv("BENCH_TRACE_ALLOCS")) {
        traceAllocations = true;
        loop.Step(kFrame);
        if (draw) engine::RenderPipeline::Build(frame), backend.Render(frame);
        traceAllocations = false;
    }
    engine::Physics::ResetStepTimes();
    engine::Physics::SetStepTiming(true);
    long allocs = 0;
    uint64_t selects = 0;
    int64_t riding = 0;
    double frameSeconds = 0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        const long before = allocations.load();
        const uint64_t selectsBefore = engine::SqlitePreferenceStore::SelectsStepped();
        loop.Step(kFrame);
        if (draw) {
            engine::RenderPipeline::Build(frame);
            backend.Render(frame);
        }
        allocs += allocations.load() - before;
        selects += engine::SqlitePreferenceStore::SelectsStepped() - selectsBefore;
        frameSeconds += ThreadSeconds() - start;
        state.PauseTiming();
        riding += level.Riding();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    const auto times = engine::Physics::GetStepTimes();
    engine::Physics::SetStepTiming(false);
    frameSeconds /= n;
    state.counters["level"] = bench::LargestLevelIndex() + 1;
    state.counters["blocks_riding"] = static_cast<double>(riding) / n;
    state.counters["fixed_steps_per_frame"] = static_cast<double>(times.steps) / n;
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / n;
    state.counters["store_selects_per_frame"] = static_cast<double>(selects) / n;
    // Bullet's own step, and everything else of the frame around it
    state.counters["bullet_us_per_frame"] = times.simulationSeconds / n * 1e6;
    state.counters["bullet_share"] = frameSeconds > 0 ? times.simulationSeconds / n / frameSeconds : 0;
    state.counters["around_bullet_share"] =
        frameSeconds > 0 ? 1 - times.simulationSeconds / n / frameSeconds : 0;
    state.counters["frame_cpu_us"] = frameSeconds * 1e6;
    if (draw) state.counters["draws"] = static_cast<double>(frame.commands.size());
}

// One whole frame of the largest level while about a hundred blocks ride the conveyor: every
// level system and the fixed steps with the physics step.
void BM_LargestLevelRidingFrame(benchmark::State& state) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    RidingLevel level;
    if (!level.Boot() || !level.SeedSteadyRiding()) {
        state.SkipWithError("the largest level did not load or no block rode the track");
    } else {
        RunFrames(state, level, state.range(0) != 0);
    }
    GameApp::ResetEngine();
}
BENCHMARK(BM_LargestLevelRidingFrame)->ArgName("draw")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One whole frame of the largest level being played with nothing moving: no tap, no block on the
// track.
void BM_LargestLevelIdleFrame(benchmark::State& state) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    RidingLevel level;
    if (!level.Boot()) {
        state.SkipWithError("the largest level did not load");
    } else {
        for (int i = 0; i < kSettledFrames; ++i) engine::FrameLoop::Main().Step(kFrame);
        RunFrames(state, level, state.range(0) != 0);
    }
    GameApp::ResetEngine();
}
BENCHMARK(BM_LargestLevelIdleFrame)->ArgName("draw")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
