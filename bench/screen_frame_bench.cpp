#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "allocation_counter.h"
#include "core/bootstrap/bootstrap_scope.h"
#include "core/bootstrap/scope_h.h"
#include "core/prefs/prefs.h"
#include "core/prefs/time_provider.h"
#include "core/states/game_machine.h"
#include "data/sheet_test_support.h"
#include "engine/log/log.h"
#include "engine/prefs/player_prefs.h"
#include "engine/prefs/sqlite_preference_store.h"
#include "engine/render/gl_backend.h"
#include "engine/render/render_pipeline.h"
#include "engine/render/window.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"
#include "game/game_app.h"
#include "level_boot.h"
#include "liveops/scheduler/live_ops_module.h"
#include "platform/sdk/publisher_sdk.h"
#include "screens/home/home_navigation_monitor.h"
#include "screens/liveops/live_ops_monitor.h"
#include "screens/outcome/win_monitor.h"
#include "screens/overlays/transition_monitor.h"
#include "screens/rewards/fulfill_reward_monitor.h"
#include "screens/rewards/reward_claim_monitor.h"
#include "screens/shop/shop_monitor.h"
#include "temp_data_dir.h"
#include "ui/monitors/monitors.h"
#include "ui/widgets/ui_elements.h"

using namespace tidewind;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

engine::LifetimeScope* Root() {
    auto* scope = ScopeH::FindScope<BootstrapScope>();
    return scope ? scope->Container() : nullptr;
}

Monitors* Registry() {
    auto* root = Root();
    return root ? root->TryResolve<Monitors>().get() : nullptr;
}

// The home page up, curtain open, no popup over it.
bool HomeReady() {
    auto* root = Root();
    auto* monitors = Registry();
    if (!root || !monitors || root->Resolve<GameMachine>()->ActiveStateName() != "GameMainMenuState")
        return false;
    auto* nav = monitors->TryGet<HomeNavigationMonitor>();
    auto* curtain = monitors->TryGet<TransitionMonitor>();
    auto* reveal = monitors->TryGet<FulfillRewardMonitor>();
    return nav && nav->gameObject()->activeSelf() && nav->Layout() && nav->Layout()->IsInputActive() &&
           !(curtain && curtain->gameObject()->activeSelf()) && !monitors->IsActive<LiveOpsMonitor>() &&
           !(reveal && reveal->gameObject()->activeSelf());
}

// Claims the daily gift or a reward popup that opens over the home, and closes an event's screen
// that opens by itself, as a player would.
void ClaimPopup() {
    auto* monitors = Registry();
    if (!monitors) return;
    static int hostFrames = 0;
    hostFrames = monitors->IsActive<LiveOpsMonitor>() ? hostFrames + 1 : 0;
    if (hostFrames > 40)  // past the host's close guard
        if (auto* host = monitors->TryGet<LiveOpsMonitor>()) host->OnCloseClicked();
    MonitorBase* popup = nullptr;
    if (monitors->IsActive<RewardClaimMonitor>())
        popup = monitors->TryGet<RewardClaimMonitor>();
    else if (monitors->IsActive<FulfillRewardMonitor>())
        popup = monitors->TryGet<FulfillRewardMonitor>();
    auto* button = popup ? popup->GetButton(ButtonRole::Claim) : nullptr;
    if (button && button->gameObject()->activeInHierarchy() && button->IsInteractable())
        button->onClick.Invoke();
}

// The whole game booted headless into its home past the level that opens the events, at a fixed
// instant inside the events' windows, with the streak tower switched on. `step` runs one frame
// (a window's run also draws it).
bool BootHome(platform::PublisherSdk::RemoteItems items = {}, const std::function<void()>& step = {}) {
    GameApp::ResetEngine();
    bench::UseFreshDatabase();
    Prefs::Level.Set(19);
    auto at = engine::DateTimeOffset(2026, 12, 30, 9, 0, 0, engine::TimeSpan());
    TimeProvider::Offset.Set(at - engine::DateTimeOffset::UtcNow());
    GameApp::Configure();
    items.push_back({"StreakTowerConfig", R"({"Active": true})"});
    platform::PublisherSdk::Instance().SetRemoteItems(items);
    platform::PublisherSdk::Instance().Initialize();
    engine::SceneManager::LoadScene(0);
    auto& loop = engine::FrameLoop::Main();
    for (int i = 0; i < 1500 && !HomeReady(); ++i) {
        ClaimPopup();
        if (step)
            step();
        else
            loop.Step(kFrame);
    }
    return HomeReady();
}

// Steps whole frames, each built and given to the null backend, and reports what one costs.
void RunFrames(benchmark::State& state) {
    auto& loop = engine::FrameLoop::Main();
    engine::NullRenderBackend backend;
    engine::RenderFrame frame;
    // settles whatever opened and sizes every reused list
    for (int i = 0; i < 120; ++i) {
        loop.Step(kFrame);
        engine::RenderPipeline::Build(frame);
        backend.Render(frame);
    }
    // BENCH_TRACE_ALLOCS=1 prints where one frame allocates
    if (std::getenv("BENCH_TRACE_ALLOCS")) {
        traceAllocations = true;
        loop.Step(kFrame);
        engine::RenderPipeline::Build(frame);
        backend.Render(frame);
        traceAllocations = false;
    }
    long allocs = 0;
    uint64_t selects = 0;
    double seconds = 0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        const long before = allocations.load();
        const uint64_t selectsBefore = engine::SqlitePreferenceStore::SelectsStepped();
        loop.Step(kFrame);
        engine::RenderPipeline::Build(frame);
        backend.Render(frame);
        allocs += allocations.load() - before;
        selects += engine::SqlitePreferenceStore::SelectsStepped() - selectsBefore;
        seconds += ThreadSeconds() - start;
    }
    const double n = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / n;
    // reads that went to the preference file
    state.counters["store_selects_per_frame"] = static_cast<double>(selects) / n;
    state.counters["frame_cpu_us"] = seconds / n * 1e6;
    state.counters["canvas_items"] = static_cast<double>(frame.canvas.size());
}

// The home page standing still.
void BM_HomeFrame(benchmark::State& state) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    if (!BootHome())
        state.SkipWithError("the home page did not come up");
    else
        RunFrames(state);
    GameApp::ResetEngine();
}
BENCHMARK(BM_HomeFrame)->Unit(benchmark::kMicrosecond);

// The shop open as a popup over the home page.
void BM_ShopPopupFrame(benchmark::State& state) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    auto* shop = BootHome() ? Registry()->TryGet<ShopMonitor>() : nullptr;
    if (!shop) {
        state.SkipWithError("the home page or its shop did not come up");
    } else {
        shop->ShowPopup("bench");
        RunFrames(state);
    }
    GameApp::ResetEngine();
}
BENCHMARK(BM_ShopPopupFrame)->Unit(benchmark::kMicrosecond);

// The win screen over a won level, its rewards shown, waiting for Continue.
void BM_WinScreenFrame(benchmark::State& state) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    // past the first two levels, whose wins go straight on to the next level
    constexpr int kLevel = 3;
    auto* win = bench::BootLevel(kLevel, true, 900, true) ? Registry()->TryGet<WinMonitor>() : nullptr;
    auto* variant = win ? win->GetComponent<WinStandartVariant>() : nullptr;
    if (!variant) {
        state.SkipWithError("the level or its win screen did not come up");
    } else {
        Root()->Resolve<GameMachine>()->RequestStateChange(std::string("GameWinState"));
        for (int i = 0; i < 900 && !variant->IsRevealed(); ++i) engine::FrameLoop::Main().Step(kFrame);
        if (!variant->IsRevealed())
            state.SkipWithError("the win screen did not show its rewards");
        else
            RunFrames(state);
    }
    GameApp::ResetEngine();
}
BENCHMARK(BM_WinScreenFrame)->Unit(benchmark::kMicrosecond);

// A tower of `stages` stages, as a remote sheet replaces the shipped one.
std::string TowerSheet(int stages) {
    std::string rows = "[";
    for (int id = 1; id <= stages; ++id) {
        if (id > 1) rows += ",";
        rows += "{\"Id\": " + std::to_string(id) +
                ", \"MilestoneCount\": " + std::to_string(id < stages ? 3 : 0) +
                ", \"Rewards\": \"Gold:" + std::to_string(10 * id) + "\"}";
    }
    return rows + "]";
}

// The streak tower's screen open over the home page, `stages` stages tall: what is masked away
// should cost nothing, so the frame stays flat in the tower's length.
void BM_StreakTowerFrame(benchmark::State& state) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    const int stages = static_cast<int>(state.range(0));
    if (!BootHome({{"StreakTowerSheet", test::WrapRemote(TowerSheet(stages))}})) {
        state.SkipWithError("the home page did not come up");
    } else {
        auto task =
            Root()->Resolve<LiveOpsModule>()->Show(LiveOps::StreakTower, LiveOpsImpressionTrigger::Manual);
        for (int i = 0; i < 120 && !task.IsCompleted(); ++i) engine::FrameLoop::Main().Step(kFrame);
        auto sheets = Root()->Resolve<SheetContainer>();
        if (!task.IsCompleted() || !task.Result()) {
            state.SkipWithError("the streak tower did not open");
        } else {
            RunFrames(state);
            state.counters["stages"] = sheets && sheets->StreakTower ? sheets->StreakTower->Count() : 0;
        }
    }
    GameApp::ResetEngine();
}
BENCHMARK(BM_StreakTowerFrame)->ArgName("stages")->Arg(5)->Arg(200)->Unit(benchmark::kMicrosecond);

// A screen drawn in a window: what the canvas costs the driver a frame, in draw calls and vertex
// uploads (it was one of each per image and per text). `open` puts the screen up over the home
// page. Skipped without a display.
void DrawnFrames(benchmark::State& state, const std::function<bool()>& open) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    if (!engine::Window::DisplayAvailable()) {
        state.SkipWithError("no display");
        return;
    }
    engine::Window window;
    if (!window.Create(540, 960) || !BootHome() || !open()) {
        state.SkipWithError("no window or the screen did not come up");
        GameApp::ResetEngine();
        return;
    }
    auto& loop = engine::FrameLoop::Main();
    engine::RenderFrame frame;
    auto drawOnce = [&] {
        loop.Step(kFrame);
        engine::RenderPipeline::Build(frame);
        window.Draw(frame);
        engine::Color c;
        window.ReadPixel(0, 0, c);  // waits for the frame to finish
    };
    for (int i = 0; i < 60; ++i) drawOnce();
    long draws = 0, uploads = 0;
    for (auto _ : state) {
        drawOnce();
        const auto counts = window.backend()->LastUiDrawCounts();
        draws += counts.drawCalls;
        uploads += counts.bufferUploads;
    }
    const double n = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["ui_draw_calls"] = static_cast<double>(draws) / n;
    state.counters["ui_buffer_uploads"] = static_cast<double>(uploads) / n;
    state.counters["canvas_items"] = static_cast<double>(frame.canvas.size());
    GameApp::ResetEngine();
}

void BM_HomeFrameGL(benchmark::State& state) {
    DrawnFrames(state, [] { return true; });
}
BENCHMARK(BM_HomeFrameGL)->Unit(benchmark::kMicrosecond);

void BM_ShopPopupFrameGL(benchmark::State& state) {
    DrawnFrames(state, [] {
        auto* shop = Registry()->TryGet<ShopMonitor>();
        if (shop) shop->ShowPopup("bench");
        return shop != nullptr;
    });
}
BENCHMARK(BM_ShopPopupFrameGL)->Unit(benchmark::kMicrosecond);

// The first entry into the home page in a window, from start-up until the page has stood for a
// second, every frame stepped, built and drawn: its longest frames, and what decoding sprite
// pictures cost the game thread. Skipped without a display.
void BM_FirstHomeEntryGL(benchmark::State& state) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    if (!engine::Window::DisplayAvailable()) {
        state.SkipWithError("no display");
        return;
    }
    using Clock = std::chrono::steady_clock;
    double longestStepCpu = 0, longestDrawCpu = 0;
    double longest = 0, longestHome = 0, longestHomeCpu = 0, homeFrames = 0, decodes = 0, decodeSeconds = 0;
    for (auto _ : state) {
        engine::Window window;
        if (!window.Create(540, 960)) {
            state.SkipWithError("no window");
            break;
        }
        auto& loop = engine::FrameLoop::Main();
        engine::RenderFrame frame;
        bool home = false;
        auto step = [&] {
            const auto start = Clock::now();
            const double cpuStart = ThreadSeconds();
            loop.Step(kFrame);
            const double stepped = ThreadSeconds();
            engine::RenderPipeline::Build(frame);
            window.Draw(frame);
            const double drawn = ThreadSeconds();
            engine::Color c;
            window.ReadPixel(0, 0, c);  // waits for the frame to finish
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            // the game thread's own share: a loaded machine stretches the wall time, and the
            // software rasteriser draws on threads of its own
            const double cpuMs = (ThreadSeconds() - cpuStart) * 1e3;
            longest = std::max(longest, ms);
            // from the frame the main menu is entered on
            auto* root = Root();
            home = home || (root && root->Resolve<GameMachine>()->ActiveStateName() == "GameMainMenuState");
            if (home) {
                longestHome = std::max(longestHome, ms);
                if (cpuMs > longestHomeCpu) {
                    longestHomeCpu = cpuMs;
                    longestStepCpu = (stepped - cpuStart) * 1e3;
                    longestDrawCpu = (drawn - stepped) * 1e3;
                }
                ++homeFrames;
            }
        };
        if (!BootHome({}, step)) {
            state.SkipWithError("the home page did not come up");
            break;
        }
        for (int i = 0; i < 60; ++i) step();
        const auto counts = window.backend()->SpriteCounts();
        decodes = counts.gameThreadDecodes;
        decodeSeconds = counts.gameThreadDecodeSeconds;
        GameApp::ResetEngine();
    }
    state.counters["longest_frame_ms"] = longest;
    state.counters["longest_home_frame_ms"] = longestHome;
    state.counters["longest_home_frame_cpu_ms"] = longestHomeCpu;
    // of which the step (game logic) and the build and draw
    state.counters["its_step_cpu_ms"] = longestStepCpu;
    state.counters["its_draw_cpu_ms"] = longestDrawCpu;
    state.counters["home_frames"] = homeFrames;
    state.counters["game_thread_decodes"] = decodes;
    state.counters["game_thread_decode_ms"] = decodeSeconds * 1e3;
    GameApp::ResetEngine();
}
BENCHMARK(BM_FirstHomeEntryGL)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
