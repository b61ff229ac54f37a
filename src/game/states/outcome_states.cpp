/*
 * Runs the end of a level and the way home. The revive state plays the lose feedback, offers the
 * give-up panel and a revive, and otherwise asks for the lose state; the lose and win states write
 * their result to the preferences inside one batch before any screen opens. The main menu state
 * loads its scene and then plays the home sequence. The longer flows are coroutines on the state's
 * exit token; they check it again after waits that do not take it, so a state already left does
 * not act.
 */
#include "game/states/outcome_states.h"

#include <algorithm>

#include "core/data_containers/core_data_assets.h"
#include "core/prefs/prefs.h"
#include "core/prefs/time_provider.h"
#include "data/remote/remote_config_module.h"
#include "data/sheets/sheet_container.h"
#include "engine/async/loop_awaiters.h"
#include "engine/bus/message_bus.h"
#include "engine/di/lifetime_scope.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "engine/prefs/preference_store.h"
#include "game/states/scene_values.h"
#include "gameplay/level/level.h"
#include "gameplay/level/level_messages.h"
#include "gameplay/outcome/outcome_systems.h"
#include "services/analytics/analytics_module.h"
#include "services/audio/audio_module.h"
#include "services/economy/economy_module.h"
#include "services/economy/win_rewards.h"
#include "services/haptics/haptic_module.h"
#include "services/interaction/interaction_module.h"
#include "services/lives/life_module.h"
#include "services/notifications/notifications.h"
#include "services/scenes/scene_module.h"
#include "services/time/time_module.h"
#include "services/views/game_screens.h"
#include "services/views/home_screens.h"
#include "liveops/scheduler/live_ops_module.h"
#include "services/views/outcome_screens.h"

namespace tidewind {
using engine::Log;

namespace {
// Reports still carry a gold figure without an economy module: it is 0 then.
int Gold(const std::shared_ptr<EconomyModule>& economy) {
    return economy ? economy->GetAmount(Item::Gold) : 0;
}
}  // namespace

// Everything here is optional. A missing module skips its own step and the loss is still recorded.
GameLoseState::GameLoseState(engine::IObjectResolver& resolver)
    : GameStateBase(resolver),
      _outcomeScreens(resolver.TryResolve<ILevelOutcomeScreens>()),
      _analyticsModule(resolver.TryResolve<AnalyticsModule>()),
      _interactionModule(resolver.TryResolve<InteractionModule>()),
      _economyModule(resolver.TryResolve<EconomyModule>()),
      _sceneModule(resolver.TryResolve<SceneModule>()),
      _lifeModule(resolver.TryResolve<LifeModule>()),
      _timeModule(resolver.TryResolve<TimeModule>()) {}

void GameLoseState::OnEnter() {
    GameStateBase::OnEnter();
    // Not awaited: the loss below is committed at once while time is still slowing to 0.
    if (_timeModule) _timeModule->AdjustTimeScale(0, 0.6f).Forget();
    {
        // the loss commits whole: streak, life and what the subscribers count
        engine::PreferenceBatch batch;
        Prefs::WinStreak.Set(0);
        // spent before anyone hears of the loss, so subscribers see the new count
        if (_lifeModule && _lifeModule->IsEnabled()) _lifeModule->SpendLife();
        _bus->Publish(LevelLoseMessage{});
    }
    // Counted after the batch has closed. Outside a level there is no win system and the count is
    // 0.
    int remaining = RemainingCarrierCount(_sceneModule);
    if (_interactionModule) _interactionModule->EnableRestriction();
    if (_analyticsModule) {
        _analyticsModule->LoseGame({{"golds", Gold(_economyModule)}, {"remaining_carrier_count", remaining}});
    }
    if (_economyModule) _economyModule->TrackItems();
    if (_outcomeScreens) _outcomeScreens->ShowLose();
}

void GameLoseState::OnExit() {
    GameStateBase::OnExit();
    if (_interactionModule) _interactionModule->DisableRestriction();
}

GameReviveState::GameReviveState(engine::IObjectResolver& resolver)
    : GameStateBase(resolver),
      _screens(resolver.TryResolve<IGameScreens>()),
      _outcomeScreens(resolver.TryResolve<ILevelOutcomeScreens>()),
      _sceneModule(resolver.TryResolve<SceneModule>()),
      _hapticModule(resolver.TryResolve<HapticModule>()),
      _audioModule(resolver.TryResolve<AudioModule>()),
      _interactionModule(resolver.TryResolve<InteractionModule>()),
      _timeModule(resolver.TryResolve<TimeModule>()),
      _lifeModule(resolver.TryResolve<LifeModule>()),
      _remoteConfigModule(resolver.TryResolve<RemoteConfigModule>()) {}

void GameReviveState::Init() {
    // Without remote config both structs keep the values they were constructed with.
    if (!_remoteConfigModule) return;
    _giveUpConfig = _remoteConfigModule->GetDataClassNew<GiveUpConfig>();
    _paceConfig = _remoteConfigModule->GetDataClassNew<PaceConfig>();
}

void GameReviveState::OnEnter() {
    GameStateBase::OnEnter();
    if (_interactionModule) _interactionModule->EnableRestriction();
    Run(ExitToken()).Forget();
}

void GameReviveState::OnExit() {
    GameStateBase::OnExit();
    if (_interactionModule) _interactionModule->DisableRestriction();
}

// Steps are feedback, slowdown, give-up panel, then revive or lose. It ends in one of three ways:
// the player continues, the revive screen is shown with this state still active, or the lose state
// is requested.
engine::Task<> GameReviveState::Run(engine::CancellationToken token) {
    // Bound to this state: once it is left, no later step may act in another state.
    co_await engine::Delay(1.0f, false, token);
    if (_audioModule && _audioModule->Sounds) _audioModule->GetPlayer().Play(_audioModule->Sounds->Lose);
    if (_hapticModule) _hapticModule->PlayWarning();
    if (!_paceConfig.SlowerWhenGiveUp && _timeModule) {
        auto slow = _timeModule->AdjustTimeScale(0, 0.6f, 0.2f);
        // Awaited, unlike the slowdown in GameLoseState, so the panel and the revive offer come up
        // only once it has finished.
        co_await slow;
    }
    // The slowdown is given no token, so leaving the state during it is noticed only here.
    token.ThrowIfCancellationRequested();
    if (_giveUpConfig.ShowInLose && _screens) {
        auto flow = _screens->StartGiveUpFlow();
        // True moves on to the revive check. GameScreens also answers true when there is no HUD,
        // so a missing panel cannot leave the player stuck here.
        bool gaveUp = co_await flow;
        // continuing has asked for playing already
        if (!gaveUp) co_return;
        token.ThrowIfCancellationRequested();
    }
    auto revive = FromScene<ReviveSystem>(_sceneModule);
    // A revive needs enabled lives, a revive system in the scene that allows it, and a screen to
    // show it on. If one is missing the level is lost: outside a level, for example, revive is
    // null and GameLoseState follows.
    if (_lifeModule && _lifeModule->IsEnabled() && revive && revive->CanRevive() && _outcomeScreens)
        _outcomeScreens->ShowRevive();
    else
        Machine().RequestStateChange<GameLoseState>();
}

GameWinState::GameWinState(engine::IObjectResolver& resolver)
    : GameStateBase(resolver),
      _screens(resolver.TryResolve<IGameScreens>()),
      _outcomeScreens(resolver.TryResolve<ILevelOutcomeScreens>()),
      _sceneModule(resolver.TryResolve<SceneModule>()),
      _analyticsModule(resolver.TryResolve<AnalyticsModule>()),
      _hapticModule(resolver.TryResolve<HapticModule>()),
      _interactionModule(resolver.TryResolve<InteractionModule>()),
      _economyModule(resolver.TryResolve<EconomyModule>()),
      _remoteConfigModule(resolver.TryResolve<RemoteConfigModule>()),
      _sheets(resolver.TryResolve<SheetContainer>()) {}

void GameWinState::Init() {
    if (_remoteConfigModule)
        _levelAnimationConfig = _remoteConfigModule->GetDataClassNew<LevelAnimationConfig>();
}

// Themes other than Hard and SuperHard fall to WinReward. Missing sheets or an unreadable constant
// give 0, and Run still adds a gold entry with that amount.
int GameWinState::GetGoldRewardQuantity(ThemeType theme) const {
    auto key = theme == ThemeType::SuperHard ? GameConstant::SuperHardLevelReward
               : theme == ThemeType::Hard    ? GameConstant::HardLevelReward
                                             : GameConstant::WinReward;
    if (!_sheets || !_sheets->Constants) return 0;
    try {
        return _sheets->Constants->GetInt(key);
    } catch (const std::exception& e) {
        // a broken constant must not cost the player the level advance
        Log::Error("[GameWinState] No gold reward: {}", e.what());
        return 0;
    }
}

void GameWinState::OnEnter() {
    GameStateBase::OnEnter();
    Run(ExitToken()).Forget();
}

void GameWinState::OnExit() {
    GameStateBase::OnExit();
    // Run lifts the raycaster hold itself before the win screen, but the camera path and an early
    // exit do not get that far, so both holds are released here.
    if (_interactionModule) _interactionModule->DisableRestriction(this);
    if (_screens) _screens->RestoreRaycaster(this);
}

// Everything up to the end of the batch runs without a suspension, so the win is recorded before
// the state can be left. Only the wait and the win screen depend on the token.
engine::Task<> GameWinState::Run(engine::CancellationToken token) {
    // Shared because the win message hands the same list to its subscribers: whatever they have
    // added when Publish returns also reaches the analytics, the kept copy and the win screen.
    auto rewards = std::make_shared<std::vector<RewardInfo>>();
    // a transition level leaves through the camera, which starts the next level
    auto transition = FromScene<LevelTransitionData>(_sceneModule);
    bool leavesThroughCamera = transition && transition->Exit;
    {
        // The win commits whole: streak, level advance and the reward still to be granted, so a
        // kill leaves either the level before it or the level after it, reward kept.
        engine::PreferenceBatch batch;
        // With a streak of 2 and a best of 5 this stores 3 and leaves 5; with both at 5 it stores
        // 6 twice.
        int streak = Prefs::WinStreak.Plus(1);
        Prefs::WinStreak.Set(streak);
        Prefs::MaxWinStreak.Set(std::max(Prefs::MaxWinStreak.Value(), streak));

        auto theme = FromScene<ThemeType>(_sceneModule);
        // A scene without a theme counts as Default and earns the plain win reward.
        ThemeType levelTheme = theme ? *theme : ThemeType::Default;
        rewards->push_back({Item::Gold, GetGoldRewardQuantity(levelTheme)});
        _bus->Publish(LevelWinMessage{levelTheme, streak, rewards});

        int remaining = RemainingCarrierCount(_sceneModule);
        if (_interactionModule) _interactionModule->EnableRestriction(this);
        if (_screens) _screens->DisableRaycaster(this);
        if (_analyticsModule) {
            // Sent before the level advances, so code that reads Prefs::Level during this call
            // still sees the level just won.
            _analyticsModule->WinGame({{"golds", Gold(_economyModule)},
                                       {"rewards", *rewards},
                                       {"remaining_carrier_count", remaining}});
        }
        if (_economyModule) _economyModule->TrackItems();
        Prefs::Level.Set(Prefs::Level.Plus(1));
        // Kept under the same two conditions that lead to ShowWin below: no camera exit, and a
        // screen to show the rewards on.
        if (!leavesThroughCamera && _outcomeScreens) PendingWinRewards::Keep(*rewards);
    }
    // The camera path shows no win screen and keeps input held until OnExit.
    if (leavesThroughCamera) co_return;

    co_await engine::Delay(_levelAnimationConfig.Exit ? 3.0f : 1.5f, false, token);
    if (_hapticModule) _hapticModule->PlaySuccess();
    if (_screens) _screens->RestoreRaycaster(this);
    if (!_outcomeScreens) co_return;
    // The level has already been advanced in the batch, so after winning level 3 the screen is
    // given 4.
    _outcomeScreens->SetResults({Prefs::Level.Value(), rewards});
    _outcomeScreens->ShowWin();
}

// Only the scene and time modules are required, and Run uses them without a null test.
GameMainMenuState::GameMainMenuState(engine::IObjectResolver& resolver)
    : GameStateBase(resolver),
      _screens(resolver.TryResolve<IHomeScreens>()),
      _liveOpsModule(resolver.TryResolve<LiveOpsModule>()),
      _audioModule(resolver.TryResolve<AudioModule>()),
      _sceneModule(resolver.Resolve<SceneModule>()),
      _timeModule(resolver.Resolve<TimeModule>()),
      _analyticsModule(resolver.TryResolve<AnalyticsModule>()),
      _sheets(resolver.TryResolve<SheetContainer>()) {}

void GameMainMenuState::OnEnter() {
    GameStateBase::OnEnter();
    Run(ExitToken()).Forget();
}

void GameMainMenuState::OnExit() {
    GameStateBase::OnExit();
    if (_audioModule) _audioModule->DisableMusic();
}

engine::Task<> GameMainMenuState::Run(engine::CancellationToken token) {
    Prefs::ReturnHome.Set(false);
    // Not bound to this state: the scene load's own token governs it.
    co_await _sceneModule->Load(SceneIndexRefs::MainMenu);
    // The load runs on its own token and can finish after this state was left; the check keeps the
    // home music and screens from starting then.
    token.ThrowIfCancellationRequested();
    if (_analyticsModule) _analyticsModule->SetGameInteractable();
    _timeModule->Resume().Forget();
    if (_audioModule) {
        // The track is chosen before music is enabled, so that the previous one is not heard
        // first.
        if (_audioModule->Sounds) _audioModule->ChangeMusic(_audioModule->Sounds->MainMenuMusic);
        _audioModule->EnableMusic();
    }
    if (_liveOpsModule) _liveOpsModule->Update();
    // Without home screens there is no sequence, and so no refresh notification is scheduled
    // either.
    if (!_screens) co_return;
    _screens->ShowHomeNavigation();
    RunHomeSequence(token).Forget();
}

// Needs _screens, which Run has checked. Navigation is off while live-ops actions and the area
// presentation play one after the other, and comes back as the last step.
engine::Task<> GameMainMenuState::RunHomeSequence(engine::CancellationToken token) {
    _screens->DisableNavigation();
    _screens->UpdateArea();
    if (_liveOpsModule) {
        auto actions = _liveOpsModule->ApplyHomeActions();
        co_await actions;
        token.ThrowIfCancellationRequested();
    }
    const AreaSheetRow* unlocked = nullptr;
    if (_sheets && _sheets->Areas &&
        _sheets->Areas->TryGetCompletedArea(Prefs::Level.Value() + 1, unlocked)) {
        // The first area has no predecessor and passes null; an area with index 3 passes the one
        // at index 2.
        const AreaSheetRow* previous =
            unlocked->Index > 0 ? &_sheets->Areas->At(unlocked->Index - 1) : nullptr;
        auto presented = _screens->Complete(previous, *unlocked);
        co_await presented;
        token.ThrowIfCancellationRequested();
    }
    _screens->PlayAreaAnimation();
    ScheduleRefreshEventsNotification();
    _screens->RestoreNavigation();
}

// Keeps the smallest timestamp that is still ahead. At 10:00, rows for 09:00, 15:00 and 12:00 skip
// the first, take 15:00, then replace it with 12:00. A row due exactly now counts as past, and
// with no row left nothing is scheduled.
void GameMainMenuState::ScheduleRefreshEventsNotification() {
    if (!_sheets || !_sheets->LiveOps) return;
    auto now = TimeProvider::UtcNow();
    std::optional<engine::DateTimeOffset> chosen;
    for (const auto& row : *_sheets->LiveOps) {
        if (!row.RefreshTimestampUtc.HasValue()) continue;
        auto at = row.RefreshTimestampUtc.Value();
        if (now >= at) continue;
        if (chosen && at > *chosen) continue;
        chosen = at;
    }
    if (!chosen) return;
    // Rows are compared in UTC; only the chosen time is converted to local time for the
    // notification service.
    if (auto notifications = _resolver.TryResolve<INotificationService>())
        notifications->Schedule(Notifications::RefreshEvents, chosen->ToLocalTime());
}

}  // namespace tidewind
