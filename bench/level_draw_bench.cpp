/*
 * Times building and drawing one frame of the largest level while every other conveyor slot is
 * loaded with blocks. BootLargestLevel prepares that scene and records the level and block count
 * in two globals, which MeasureFrames later copies into the counters, so booting has to come
 * first. MeasureFrames steps the game with the clock paused and times only the pipeline build and
 * the draw callback each benchmark passes in. A benchmark that gets as far as measuring resets the
 * engine afterwards, so the next one boots afresh.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "engine/log/log.h"
#include "engine/render/gl_backend.h"
#include "engine/render/render_pipeline.h"
#include "engine/render/window.h"
#include "engine/time/frame_loop.h"
#include "game/game_app.h"
#include "gameplay/carriers/carrier.h"
#include "gameplay/conveyor/conveyor.h"
#include "gameplay/conveyor/conveyor_slot.h"
#include "gameplay/conveyor/conveyor_systems.h"
#include "gameplay/level/scene_scope.h"
#include "level_boot.h"
#include "services/outline/outline_module.h"

using namespace tidewind;

namespace {

// Written by each boot and read when the counters are filled. The level is a zero-based index here
// and is reported one higher.
int g_level = 0, g_blocksOnSlots = 0;

// Boots the game into the largest level and fills every other conveyor slot with blocks
// taken from the carriers' tops, as a transfer would leave them. Null when it does not get there.
SceneScope* BootLargestLevel() {
    g_level = bench::LargestLevelIndex();
    g_blocksOnSlots = 0;
    auto* level = bench::BootLevel(g_level, false);
    if (!level) return nullptr;
    auto& loop = engine::FrameLoop::Main();
    auto* slots = level->Container()->TryResolve<ConveyorSlotCreateSystem>().get();
    auto* world = level->World();
    auto& views = world->GetPool<CarrierView>();
    std::vector<Carrier*> carriers;
    for (int i = 0; i < views.Count(); ++i) carriers.push_back(views.Get(views.EntityAt(i)).Behaviour);
    auto conveyor = level->Container()->TryResolve<Conveyor>();
    // At least one block goes on a slot, even without a conveyor or with a configured count of
    // zero.
    int perSlot = conveyor ? std::max(1, conveyor->Numbers.SlotElementCount) : 1;
    size_t next = 0;
    // Slots 0, 2, 4 and so on are filled, and the ones between get nothing from this loop.
    for (size_t s = 0; s < slots->Slots().size(); s += 2) {
        auto* slot = slots->Slots()[s]->gameObject()->GetComponent<ConveyorSlot>();
        for (int k = 0; slot && k < perSlot && !carriers.empty(); ++k) {
            // Skips emptied carriers. The limit on tries ends the search after one full round,
            // which would otherwise never stop once all carriers are empty.
            for (size_t tries = 0; tries < carriers.size() && carriers[next % carriers.size()]->IsEmpty();
                 ++tries)
                ++next;
            // The index runs on across slots, so blocks are drawn from the carriers in turn: with
            // three carriers, a next of 4 picks carrier 1, and the following block starts looking
            // at carrier 2.
            auto* carrier = carriers[next++ % carriers.size()];
            if (carrier->IsEmpty()) break;
            // The add is started but not awaited; the ten frames stepped below give it time to
            // progress before anything is measured.
            slot->AddBlock(carrier->GetBlocks().back(), 0, false).Forget();
            ++g_blocksOnSlots;
        }
    }
    for (int i = 0; i < 10; ++i) loop.Step(1.0f / 60.0f);
    return level;
}

template <class Draw>
void MeasureFrames(benchmark::State& state, Draw draw) {
    auto& loop = engine::FrameLoop::Main();
    // Kept outside the loop, so one frame object is refilled by each build and still holds the
    // last one when the draw count is read.
    engine::RenderFrame frame;
    for (auto _ : state) {
        // The game step moves the scene on but is kept off the clock, so its cost does not hide
        // that of rendering.
        state.PauseTiming();
        loop.Step(1.0f / 60.0f);
        state.ResumeTiming();
        engine::RenderPipeline::Build(frame);
        draw(frame);
    }
    state.counters["draws"] = static_cast<double>(frame.commands.size());
    state.counters["level"] = g_level + 1;
    state.counters["blocks_on_slots"] = g_blocksOnSlots;
}

// Build plus the null backend, with no window created, so this one also runs where there is no
// display.
void BM_LargestLevelFrameNull(benchmark::State& state) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    if (!BootLargestLevel()) {
        state.SkipWithError("the largest level did not load");
        return;
    }
    engine::NullRenderBackend backend;
    MeasureFrames(state, [&](const engine::RenderFrame& f) { backend.Render(f); });
    GameApp::ResetEngine();
}

// Build and GL draw, finished on the GPU; skipped without a display.
void BM_LargestLevelFrameGL(benchmark::State& state) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    if (!engine::Window::DisplayAvailable()) {
        state.SkipWithError("no display");
        return;
    }
    engine::Window window;
    // The window comes first: if it cannot be created, the short circuit skips booting the level.
    if (!window.Create(540, 960) || !BootLargestLevel()) {
        state.SkipWithError("no window or the largest level did not load");
        return;
    }
    // The callback runs with the clock on, so the wait caused by the pixel read counts towards the
    // frame; the colour itself is unused.
    MeasureFrames(state, [&](const engine::RenderFrame& f) {
        window.Draw(f);
        engine::Color c;
        window.ReadPixel(0, 0, c);  // waits for the frame to finish
    });
    GameApp::ResetEngine();
}

// The GL frame with the next-transfer outlines drawn (1) or switched off (0).
void BM_LargestLevelFrameOutlinesGL(benchmark::State& state) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    if (!engine::Window::DisplayAvailable()) {
        state.SkipWithError("no display");
        return;
    }
    engine::Window window;
    SceneScope* level = window.Create(540, 960) ? BootLargestLevel() : nullptr;
    // A failed window, a failed boot and an unresolved module all end as null here, so one check
    // covers the three.
    auto outlines = level ? level->Container()->TryResolve<OutlineModule>() : nullptr;
    if (!outlines) {
        state.SkipWithError("no window, no outline module or the largest level did not load");
        return;
    }
    // Switched after the boot and before the first measured frame, so all frames of a run share
    // one setting.
    if (state.range(0) == 0) outlines->DeactivateRender();
    MeasureFrames(state, [&](const engine::RenderFrame& f) {
        window.Draw(f);
        engine::Color c;
        window.ReadPixel(0, 0, c);
    });
    state.counters["outlines"] = state.range(0) ? static_cast<double>(outlines->Entities().size()) : 0;
    outlines->ActivateRender();
    GameApp::ResetEngine();
}

}  // namespace

BENCHMARK(BM_LargestLevelFrameOutlinesGL)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LargestLevelFrameNull)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LargestLevelFrameGL)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
