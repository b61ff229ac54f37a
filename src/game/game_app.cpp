#include "game/game_app.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "core/bootstrap/bootstrap_scope.h"
#include "core/bootstrap/core_installers.h"
#include "core/bootstrap/scene_scope_base.h"
#include "core/bootstrap/scope_h.h"
#include "core/bootstrap/start_scenes.h"
#include "core/console/console_listener.h"
#include "core/data_containers/core_data_assets.h"
#include "core/data_containers/data_assets.h"
#include "core/data_containers/data_installer.h"
#include "core/prefs/pref_cache.h"
#include "core/prefs/prefs.h"
#include "core/util/util_components.h"
#include "data/remote/remote_configs.h"
#include "data/sheets/localization_sheet.h"
#include "data/sheets/sheet_installer.h"
#include "engine/app/fatal_error.h"
#include "engine/async/task.h"
#include "engine/audio/sdl_audio_output.h"
#include "engine/bus/global_message_pipe.h"
#include "engine/datetime/clock_start.h"
#include "engine/di/container_builder.h"
#include "engine/input/input_script.h"
#include "engine/input/key_input.h"
#include "engine/input/text_input.h"
#include "engine/input/touch_input.h"
#include "engine/log/log.h"
#include "engine/log/log_text.h"
#include "engine/object/component_registry.h"
#include "engine/object/game_object.h"
#include "engine/physics/physics.h"
#include "engine/prefs/data_paths.h"
#include "engine/prefs/player_prefs.h"
#include "engine/random/random.h"
#include "engine/render/quality_settings.h"
#include "engine/render/engine_components.h"
#include "engine/render/window.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_manager.h"
#include "engine/spline/spline.h"
#include "engine/time/frame_loop.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_components.h"
#include "game/debug/debug_tools.h"
#include "game/installers/game_installers.h"
#include "game/localization_setup.h"
#include "game/render_probe.h"
#include "game/screen_crawler.h"
#include "game/script_actions.h"
#include "game/startup_error_screen.h"
#include "gameplay/home/main_menu_carrier.h"
#include "gameplay/level/level_messages.h"
#include "gameplay/level/scene_scope.h"
#include "liveops/eventviews/event_view_types.h"
#include "liveops/framework/live_ops_installer.h"
#include "liveops/framework/live_ops_screen_types.h"
#include "platform/adnetwork/ad_network_plugin.h"
#include "platform/links/deep_links.h"
#include "liveops/ladders/ladder_sub_monitors.h"
#include "liveops/lavaquest/lava_quest_sub_monitor.h"
#include "platform/notifications/local_notifications.h"
#include "platform/sdk/publisher_sdk.h"
#include "platform/store/store.h"
#include "screens/level/conveyor_view_element.h"
#include "screens/screen_types.h"
#include "sdk/facade/pivora.h"
#include "sdk/qev/qev_mediation.h"
#include "sdk/startup/pivora_bootstrapper.h"
#include "sdk/startup/sdk_installer.h"
#include "services/pools/prefab_returner_on_disable.h"
#include "services/localization/localization.h"
#include "services/notifications/notification_installer.h"
#include "services/purchasing/purchasing_installer.h"
#include "services/service_components.h"
#include "ui/assets/screen_data_assets.h"
#include "ui/effects/effects.h"
#include "ui/monitors/monitor_installer.h"
#include "ui/monitors/monitors.h"
#include "ui/widgets/presentation_helpers.h"
#include "ui/widgets/ui_elements.h"

namespace tidewind {
using engine::Log;

namespace {
// The touches of --input-script, played from the first frame.
std::unique_ptr<engine::InputScriptPlayer> g_script;

using Installers = Util::ClassList<InstallerBase>;
// The installers in their fixed start-up order.
const Installers& InstallerList() {
    static const Installers list{
        Installers::Of<SdkInstaller>("SdkInstaller"),
        Installers::Of<DataInstaller>("DataInstaller"),
        Installers::Of<GameMachineInstaller>("GameMachineInstaller"),
        Installers::Of<CameraInstaller>("CameraInstaller"),
        Installers::Of<MessageBusInstaller>("MessageBusInstaller"),
        Installers::Of<ShaderInstaller>("ShaderInstaller"),
        Installers::Of<LiveOpsInstaller>("LiveOpsInstaller"),
        Installers::Of<ModuleInstaller>("ModuleInstaller"),
        Installers::Of<PurchasingInstaller>("PurchasingInstaller"),
        Installers::Of<NotificationInstaller>("NotificationInstaller"),
        Installers::Of<SheetInstaller>("SheetInstaller"),
        Installers::Of<MonitorInstaller>("MonitorInstaller"),
    };
    return list;
}

constexpr const char* BootScreenPath = "UI/Screens/BootstrapMonitor";
constexpr const char* HomeCarrierPath = "Prefabs/Home/MainMenuCarrier";

template <class T>
void SceneWith(engine::Scene, const char* objectName) {
    engine::GameObject::Create(objectName)->AddComponent<T>();
}


void RegisterScenes() {
    using engine::SceneManager;
    SceneManager::Register(0, "ATT", [](engine::Scene s) { SceneWith<iOSATTHandler>(s, "ATT Handler"); });
    SceneManager::Register(1, "Pivora", [](engine::Scene s) { SceneWith<PivoraBootstrapper>(s, "Pivora"); });
    SceneManager::Register(2, "Bootstrap", [](engine::Scene s) {
        SceneWith<BootstrapScope>(s, "BootstrapScope");
        // The boot screen belongs to this scene and goes with it.
        if (auto* boot = engine::Resources::LoadTemplate(BootScreenPath)) engine::Instantiate(boot);
    });
    SceneManager::Register(3, "Empty", [](engine::Scene) {});
    SceneManager::Register(4, "Game", [](engine::Scene s) {
        BuildGameScene(s);
        BuildLevelGround();
        BuildLevelCounter();
    });
    SceneManager::Register(5, "MainMenu", [](engine::Scene s) {
        // the scenes' own scope, here with a world and no systems
        SceneWith<SceneScope>(s, "SceneScope");
        // the carrier behind the home screen
        if (auto* carrier = engine::Resources::LoadTemplate(HomeCarrierPath)) engine::Instantiate(carrier);
    });
}
}  // namespace

// Every type templates and data assets may name. Explicit: a static library
// drops self-registering objects that nothing references.
void GameApp::RegisterComponentTypes() {
    engine::RegisterEngineComponents();
    engine::RegisterSplineComponents();
    engine::RegisterUiComponentTypes();
    RegisterUtilComponents();
    RegisterCoreDataAssets();
    RegisterScreenDataAssets();
    RegisterServiceComponents();
    RegisterGameplayComponents();
    RegisterHomeCarrierTypes();
    RegisterWidgetTypes();
    RegisterEffectTypes();
    RegisterPresentationHelperTypes();
    RegisterMonitorComponents();
    RegisterScreenTypes();
    RegisterLiveOpsScreenTypes();
    RegisterTimedEventViewTypes();
    RegisterLavaQuestScreenTypes();
    RegisterLadderScreenTypes();
}

void GameApp::Configure() {
    RegisterComponentTypes();
    RegisterScenes();
    SetUpLocalization();
    BootstrapScope::SetInstallerTypes(InstallerList().Entries());
    InstallScriptActions();
    qev::AdNetworkStartup::Install();
    ConsoleListener::Subscribe();
    InstallDebugTools();
}

std::optional<std::string> GameApp::CheckResources(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return fmt::format("resources folder {} does not exist", root.string());
    for (const auto& entry : fs::directory_iterator(root / "Sheets" / "Local", ec))
        if (entry.path().extension() == ".json") return std::nullopt;
    return fmt::format("resources folder {} holds no sheets (Sheets/Local/*.json)", root.string());
}

void GameApp::ApplyAdOutcome(const std::string& outcome) {
    auto& plugin = platform::AdNetworkPlugin::Instance();
    auto settings = plugin.GetSettings();
    settings.FailLoads = outcome == "failed-loads";
    settings.RewardUser = outcome != "unrewarded";
    plugin.SetSettings(settings);
    auto& sdk = platform::PublisherSdk::Instance();
    // consent is the SDK's answer at start-up; the ad network hears it with the CCPA flag
    sdk.InitResult().AdsConsentGranted = outcome != "no-consent" && outcome != "ccpa";
    sdk.SetCcpaApplicable(outcome == "ccpa");
    Log::Info("[tidewind] The ad network answers as \"{}\"", outcome);
}

bool GameApp::ApplyOptions(const engine::CommandLine& options) {
    if (options.clock) engine::StartClockAt(*options.clock);
    if (options.resources) engine::Resources::SetRoot(*options.resources);
    if (auto problem = CheckResources(engine::Resources::Root())) {
        Log::Error("[tidewind] {}", *problem);
        return false;
    }
    if (options.dataDir) engine::DataPaths::SetDataDir(*options.dataDir);
    engine::PlayerPrefs::UseDatabase();
    if (options.seed) engine::Random::InitState(*options.seed);
    // --language first, then a language the developer console chose, then the device's
    auto language = options.language;
    if (!language && engine::PlayerPrefs::HasKey(kConsoleLanguageKey))
        language = engine::PlayerPrefs::GetString(kConsoleLanguageKey);
    Localization::UseLanguage(language);
    platform::LocalNotifications::SetTapped(options.notification);
    // an empty --deep-link is a launch by a link too, and is told as one
    if (options.deepLink)
        platform::DeepLinks::SetLaunchUrl(*options.deepLink);
    else
        platform::DeepLinks::Reset();
    auto& sdk = platform::PublisherSdk::Instance();
    if (options.remoteConfig) sdk.LoadRemoteConfigFile(*options.remoteConfig);
    if (options.purchaseOutcome)
        if (auto outcome = platform::Store::ParseOutcome(*options.purchaseOutcome))
            platform::Store::Instance().Purchases().Outcome = *outcome;
    if (options.adOutcome) ApplyAdOutcome(*options.adOutcome);
    g_script.reset();
    if (options.inputScript) {
        if (auto script = engine::InputScript::Load(*options.inputScript)) {
            g_script = std::make_unique<engine::InputScriptPlayer>(std::move(*script));
            g_script->Start();
        }
    }
    return true;
}

void GameApp::Boot() {
    platform::PublisherSdk::Instance().Initialize();
    engine::SceneManager::LoadScene(0);
}

int GameApp::Run(const engine::CommandLine& options) {
    platform::LocalNotifications::DeliverDueNotifications();
    int code = RunFrames(options);
    // Flows still waiting (start-up, a win's delay, a level change) end with the run.
    ResetEngine();
    return code;
}

int GameApp::RunFrames(const engine::CommandLine& options) {
    auto [width, height] = options.size.value_or(std::pair<int, int>{540, 960});
    engine::RenderLoop render;
    bool windowed = !options.headless && render.Create(width, height, false);
    if (render.SizeRefused()) return 2;  // told by the window, in one line
    if (options.crawl) {
        if (!windowed) render.Create(width, height, true);  // the screen's size, drawn without a window
        return ScreenCrawler::Run(options, render, windowed);
    }
    if (!windowed) {
        if (options.renderProbe) {
            Log::Error("[tidewind] --render-probe needs a window and there is no display; nothing is run");
            return 2;
        }
        if (!options.headless) Log::Info("[tidewind] No display: running headless");
        int code = RunHeadless(options.frames.value_or(600));
        if (options.screenshot) Log::Warning("[tidewind] --screenshot needs a window; none written");
        return code;
    }
    if (auto speaker = engine::SdlAudioOutput::TryOpen()) engine::AudioOutput::Set(speaker);
    auto& loop = engine::FrameLoop::Main();
    using Clock = std::chrono::steady_clock;
    // A frame every 1/target rate at most (the quality tier sets the rate): vsync usually paces
    // the swap already; where it is missing (or does not block, as under a virtual display) the
    // loop must not spin.
    auto framePeriodFor = [](int rate) {
        return std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(1.0 / std::clamp(rate, 1, 1000)));
    };
    auto framePeriod = framePeriodFor(engine::QualitySettings::targetFrameRate);
    auto last = Clock::now();
    auto deadline = last + framePeriod;
    int code = 0;
    for (int64_t frame = 0; !options.frames || frame < *options.frames; ++frame) {
        if (render.PollEvents()) break;
        auto now = Clock::now();
        // a recorded script replays the same fixed frames as headless
        float dt = g_script ? 1.0f / 60.0f : std::chrono::duration<float>(now - last).count();
        loop.Step(dt);
        last = now;
        render.Draw();
        if (auto& error = engine::FatalError::Pending()) {
            std::optional<int64_t> left;
            if (options.frames) left = *options.frames - frame - 1;
            ShowStartupError(render, *error, left);
            code = kStartupFailedStatus;
            break;
        }
        now = Clock::now();
        framePeriod = framePeriodFor(engine::QualitySettings::targetFrameRate);
        if (now < deadline) {
            std::this_thread::sleep_until(deadline);
            deadline += framePeriod;
        } else {
            deadline = now + framePeriod;  // late: start counting again, never catch up in a burst
        }
    }
    engine::AudioOutput::Set(nullptr);  // the device closes before the window does
    if (options.screenshot && !render.SaveScreenshot(*options.screenshot)) return 1;
    if (options.renderProbe && !WriteRenderProbe(*options.renderProbe, render.frame())) return 1;
    return code;
}

void GameApp::ResetEngine() {
    // Waits end (cancelled) while their owners still exist, then the objects go.
    engine::Tween::CancelAll();
    g_script.reset();
    engine::FrameLoop::Main().Reset();
    // What waited on no frame (a completion nobody will set) would be lost with its frame.
    engine::DestroySuspendedTasks();
    engine::TouchInput::Reset();
    engine::KeyInput::Reset();
    engine::TextInput::Reset();
    engine::SceneManager::Reset();
    // Objects that went may have started flows of their own.
    engine::FrameLoop::Main().Reset();
    engine::DestroySuspendedTasks();
    engine::Physics::Reset();
    engine::GlobalMessagePipe::Reset();
    engine::Resources::Reset();
    qev::AdNetworkStartup::Reset();
    platform::PublisherSdk::Instance().Reset();
    platform::Store::Instance().Reset();
    platform::DeepLinks::Reset();
    pivora::ResetFacade();
    BootstrapScope::ResetStatics();
    ScopeH::ResetCache();
    PrefabReturnerOnDisable::ResetModule();
    PrefCaches::ResetCaches();
    DataAssets::ResetCache();
    engine::FatalError::Reset();
    engine::LogOnce::Reset();
    SheetLocalizationProvider::ResetForTests();
    platform::LocalNotifications::Reset();
    // the kept errors belong to one run; the next start subscribes afresh
    ConsoleListener::Reset();
    // the console's conveyor speed and the tier's quality last one run
    PaceConfig::SpeedMultiplier = 1.0f;
    engine::QualitySettings::Reset();
}

int GameApp::RunHeadless(int64_t frames) {
    auto& loop = engine::FrameLoop::Main();
    // Wins and losses as the game states announce them, on the root bus once start-up built it.
    int wins = 0, losses = 0;
    engine::DisposableBag subscriptions;
    bool subscribed = frames <= 1;  // a caller stepping frame by frame keeps its own count
    auto subscribe = [&] {
        if (subscribed) return;
        auto* root = ScopeH::FindScope<BootstrapScope>();
        if (!root || !root->Container()) return;
        auto bus = root->Container()->Resolve<engine::MessageBus>();
        subscriptions += bus->Subscribe<LevelWinMessage>([&](const LevelWinMessage&) { ++wins; });
        subscriptions += bus->Subscribe<LevelLoseMessage>([&](const LevelLoseMessage&) { ++losses; });
        subscribed = true;
    };
    for (int64_t i = 0; i < frames; ++i) {
        subscribe();
        loop.Step(1.0f / 60.0f);
        // logged where it happened; nothing is left to play
        if (engine::FatalError::Pending()) return kStartupFailedStatus;
    }
    subscriptions.Dispose();
    if (frames > 1)
        Log::Info("[tidewind] Headless run ended after {} frames: level {} reached, {} {}, {} {}", frames,
                  Prefs::Level.Value() + 1, wins, wins == 1 ? "win" : "wins", losses,
                  losses == 1 ? "loss" : "losses");
    return 0;
}

}  // namespace tidewind
