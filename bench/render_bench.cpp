/*
 * Measures what it costs to turn a scene of cubes into a RenderFrame and hand it to the null
 * backend. The scene is set up once, then each iteration steps the frame loop, issues the
 * immediate draws, and builds and renders. The frame, backend and outline block live across
 * iterations, so two untimed frames run first and their allocations are discarded. The scene
 * manager and frame loop are global, so both are reset before and after.
 */
#include <benchmark/benchmark.h>

#include "allocation_counter.h"
#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/graphics.h"
#include "engine/render/render_pipeline.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"

using namespace tidewind::engine;

namespace {

// N cubes (a tenth of them transparent, a fifth with their own colour) and one
// outline-like immediate draw per ten cubes, built into a frame for the null backend.
void BM_NullFrameOfCubes(benchmark::State& state) {
    Log::SetConsoleLevel(LogLevel::Warning);
    FrameLoop::Main().Reset();
    SceneManager::Reset();
    auto cube = Mesh::BuiltIn("Cube");
    auto opaque = std::make_shared<Material>("Opaque", Shader::Find("Standard"));
    auto glass = std::make_shared<Material>("Glass", Shader::Find("Unlit/Transparent"));
    auto fill = std::make_shared<Material>("Fill", Shader::Find("Custom/Outline Fill"));
    auto* camGo = GameObject::Create("Camera");
    camGo->transform()->SetPosition({0, 20, -20});
    camGo->transform()->SetEulerAngles({45, 0, 0});
    camGo->AddComponent<Camera>();
    MaterialPropertyBlock block;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        auto* go = GameObject::Create("Block");
        // Rows of 32 along x, stacked along z: cube 33 lands at x = 1, z = 1.
        go->transform()->SetPosition({static_cast<float>(i % 32), 0, static_cast<float>(i / 32)});
        go->AddComponent<MeshFilter>()->sharedMesh = cube;
        auto* r = go->AddComponent<MeshRenderer>();
        r->SetSharedMaterial(i % 10 == 0 ? glass : opaque);
        // Each glass cube also meets this test, so with 100 cubes 20 get a block, 10 of them glass
        // and 10 opaque.
        if (i % 5 == 0) {
            block.SetColor(ShaderIds::Color(), {1, 0, 0, 1});
            r->SetPropertyBlock(block);
        }
    }
    long buildAllocs = 0;
    RenderFrame frame;
    NullRenderBackend backend;
    MaterialPropertyBlock outline;
    // The frame loop's step is not timed: only building and drawing are.
    auto frameOnce = [&](bool timed) {
        // Timing may be paused only inside the benchmark loop, which is why the warm-up calls pass
        // false.
        if (timed) state.PauseTiming();
        FrameLoop::Main().Step(1.0f / 60);
        if (timed) state.ResumeTiming();
        for (int i = 0; i < n; i += 10) {
            outline.Clear();
            outline.SetColor(ShaderIds::OutlineColor(), Color::black());
            Graphics::DrawMesh(*cube, Matrix4x4::Translate({static_cast<float>(i % 32), 0, 0}), *fill, 0,
                               nullptr, 0, &outline);
        }
        // Counting starts after the immediate draws, so their allocations are left out although
        // their time is measured.
        long a0 = allocations.load();
        RenderPipeline::Build(frame);
        backend.Render(frame);
        buildAllocs += allocations.load() - a0;
    };
    frameOnce(false);  // warms the reused storage
    frameOnce(false);
    buildAllocs = 0;
    for (auto _ : state) {
        frameOnce(true);
        benchmark::DoNotOptimize(backend.lastFrame().commands.data());
    }
    state.counters["render_allocs_per_frame"] =
        static_cast<double>(buildAllocs) / static_cast<double>(state.iterations());
    state.counters["draws"] = static_cast<double>(backend.lastFrame().commands.size());
    SceneManager::Reset();
    FrameLoop::Main().Reset();
}

}  // namespace

BENCHMARK(BM_NullFrameOfCubes)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
