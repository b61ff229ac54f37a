#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "allocation_counter.h"
#include "engine/bus/message_bus.h"
#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/render/gl_backend.h"
#include "engine/render/render_pipeline.h"
#include "engine/time/frame_loop.h"
#include "game/game_app.h"
#include "gameplay/blocks/block.h"
#include "gameplay/carriers/carrier.h"
#include "gameplay/carriers/carrier_messages.h"
#include "gameplay/conveyor/conveyor.h"
#include "gameplay/conveyor/conveyor_slot.h"
#include "level_boot.h"

using namespace tidewind;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// Carriers tapped per seeding; the stream stays dense enough to keep every system busy.
constexpr int kTapsPerSeed = 8;
// Frames a tapped run takes to land on the track and settle.
constexpr int kLandFrames = 120;

// The largest level booted and played the game's own way: taps through the scene's bus send
// carriers' top runs onto the track, where they ride as loose bodies.
class RidingLevel {
public:
    bool Boot() {
        _level = bench::BootLevel(bench::LargestLevelIndex(), true);
        if (!_level) return false;
        _bus = _level->Container()->TryResolve<engine::MessageBus>();
        _carriers.clear();
        auto& views = _level->World()->GetPool<CarrierView>();
        for (int i = 0; i < views.Count(); ++i)
            if (auto* c = views.Get(views.EntityAt(i)).Behaviour) _carriers.push_back(c);
        GiveBlocksBodies();
        _next = 0;
        _fixedSteps = 0;
        // counts every fixed step of a frame, the physics step included
        engine::FrameLoop::Main().AddCallback(engine::PlayerLoopTiming::FixedUpdate, 0,
                                              [this] { ++_fixedSteps; });
        return _bus != nullptr;
    }

    // Taps the next carriers that can give blocks now; false when none can.
    bool Tap() {
        int tapped = 0;
        for (size_t tries = 0; tries < _carriers.size() && tapped < kTapsPerSeed; ++tries) {
            auto* c = _carriers[_next++ % _carriers.size()];
            if (c->IsEmpty() || c->IsComplete() || c->IsTransferringOrAddingBlocks()) continue;
            _bus->Publish(CarrierSelectMessage{c});
            ++tapped;
        }
        return tapped > 0;
    }

    bool HasBlocksToGive() const {
        for (auto* c : _carriers)
            if (!c->IsEmpty() && !c->IsComplete()) return true;
        return false;
    }

    // Taps, then lets the run land and settle on the track.
    bool Seed() {
        if (!Tap()) return false;
        for (int i = 0; i < kLandFrames; ++i) engine::FrameLoop::Main().Step(kFrame);
        return Riding() > 0;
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

    int64_t FixedSteps() const { return _fixedSteps; }

private:
    // The shipped block template has no body yet, so a landed block would never ride; until it
    // does, every block gets the body and sphere the loose-block step drives, kinematic and
    // touching nothing until it lands, as a template would hold them.
    void GiveBlocksBodies() {
        auto& blocks = _level->World()->GetPool<BlockView>();
        for (int i = 0; i < blocks.Count(); ++i) {
            auto* block = blocks.Get(blocks.EntityAt(i)).Behaviour;
            if (!block || block->GetComponent<engine::Rigidbody>()) continue;
            auto* body = block->gameObject()->AddComponent<engine::Rigidbody>();
            body->isKinematic = true;
            body->detectCollisions = false;
            block->gameObject()->AddComponent<engine::SphereCollider>()->SetEnabled(false);
        }
    }

    SceneScope* _level = nullptr;
    std::shared_ptr<engine::MessageBus> _bus;
    std::vector<Carrier*> _carriers;
    size_t _next = 0;
    int64_t _fixedSteps = 0;
};

// One whole frame of the largest level while blocks ride the conveyor: every level system and
// the fixed steps with the physics step; with `draw` also the frame built and given to the null
// backend, as a device frame would end.
void BM_LargestLevelRidingFrame(benchmark::State& state) {
    const bool draw = state.range(0) != 0;
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    RidingLevel level;
    if (!level.Boot() || !level.Seed()) {
        state.SkipWithError("the largest level did not load or no block rode the track");
        GameApp::ResetEngine();
        return;
    }
    const int seeded = level.Riding();
    engine::NullRenderBackend backend;
    engine::RenderFrame frame;
    auto& loop = engine::FrameLoop::Main();
    long allocs = 0;
    int64_t riding = 0, steps = 0, reseeds = 0, reboots = 0;
    int landing = 0;
    for (auto _ : state) {
        long before = allocations.load();
        int64_t stepsBefore = level.FixedSteps();
        loop.Step(kFrame);
        if (draw) {
            engine::RenderPipeline::Build(frame);
            backend.Render(frame);
        }
        allocs += allocations.load() - before;
        steps += level.FixedSteps() - stepsBefore;

        state.PauseTiming();
        int now = level.Riding();
        riding += now;
        // carriers keep taking blocks in: tap more before the track runs dry and give the run
        // time to land; start over when the level is over or nothing is left to give
        bool over = !bench::IsPlaying();
        if (landing > 0) {
            --landing;
        } else if (!over && now < seeded / 2) {
            if (level.Tap()) {
                ++reseeds;
                landing = kLandFrames;
            } else {
                over = !level.HasBlocksToGive();
            }
        }
        if (over) {
            if (!level.Boot() || !level.Seed()) {
                state.SkipWithError("the level could not be played again");
                break;
            }
            ++reboots;
            landing = 0;
        }
        state.ResumeTiming();
    }
    const double n = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["level"] = bench::LargestLevelIndex() + 1;
    state.counters["blocks_riding"] = static_cast<double>(riding) / n;
    state.counters["fixed_steps_per_frame"] = static_cast<double>(steps) / n;
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / n;
    if (draw) state.counters["draws"] = static_cast<double>(frame.commands.size());
    state.counters["reseeds"] = static_cast<double>(reseeds);
    state.counters["reboots"] = static_cast<double>(reboots);
    GameApp::ResetEngine();
}
BENCHMARK(BM_LargestLevelRidingFrame)->ArgName("draw")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
