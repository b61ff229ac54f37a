/*
 * Times a full headless start-up, from engine reset through configuration and loading scene 0 to
 * the frame that reaches GamePlayingState. The setup calls run inside the timed loop, so they
 * count towards the result along with the stepped frames.
 */
#include <benchmark/benchmark.h>

#include "core/bootstrap/bootstrap_scope.h"
#include "core/bootstrap/scope_h.h"
#include "core/states/game_machine.h"
#include "engine/log/log.h"
#include "engine/prefs/memory_preference_store.h"
#include "engine/prefs/player_prefs.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"
#include "game/game_app.h"
#include "platform/sdk/publisher_sdk.h"
#include "temp_data_dir.h"

using namespace tidewind;

// From scene 0 to the first frame in which the level is playable, headless.
static void BM_StartupToFirstPlayableFrame(benchmark::State& state) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    int64_t frames = 0;
    for (auto _ : state) {
        GameApp::ResetEngine();
        bench::UseTempDataDir();
        // A new in-memory store per iteration keeps one start's saved preferences out of the next.
        engine::PlayerPrefs::SetStore(std::make_unique<engine::MemoryPreferenceStore>());
        GameApp::Configure();
        platform::PublisherSdk::Instance().Initialize();
        engine::SceneManager::LoadScene(0);
        auto& loop = engine::FrameLoop::Main();
        // Holds the index of the step that got there, so success on the first step gives 0;
        // reaching the limit leaves 600.
        for (frames = 0; frames < 600; ++frames) {
            loop.Step(1.0f / 60.0f);
            auto* scope = ScopeH::FindScope<BootstrapScope>();
            auto* root = scope ? scope->Container() : nullptr;
            if (root && root->Resolve<GameMachine>()->ActiveStateName() == "GamePlayingState") break;
        }
    }
    state.counters["frames"] = static_cast<double>(frames);
    GameApp::ResetEngine();
}
BENCHMARK(BM_StartupToFirstPlayableFrame)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
