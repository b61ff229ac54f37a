/*
 * Measures building and rendering a canvas of text labels, either with fixed texts or with one
 * digit of each label rewritten per frame. Both benchmarks share one routine, which lays out the
 * canvas once and then repeats the same frame on reused storage. The frame loop is reset but not
 * stepped, so no game update enters the timing. Scene, frame loop and fonts are global state and
 * are reset at the end.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "allocation_counter.h"
#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/render/render_pipeline.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font_library.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

using namespace tidewind::engine;

namespace {

// N labels on one canvas; `changing` rewrites every label each frame (a counter ticking),
// otherwise the texts stay and only the canvas collection runs.
void CanvasOfTexts(benchmark::State& state, bool changing) {
    Log::SetConsoleLevel(LogLevel::Warning);
    FrameLoop::Main().Reset();
    SceneManager::Reset();
    auto* canvas = GameObject::Create<RectTransform>("Canvas");
    auto* crt = static_cast<RectTransform*>(canvas->transform());
    crt->SetPivot({0, 0});
    crt->SetSizeDelta({540, 960});
    canvas->AddComponent<Canvas>();
    const int n = static_cast<int>(state.range(0));
    std::vector<StyledText*> texts;
    for (int i = 0; i < n; ++i) {
        auto* go = GameObject::Create<RectTransform>("Label");
        auto* rt = static_cast<RectTransform*>(go->transform());
        rt->SetParent(crt, false);
        rt->SetSizeDelta({240, 40});
        auto* t = go->AddComponent<StyledText>();
        t->text = "Level " + std::to_string(i + 1) + " of the Paris area";
        t->fontSize = 24;
        texts.push_back(t);
    }
    RenderFrame frame;
    NullRenderBackend backend;
    long allocs = 0;
    int tick = 0;
    auto frameOnce = [&] {
        if (changing) {
            ++tick;
            // Index 6 is the first digit after "Level ", so at tick 3 "Level 12 of" becomes "Level
            // 32 of". The length stays the same, and consecutive ticks write different digits, so
            // from the second frame on each label differs from the frame before.
            for (auto* t : texts) t->text.replace(6, 1, 1, static_cast<char>('0' + tick % 10));
        }
        // Taken after the rewrite, so only building and rendering are counted, while the timer
        // also covers the rewrite.
        long a0 = allocations.load();
        RenderPipeline::Build(frame);
        backend.Render(frame);
        allocs += allocations.load() - a0;
    };
    // Two frames let the reused storage grow before the count is cleared, keeping first-use
    // allocations out of the average.
    frameOnce();
    frameOnce();
    allocs = 0;
    for (auto _ : state) {
        frameOnce();
        benchmark::DoNotOptimize(backend.lastFrame().canvas.data());
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
    SceneManager::Reset();
    FrameLoop::Main().Reset();
    Fonts::Reset();
}

void BM_UnchangedTexts(benchmark::State& state) { CanvasOfTexts(state, false); }
void BM_TextsChangingEveryFrame(benchmark::State& state) { CanvasOfTexts(state, true); }

}  // namespace

BENCHMARK(BM_UnchangedTexts)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextsChangingEveryFrame)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
