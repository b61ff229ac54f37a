/*
 * Carries a session from start-up into a level and through play, tutorial and settings. The
 * bootstrap state awaits the providers, then picks home or the start state from the saved level;
 * the start state loads the level scene with time paused, asks for the playing state and only then
 * sends its start report. The playing, tutorial and settings states release on exit what they held
 * on entry. Input holds are taken and released with the state itself as owner, so both calls must
 * pass the same pointer. Modules fetched with TryResolve may be null and are tested before use.
 */
#include "game/states/flow_states.h"

#include "core/data_containers/core_data_assets.h"
#include "core/prefs/prefs.h"
#include "core/vocabulary/extensions.h"
#include "data/sheets/sheet_container.h"
#include "engine/async/loop_awaiters.h"
#include "engine/bus/message_bus.h"
#include "engine/datetime/date_time_offset.h"
#include "engine/di/object_resolver.h"
#include "engine/object/game_object.h"
#include "game/states/scene_values.h"
#include "screens/level/level_popups.h"
#include "screens/level/playing_monitor.h"
#include "screens/loading/bootstrap_monitor.h"
#include "screens/overlays/highlight_monitor.h"
#include "screens/overlays/tutorial_monitor.h"
#include "services/analytics/analytics_module.h"
#include "services/audio/audio_module.h"
#include "services/interaction/interaction_module.h"
#include "services/notifications/provider_initialize.h"
#include "services/scenes/scene_module.h"
#include "services/time/time_module.h"
#include "services/tutorial/tutorial_module.h"
#include "ui/monitors/monitors.h"
#include "ui/monitors/transitions.h"
#include "services/views/outcome_screens.h"

namespace tidewind {
namespace {
// The screen layer, once its installer has built it.
std::shared_ptr<Monitors> ScreenRegistry(engine::IObjectResolver& resolver) {
    // Gives null until Monitors can be resolved, so callers test the result. Asking on each call,
    // not once in a constructor, lets a state built before the screen layer still find it.
    return resolver.TryResolve<Monitors>();
}
}  // namespace

void GameBootstrapState::OnEnter() {
    GameStateBase::OnEnter();
    Run(ExitToken()).Forget();
}

// Runs in a fixed order: wait a frame, await the providers, play the loading motion if a boot
// screen exists, publish the login, then leave. Subscribers to the login message can therefore
// count on the providers having finished.
engine::Task<> GameBootstrapState::Run(engine::CancellationToken token) {
    // The system clock, not the game clock: the offset is a debug tool.
    if (!Prefs::InstallTimestamp.HasValue()) Prefs::InstallTimestamp.Set(engine::DateTimeOffset::UtcNow());
    // Entered inside the root build; after this frame the post-build steps have run.
    co_await engine::NextFrame(token);

    std::vector<engine::Task<>> providers;
    for (auto& provider : _resolver.ResolveAll<IProviderInitialize>())
        providers.push_back(provider->InitializeAsync());
    auto started = engine::WhenAll(std::move(providers));
    co_await started;
    // InitializeAsync takes no token, so this wait can end after the state was left. The check
    // then stops the login message and the state change from being sent on its behalf.
    token.ThrowIfCancellationRequested();

    if (auto* boot = engine::FindObjectOfType<BootstrapMonitor>(false)) {
        co_await boot->ApplyLoadingMotion();
        token.ThrowIfCancellationRequested();
    }

    _bus->Publish(LoginMessage{});
    // Levels 0 and 1, the two IsGuidedLevel accepts, go straight into play; from level 2 on the
    // player lands at home.
    Machine().RequestStateChange(Prefs::Level.Value() > 1 ? "GameMainMenuState" : "GameStartState");
}

// The four modules from Resolve are used without a null test below; the sheet container is
// optional, and both Run and ReportStartGame check it first.
GameStartState::GameStartState(engine::IObjectResolver& resolver)
    : GameStateBase(resolver),
      _sceneModule(resolver.Resolve<SceneModule>()),
      _timeModule(resolver.Resolve<TimeModule>()),
      _analyticsModule(resolver.Resolve<AnalyticsModule>()),
      _audioModule(resolver.Resolve<AudioModule>()),
      _sheets(resolver.TryResolve<SheetContainer>()) {}

void GameStartState::OnEnter() {
    GameStateBase::OnEnter();
    Run().Forget();
}

std::pair<std::string, int> GameStartState::MechanicsText(const CarrierSheetRow& row) {
    std::string text = "[";
    int count = 0;
    for (auto feature : row.FeatureTypes) {
        // Features without an analytics name are skipped before the counter moves, so they affect
        // neither the text nor the count. Three features named a, unknown_feature and b give
        // "[a,b]" and 2; an empty row gives "[]" and 0.
        auto name = Extensions::ToAnalyticsName(feature);
        if (name == "unknown_feature") continue;
        // The old count decides on the comma: it is 0 for the first name written, so none is put
        // in front of it.
        if (count++) text += ",";
        text += name;
    }
    return {text + "]", count};
}

engine::Task<> GameStartState::Run() {
    // Time stays paused for the whole load and is resumed only after playing has been requested,
    // so the level does not run on behind the loading.
    _timeModule->Pause().Forget();
    // Not bound to this state: the scene load's own token governs it.
    co_await _sceneModule->Load(SceneIndexRefs::Game);
    _analyticsModule->SetGameInteractable();
    Machine().RequestStateChange<GamePlayingState>();
    _timeModule->Resume().Forget();

    // Without a baked sheet container there is no level to describe.
    if (_sheets && _sheets->Levels && _sheets->Constants) {
        const auto& level =
            _sheets->Levels->GetCurrent(_sheets->Constants->GetInt(GameConstant::MaxLevelOffset), 0);
        // Music is optional on its own: without Sounds the track stays as it is, and the steps
        // after it still run.
        if (auto sounds = _resolver.TryResolve<Sounds>()) {
            bool hard = level.Theme == ThemeType::Hard || level.Theme == ThemeType::SuperHard;
            _audioModule->ChangeMusic(hard ? sounds->HardLevelMusic : sounds->PlayingMusic);
        }
    }
    // a new level starts with no results on the win screen
    if (auto outcome = _resolver.TryResolve<ILevelOutcomeScreens>()) outcome->SetResults({0, nullptr});
    // The report waits several frames after this state has asked to be left, so it follows the
    // scene load's token; this state's exit token would cut it short.
    ReportStartGame(_sceneModule->SceneLoadToken()).Forget();
}

engine::Task<> GameStartState::ReportStartGame(engine::CancellationToken token) {
    co_await engine::DelayFrame(5, engine::PlayerLoopTiming::Update, token);
    // The board's build takes a few frames more: before it the remaining count reads 0.
    // (the wait is a named local: temporaries held across a suspension are not safe with this compiler)
    if (auto win = FromScene<WinSystem>(_sceneModule)) {
        // The lambda holds its own shared pointer to the win system, so the object outlives the
        // wait even if the scene lets go of it.
        auto built =
            engine::WaitUntil([win] { return win->IsLevelBuilt(); }, engine::PlayerLoopTiming::Update, token);
        co_await built;
    }
    if (!_sheets || !_sheets->Levels || !_sheets->Constants) co_return;
    const auto& level =
        _sheets->Levels->GetCurrent(_sheets->Constants->GetInt(GameConstant::MaxLevelOffset), 0);
    // No carrier row means no start report at all, as with missing sheets, because the colours and
    // mechanics are read from that row.
    if (!level.Carriers) co_return;
    auto [mechanics, count] = MechanicsText(*level.Carriers);
    AnalyticsData data;
    // what the win and lose reports count too: carriers' worth of blocks still to fill
    data.Set("number_of_objectives", std::to_string(RemainingCarrierCount(_sceneModule)));
    data.Set("number_of_colors", std::to_string(level.Carriers->ColorTypes.size()));
    data.Set("number_of_mechanics", std::to_string(count));
    data.Set("mechanics", mechanics);
    _analyticsModule->StartGame(Prefs::Level.Value(), data);
}

GamePlayingState::GamePlayingState(engine::IObjectResolver& resolver)
    : GameStateBase(resolver),
      _timeModule(resolver.Resolve<TimeModule>()),
      _audioModule(resolver.Resolve<AudioModule>()),
      _interactionModule(resolver.TryResolve<InteractionModule>()) {}

// Reads the saved level afresh on each call, so the answer changes as soon as the level advances.
bool GamePlayingState::IsGuidedLevel() {
    int level = Prefs::Level.Value();
    return level == 0 || level == 1;
}

void GamePlayingState::OnEnter() {
    GameStateBase::OnEnter();
    _timeModule->Resume().Forget();
    // Passing NoTransition brings up the HUD without the default transition that the settings
    // popup uses.
    if (auto monitors = _resolver.TryResolve<Monitors>())
        monitors->Activate<PlayingMonitor>(&NoTransition::Instance);
    _audioModule->UnPauseMusic();
    // Remembered for OnExit, which must release exactly what is taken here; asking IsGuidedLevel
    // again there could give a different answer.
    _guided = IsGuidedLevel();
    if (_guided) {
        if (auto monitors = ScreenRegistry(_resolver)) monitors->DisableRaycaster(this);
        if (_interactionModule) _interactionModule->EnableRestriction(this);
    }
}

void GamePlayingState::OnExit() {
    GameStateBase::OnExit();
    _audioModule->PauseMusic();
    // what the entry held, even when the level has been changed meanwhile
    if (!_guided) return;
    // Cleared before releasing, so another exit without an entry between them releases nothing.
    _guided = false;
    if (auto monitors = ScreenRegistry(_resolver)) monitors->RestoreRaycaster(this);
    if (_interactionModule) _interactionModule->DisableRestriction(this);
}

GameTutorialState::GameTutorialState(engine::IObjectResolver& resolver)
    : GameStateBase(resolver),
      _tutorialModule(resolver.TryResolve<TutorialModule>()),
      _interactionModule(resolver.TryResolve<InteractionModule>()),
      _audioModule(resolver.Resolve<AudioModule>()) {}

// Taps are restricted, and the screens' raycaster and dragging are held off, for as long as the
// tutorial is active. OnExit has to give back all three.
void GameTutorialState::OnEnter() {
    GameStateBase::OnEnter();
    if (_interactionModule) _interactionModule->EnableRestriction(this);
    if (auto monitors = ScreenRegistry(_resolver)) {
        monitors->DisableRaycaster(this);
        monitors->DisableDragging(this);
    }
    _audioModule->UnPauseMusic();
}

void GameTutorialState::OnExit() {
    GameStateBase::OnExit();
    // Cancelled on every exit, whatever caused it, so that a tutorial still running does not go on
    // in the next state.
    if (_tutorialModule) _tutorialModule->Cancel();
    if (_interactionModule) _interactionModule->DisableRestriction(this);
    if (auto monitors = ScreenRegistry(_resolver)) {
        monitors->RestoreRaycaster(this);
        monitors->RestoreDragging(this);
        // Either overlay may be missing from the registry, so each is looked up and closed
        // separately. The mask is cleared here too, or it would stay over the level.
        if (auto* tutorial = monitors->TryGet<TutorialMonitor>()) tutorial->SetState(StateRole::Close);
        if (auto* highlight = monitors->TryGet<HighlightMonitor>()) highlight->ClearMask();
    }
    _audioModule->PauseMusic();
}

GameSettingsState::GameSettingsState(engine::IObjectResolver& resolver)
    : GameStateBase(resolver),
      _timeModule(resolver.Resolve<TimeModule>()),
      _analyticsModule(resolver.Resolve<AnalyticsModule>()) {}

void GameSettingsState::OnEnter() {
    GameStateBase::OnEnter();
    // Analytics and game time stop together here and start together in OnExit; keep the pairs
    // matched when changing either side.
    _analyticsModule->PauseGame();
    _timeModule->Pause().Forget();
    // alone, with its own transition: the playing state brings the HUD back
    if (auto monitors = _resolver.TryResolve<Monitors>()) {
        monitors->Activate<SettingsPopupMonitor>();
        if (auto* popup = monitors->TryGet<SettingsPopupMonitor>()) popup->SetState(StateRole::Buttons);
    }
}

void GameSettingsState::OnExit() {
    GameStateBase::OnExit();
    _analyticsModule->ResumeGame();
    _timeModule->Resume().Forget();
}

}  // namespace tidewind
