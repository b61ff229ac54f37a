#include <benchmark/benchmark.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/bootstrap/bootstrap_scope.h"
#include "core/bootstrap/scope_h.h"
#include "core/prefs/prefs.h"
#include "core/states/game_machine.h"
#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/prefs/memory_preference_store.h"
#include "engine/prefs/player_prefs.h"
#include "engine/render/gl_backend.h"
#include "engine/render/render_pipeline.h"
#include "engine/render/window.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"
#include "game/game_app.h"
#include "gameplay/carriers/carrier.h"
#include "gameplay/conveyor/conveyor.h"
#include "gameplay/conveyor/conveyor_slot.h"
#include "gameplay/conveyor/conveyor_systems.h"
#include "gameplay/level/scene_scope.h"
#include "platform/sdk/publisher_sdk.h"

using namespace tidewind;

namespace {

// The shipped level with the most blocks (colour entries over its carriers), then the most slots.
int LargestLevelIndex() {
    auto levels = engine::Resources::LoadJson("Sheets/Local/Levels");
    auto carriers = engine::Resources::LoadJson("Sheets/Local/Carriers");
    if (!levels || !carriers || !levels->is_array()) return 0;
    std::map<int, int> entries;
    for (auto& row : *carriers) {
        int n = 0;
        auto colors = row.value("Colors", nlohmann::json::object());
        for (auto& list : colors) n += static_cast<int>(list.size());
        entries[row.value("Id", 0)] = n;
    }
    int best = 0;
    std::pair<int, int> bestSize{-1, -1};
    for (int i = 0; i < static_cast<int>(levels->size()); ++i) {
        auto& row = (*levels)[i];
        std::pair<int, int> size{entries[row.value("Carriers", 0)], row.value("SlotCount", 0)};
        if (size > bestSize) bestSize = size, best = i;
    }
    return best;
}

int g_level = 0, g_blocksOnSlots = 0;

// Boots the game into the largest level and fills every other conveyor slot with blocks
// taken from the carriers' tops, as a transfer would leave them. Null when it does not get there.
SceneScope* BootLargestLevel() {
    GameApp::ResetEngine();
    engine::PlayerPrefs::SetStore(std::make_unique<engine::MemoryPreferenceStore>());
    GameApp::Configure();
    g_level = LargestLevelIndex();
    g_blocksOnSlots = 0;
    Prefs::Level.WriteStore(g_level);
    platform::PublisherSdk::Instance().Initialize();
    engine::SceneManager::LoadScene(0);
    auto& loop = engine::FrameLoop::Main();
    SceneScope* level = nullptr;
    ConveyorSlotCreateSystem* slots = nullptr;
    for (int frame = 0; frame < 900 && !(slots && !slots->Slots().empty()); ++frame) {
        loop.Step(1.0f / 60.0f);
        auto* root = ScopeH::FindScope<BootstrapScope>();
        auto machine = root && root->Container() ? root->Container()->TryResolve<GameMachine>() : nullptr;
        // past level 2 the game starts on the main menu
        if (machine && machine->IsInState(std::string("GameMainMenuState")))
            machine->RequestStateChange(std::string("GameStartState"));
        level = engine::FindObjectOfType<SceneScope>(false);
        if (level && level->Container() && level->World())
            slots = level->Container()->TryResolve<ConveyorSlotCreateSystem>().get();
    }
    if (!slots || slots->Slots().empty()) return nullptr;
    auto* world = level->World();
    auto& views = world->GetPool<CarrierView>();
    std::vector<Carrier*> carriers;
    for (int i = 0; i < views.Count(); ++i) carriers.push_back(views.Get(views.EntityAt(i)).Behaviour);
    auto conveyor = level->Container()->TryResolve<Conveyor>();
    int perSlot = conveyor ? std::max(1, conveyor->Numbers.SlotElementCount) : 1;
    size_t next = 0;
    for (size_t s = 0; s < slots->Slots().size(); s += 2) {
        auto* slot = slots->Slots()[s]->gameObject()->GetComponent<ConveyorSlot>();
        for (int k = 0; slot && k < perSlot && !carriers.empty(); ++k) {
            for (size_t tries = 0; tries < carriers.size() && carriers[next % carriers.size()]->IsEmpty();
                 ++tries)
                ++next;
            auto* carrier = carriers[next++ % carriers.size()];
            if (carrier->IsEmpty()) break;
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
    engine::RenderFrame frame;
    for (auto _ : state) {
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
    if (!window.Create(540, 960) || !BootLargestLevel()) {
        state.SkipWithError("no window or the largest level did not load");
        return;
    }
    MeasureFrames(state, [&](const engine::RenderFrame& f) {
        window.Draw(f);
        engine::Color c;
        window.ReadPixel(0, 0, c);  // waits for the frame to finish
    });
    GameApp::ResetEngine();
}

}  // namespace

BENCHMARK(BM_LargestLevelFrameNull)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LargestLevelFrameGL)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
