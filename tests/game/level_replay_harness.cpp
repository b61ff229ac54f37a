/*
 * Boots the whole game headless inside the test process, steps it frame by frame and lets a test
 * watch it and tap it. The constructor resets the engine, applies the options and boots; Step then
 * runs frames, and the handlers it attaches to the message bus gather wins, losses and spends. The
 * queries look up the current scope on each call and keep no pointer to it, so they also work
 * before a level loads, answering empty or null. Taps go in as small scripts with their own
 * players. Engine, preferences and scopes are shared by the process, so only one run may live at a
 * time.
 */
#include "level_replay_harness.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/bootstrap/bootstrap_scope.h"
#include "core/bootstrap/scope_h.h"
#include "core/prefs/prefs.h"
#include "core/prefs/time_provider.h"
#include "core/states/game_machine.h"
#include "core/views/entity_components.h"
#include "engine/app/command_line.h"
#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/prefs/player_prefs.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "game/board_player.h"
#include "game/game_app.h"
#include "gameplay/carriers/carrier.h"
#include "gameplay/conveyor/conveyor.h"
#include "gameplay/conveyor/conveyor_slot.h"
#include "gameplay/features/boosters.h"
#include "gameplay/level/level_messages.h"
#include "gameplay/level/scene_scope.h"
#include "gameplay/outcome/outcome_systems.h"
#include "screens/home/home_monitor.h"
#include "screens/home/home_navigation_monitor.h"
#include "screens/level/booster_bar.h"
#include "screens/level/playing_monitor.h"
#include "screens/overlays/transition_monitor.h"
#include "screens/tutorial/level_tutorials.h"
#include "services/economy/economy_types.h"
#include "services/interaction/interaction_module.h"
#include "services/localization/localization.h"
#include "ui/monitors/monitors.h"

namespace tidewind::test {
namespace fs = std::filesystem;

fs::path LevelScriptDir() {
    return fs::path(TIDEWIND_TEST_DATA_DIR) / "levels";
}

fs::path WinScriptPath(int levelIndex) {
    // The index is 0-based and the file number 1-based with two digits: index 3 gives
    // level_04_win.txt.
    return LevelScriptDir() / fmt::format("level_{:02}_win.txt", levelIndex + 1);
}

fs::path SlotWinScriptPath(int levelIndex) {
    return LevelScriptDir() / fmt::format("level_{:02}_slot_win.txt", levelIndex + 1);
}

fs::path SlotModeConfigPath() {
    return LevelScriptDir() / "slot_mode_remote_config.json";
}

std::string TapLine(int64_t frame, engine::Vector2 norm) {
    // Frame 120 at (0.5, 0.25) becomes "120 tap 0.50000 0.25000 norm". TapAt parses this same
    // text, so a live tap and its recorded line carry the same rounded coordinates.
    return fmt::format("{} tap {:.5f} {:.5f} norm", frame, norm.x, norm.y);
}

LevelRun::LevelRun(int levelIndex, const std::optional<fs::path>& script,
                   const std::optional<std::string>& language, const std::optional<fs::path>& remoteConfig,
                   const Setup& setup) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    GameApp::ResetEngine();
    // The process id keeps test processes running side by side out of each other's folder. Two
    // runs of one level in the same process do share the name, so the first must be destroyed
    // before the second starts.
    _dataDir = fs::path(testing::TempDir()) / fmt::format("level_replay_{}_{}", levelIndex, ::getpid());
    // Saves left by a run that ended without its destructor would change the boot; a folder that
    // does not exist is no error here.
    fs::remove_all(_dataDir);
    // The same order as the program's: configure, options, the saved level, boot.
    engine::CommandLine options;
    options.headless = true;
    options.seed = kSeed;
    options.dataDir = _dataDir.string();
    if (script) options.inputScript = script->string();
    options.language = language;
    if (remoteConfig) options.remoteConfig = remoteConfig->string();
    // With nothing scripted the harness presses Play; a script taps it itself.
    _autoPlay = !script;

    GameApp::Configure();
    GameApp::ApplyOptions(options);
    // Set after the options, which name the data folder, and before Boot, so the game starts with
    // this level already saved.
    Prefs::Level.Set(levelIndex);
    // The clock is moved by a difference, not frozen: with now at 12:00 and `at` at 15:00 the
    // offset is +3 h, and game time runs on from there.
    if (setup.at) TimeProvider::Offset.Set(*setup.at - engine::DateTimeOffset::UtcNow());
    if (!setup.remote.empty()) platform::PublisherSdk::Instance().SetRemoteItems(setup.remote);
    GameApp::Boot();
}

LevelRun::~LevelRun() {
    // The handlers capture `this`, so they are dropped before anything else is torn down.
    _subs.Dispose();
    _taps.clear();
    GameApp::ResetEngine();
    Localization::UseLanguage(std::nullopt);
    // the run's store goes with its folder: the next case in this process must not inherit a
    // store whose writer still retries a file that is gone
    engine::PlayerPrefs::SetStore(nullptr);
    // Comes last, once the engine is reset and the store that writes into this folder has been let
    // go.
    fs::remove_all(_dataDir);
}

// Does nothing until the bootstrap container exists, which is why Step keeps calling it. The flag
// makes it attach once; a second set of handlers would list every spend twice in _spent.
void LevelRun::Subscribe() {
    auto* scope = ScopeH::FindScope<BootstrapScope>();
    if (_subscribed || !scope || !scope->Container()) return;
    auto bus = scope->Container()->Resolve<engine::MessageBus>();
    _subs += bus->Subscribe<LevelWinMessage>([this](const LevelWinMessage&) { _won = true; });
    _subs += bus->Subscribe<LevelLoseMessage>([this](const LevelLoseMessage&) { _lost = true; });
    _subs += bus->Subscribe<EconomyConsumeMessage>(
        [this](const EconomyConsumeMessage& m) { _spent.push_back(m.Transaction.Placement); });
    _subscribed = true;
}

// Runs the given number of frames, trying to subscribe before each one so that messages sent
// during the frame are heard.
void LevelRun::Step(int frames) {
    for (int i = 0; i < frames; ++i) {
        Subscribe();
        // A saved level past the second boots at home: the player presses Play three seconds
        // after it shows, as the recorded scripts expect.
        if (_autoPlay && !_pressedPlay && HomeShown() && ++_homeFrames >= kHomeFrames) {
            // The && chain raises _homeFrames only in frames where the home page shows, so loading
            // time does not count. With kHomeFrames at 180 the press comes on the 180th such pass,
            // just before that frame runs.
            PressPlay();
            _pressedPlay = true;
        }
        GameApp::RunHeadless(1);
    }
    // Catches a container that came up during the last frame, so a caller stepping one frame at a
    // time is subscribed before it looks at the results.
    Subscribe();
}

int64_t LevelRun::Frame() const {
    return engine::Time::frameCount();
}

// Without a container the name is empty, so a comparison with a state name simply fails and
// callers need no check of their own.
std::string LevelRun::State() const {
    auto* scope = ScopeH::FindScope<BootstrapScope>();
    if (!scope || !scope->Container()) return "";
    return scope->Container()->Resolve<GameMachine>()->ActiveStateName();
}

bool LevelRun::Playing() const {
    return BoardPlayer::Playing();
}

bool LevelRun::Accepts(Carrier* carrier) const {
    return BoardPlayer::Accepts(carrier);
}

namespace {
// A button's centre on screen, in screen fractions.
std::optional<engine::Vector2> CentreOf(MonitorBase& screen, ButtonRole role) {
    auto* button = screen.GetButton(role);
    auto* rect = button ? button->gameObject()->GetComponent<engine::RectTransform>() : nullptr;
    auto* canvas = screen.GetCanvas() ? screen.GetCanvas()->rootCanvas() : nullptr;
    if (!rect || !canvas) return std::nullopt;
    // The canvas is placed before the rectangle is read, so the area is measured against the
    // current screen.
    engine::CanvasSpace::PlaceOnScreen(*canvas);
    auto area = engine::CanvasSpace::ScreenRect(*canvas, *rect);
    // An area starting at x 400 and 200 wide on a screen 1000 wide gives (400 + 100) / 1000 = 0.5.
    return engine::Vector2{(area.x + area.width / 2) / engine::Screen::width(),
                           (area.y + area.height / 2) / engine::Screen::height()};
}
}  // namespace

// Asks the level's own system, found in the scene scope, so the answer is false outside a level
// and also while another booster is already selected. It says nothing about the button;
// BoosterPoint covers that, and a caller about to tap needs both.
bool LevelRun::CanSelectBooster(BoosterType type) const {
    auto* scope = ScopeH::FindScope<SceneScope>();
    auto boosters = scope && scope->Container() ? scope->Container()->TryResolve<BoosterSystem>() : nullptr;
    return boosters && !boosters->Selected() && boosters->CanSelect(type);
}

std::optional<engine::Vector2> LevelRun::BoosterPoint(BoosterType type) const {
    auto* scope = ScopeH::FindScope<BootstrapScope>();
    auto monitors = scope && scope->Container() ? scope->Container()->TryResolve<Monitors>() : nullptr;
    auto* hud = monitors ? monitors->TryGet<PlayingMonitor>() : nullptr;
    if (!hud || !hud->gameObject()->activeInHierarchy() || !hud->Boosters()) return std::nullopt;
    auto* view = hud->Boosters()->GetBoosterView(type);
    // The button belongs to the booster's view and not to the monitor, so CentreOf cannot find it
    // and its arithmetic is repeated below.
    auto* button = view ? StatefulComponentExtensions::GetButton(view, ButtonRole::Select) : nullptr;
    if (!button || !button->gameObject()->activeInHierarchy() || !button->IsInteractable())
        return std::nullopt;
    auto* rect = button->gameObject()->GetComponent<engine::RectTransform>();
    auto* canvas = hud->GetCanvas() ? hud->GetCanvas()->rootCanvas() : nullptr;
    if (!rect || !canvas) return std::nullopt;
    engine::CanvasSpace::PlaceOnScreen(*canvas);
    auto area = engine::CanvasSpace::ScreenRect(*canvas, *rect);
    return engine::Vector2{(area.x + area.width / 2) / engine::Screen::width(),
                           (area.y + area.height / 2) / engine::Screen::height()};
}

std::optional<engine::Vector2> LevelRun::ClaimPoint() const {
    if (State() != "GameTutorialState") return std::nullopt;
    auto* scope = ScopeH::FindScope<BootstrapScope>();
    auto monitors = scope && scope->Container() ? scope->Container()->TryResolve<Monitors>() : nullptr;
    if (!monitors) return std::nullopt;
    // The casts give both cards one pointer type, which the braced list needs; a card that is not
    // there stays null and is skipped in the loop.
    for (auto* card : {static_cast<CardTutorialBase*>(monitors->TryGet<FeatureTutorial>()),
                       static_cast<CardTutorialBase*>(monitors->TryGet<BoosterTutorial>())}) {
        if (!card || !card->gameObject()->activeInHierarchy()) continue;
        if (auto centre = CentreOf(*card, ButtonRole::Claim)) return centre;
    }
    return std::nullopt;
}

std::optional<engine::Vector2> LevelRun::PlayPoint() const {
    if (State() != "GameMainMenuState") return std::nullopt;
    auto* scope = ScopeH::FindScope<BootstrapScope>();
    auto monitors = scope && scope->Container() ? scope->Container()->TryResolve<Monitors>() : nullptr;
    auto* curtain = monitors ? monitors->TryGet<TransitionMonitor>() : nullptr;
    // While the transition curtain is active no point is given, not even for the popup.
    if (curtain && curtain->gameObject()->activeSelf()) return std::nullopt;
    // an area reached by the last win is unlocked first, as its popup asks
    if (auto* area = monitors ? monitors->TryGet<AreaCompletedMonitor>() : nullptr;
        area && area->gameObject()->activeInHierarchy())
        return CentreOf(*area, ButtonRole::Unlock);
    // Asked only after the area popup, so the popup's Unlock button is still returned when the
    // home layout itself is not taking input.
    if (!AtHome()) return std::nullopt;
    auto* home = monitors ? monitors->TryGet<HomeMonitor>() : nullptr;
    if (!home || !home->gameObject()->activeInHierarchy()) return std::nullopt;
    return CentreOf(*home, ButtonRole::Play);
}

// Calls the click handlers directly instead of sending a touch, so it needs neither a screen
// position nor a home page that takes input. Unlock and Play both happen in this one call, whereas
// a script taps them one after the other.
void LevelRun::PressPlay() {
    auto* scope = ScopeH::FindScope<BootstrapScope>();
    auto monitors = scope && scope->Container() ? scope->Container()->TryResolve<Monitors>() : nullptr;
    // an area reached by the last win is unlocked first, as its popup asks
    if (auto* area = monitors ? monitors->TryGet<AreaCompletedMonitor>() : nullptr;
        area && area->gameObject()->activeSelf())
        area->OnUnlockClicked();
    if (auto* home = monitors ? monitors->TryGet<HomeMonitor>() : nullptr) home->OnPlayClicked();
}

// Weaker than AtHome: the page only has to be active, even if the curtain is still over it or its
// input is off. Step starts its count from this.
bool LevelRun::HomeShown() const {
    auto* scope = ScopeH::FindScope<BootstrapScope>();
    auto monitors = scope && scope->Container() ? scope->Container()->TryResolve<Monitors>() : nullptr;
    auto* nav = monitors ? monitors->TryGet<HomeNavigationMonitor>() : nullptr;
    return State() == "GameMainMenuState" && nav && nav->gameObject()->activeSelf();
}

bool LevelRun::AtHome() const {
    auto* scope = ScopeH::FindScope<BootstrapScope>();
    auto monitors = scope && scope->Container() ? scope->Container()->TryResolve<Monitors>() : nullptr;
    auto* nav = monitors ? monitors->TryGet<HomeNavigationMonitor>() : nullptr;
    auto* curtain = monitors ? monitors->TryGet<TransitionMonitor>() : nullptr;
    return State() == "GameMainMenuState" && nav && nav->gameObject()->activeSelf() && nav->Layout() &&
           nav->Layout()->IsInputActive() && !(curtain && curtain->gameObject()->activeSelf());
}

// The world belongs to the level scene's scope, so fetch it again after stepping instead of
// holding it across a scene change.
engine::ecs::World* LevelRun::World() const {
    auto* scope = ScopeH::FindScope<SceneScope>();
    return scope ? scope->World() : nullptr;
}

std::optional<LoseReason> LevelRun::CurrentLoseReason() const {
    auto* scope = ScopeH::FindScope<SceneScope>();
    if (!scope || !scope->Container()) return std::nullopt;
    auto lose = scope->Container()->TryResolve<LoseSystem>();
    if (!lose) return std::nullopt;
    return lose->GetLoseReason();
}

engine::Camera* LevelRun::Camera() const {
    auto* scope = ScopeH::FindScope<BootstrapScope>();
    if (!scope || !scope->Container()) return nullptr;
    // Hands out a bare pointer that owns nothing; do not keep it past the bootstrap scope.
    return scope->Container()->TryResolve<engine::Camera>().get();
}

Conveyor* LevelRun::TheConveyor() const {
    return BoardPlayer::TheConveyor();
}

std::vector<Carrier*> LevelRun::Carriers() const {
    return BoardPlayer::Carriers();
}

std::optional<engine::Vector2> LevelRun::TapPoint(Carrier* carrier) const {
    auto p = BoardPlayer::TapPoint(carrier);
    if (!p) return std::nullopt;
    // Pixels become fractions, the unit TapAt takes: x 540 on a screen 1080 wide is 0.5.
    return engine::Vector2{p->x / engine::Screen::width(), p->y / engine::Screen::height()};
}

int LevelRun::BlocksOnConveyor() const {
    return BoardPlayer::BlocksOnConveyor();
}

void LevelRun::Play(int64_t frame, const std::string& action) {
    auto script = engine::InputScript::Parse(fmt::format("{} {}", frame, action), "test");
    // The player is kept until the run ends, because the action fires in a later Step. Each call
    // adds its own player, so several actions can wait at once; callers pass a frame still to
    // come, such as Frame() + 1.
    _taps.push_back(std::make_unique<engine::InputScriptPlayer>(std::move(script)));
    _taps.back()->Start();
}

void LevelRun::TapAt(int64_t frame, engine::Vector2 norm) {
    // One script of one line, so the touch takes the road a loaded script's does.
    auto script = engine::InputScript::Parse(TapLine(frame, norm), "recorder");
    _taps.push_back(std::make_unique<engine::InputScriptPlayer>(std::move(script)));
    _taps.back()->Start();
}

}  // namespace tidewind::test
