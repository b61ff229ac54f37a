/*
 * Runs the popups through which a player pauses, leaves or restarts a level and refills lives.
 * Leaving from the pause screen goes straight to the next game state when no life is at stake;
 * otherwise the exit popup asks first, charges the life and then runs the action it was handed. A
 * confirmed restart checks the lives again and may pass on to the refill popup, which carries its
 * own pair of actions for refilled and closed. Screen changes are requests to the shared game
 * machine, while actions that wait for an ad hold a handle to their popup, since it may be gone
 * when the ad ends.
 */
#include "screens/level/level_popups.h"

#include <cmath>

#include "core/prefs/prefs.h"
#include "core/states/game_machine.h"
#include "core/vocabulary/extensions.h"
#include "data/remote/remote_config_module.h"
#include "data/sheets/sheet_container.h"
#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/time/time.h"
#include "gameplay/outcome/outcome_systems.h"
#include "screens/level/level_screen_links.h"
#include "services/ads/ads_module.h"
#include "services/analytics/analytics_module.h"
#include "services/economy/economy_module.h"
#include "services/economy/placements.h"
#include "services/haptics/haptic_module.h"
#include "services/lives/life_module.h"
#include "services/localization/localization.h"
#include "services/scenes/scene_module.h"
#include "services/settings/settings_module.h"
#include "ui/monitors/monitors.h"
#include "ui/monitors/transitions.h"
#include "ui/widgets/ui_elements.h"

namespace tidewind {

namespace SCE = StatefulComponentExtensions;

void ReportLevelExit(const std::shared_ptr<SceneModule>& sceneModule,
                     const std::shared_ptr<AnalyticsModule>& analyticsModule) {
    if (!analyticsModule) return;
    // The count comes from the level scene's own container, so this has to run before a state
    // change can take that scene away. Without a scene or a WinSystem the exit is still reported,
    // with a count of 0.
    auto* container = sceneModule ? sceneModule->Container() : nullptr;
    auto win = container ? container->TryResolve<WinSystem>() : nullptr;
    analyticsModule->ExitGame({{"remaining_carrier_count", win ? win->RemainingCarrierCount() : 0}});
}

// ---- the pause screen ----------------------------------------------------------------------

void SettingsPopupMonitor::Inject(engine::IObjectResolver& resolver) {
    MonitorBase::Inject(resolver);
    _settingsModule = resolver.TryResolve<SettingsModule>();
    _machine = resolver.TryResolve<GameMachine>();
    _lifeModule = resolver.TryResolve<LifeModule>();
    _analyticsModule = resolver.TryResolve<AnalyticsModule>();
    _sceneModule = resolver.TryResolve<SceneModule>();
}

void SettingsPopupMonitor::Setup() {
    MonitorBase::Setup();
    SetButtonListener(ButtonRole::Close, [this] { Close(); });
    SetButtonListener(ButtonRole::Home, [this] { Home(); });
    SetButtonListener(ButtonRole::Restart, [this] { Restart(); });
    SetButtonListener(ButtonRole::Support, [this] {
        auto* resolver = ScreensResolver();
        if (auto support = resolver ? resolver->TryResolve<ISupportPopup>() : nullptr)
            support->ShowPopup();
        else
            engine::Log::Info("[SettingsPopupMonitor] no support form to open");
    });
    // Ties one switch to one setter of the settings module. The result is null when the layout
    // lacks the object or its ToggleElement, which is why the stored pointers are checked again on
    // activation.
    auto toggle = [this](ObjectRole role, void (SettingsModule::*set)(bool)) -> ToggleElement* {
        auto* object = GetObject(role);
        auto* element = object ? object->GetComponent<ToggleElement>() : nullptr;
        if (element)
            element->AddSubscribe([this, set](bool on) {
                if (_settingsModule) ((*_settingsModule).*set)(on);
            });
        return element;
    };
    _sound = toggle(ObjectRole::Sound, &SettingsModule::SetSound);
    _music = toggle(ObjectRole::Music, &SettingsModule::SetMusic);
    _haptic = toggle(ObjectRole::Haptic, &SettingsModule::SetHaptic);
    _colorBlind = toggle(ObjectRole::ColorBlind, &SettingsModule::SetColorBlind);
}

void SettingsPopupMonitor::OnActivated() {
    MonitorBase::OnActivated();
    if (!_settingsModule) return;
    // The switches are set from the stored settings at every showing, so they also follow changes
    // made while the popup was closed.
    if (_sound) _sound->Initialize(_settingsModule->IsSoundActive());
    if (_music) _music->Initialize(_settingsModule->IsMusicActive());
    if (_haptic) _haptic->Initialize(_settingsModule->IsHapticActive());
    if (_colorBlind) _colorBlind->Initialize(_settingsModule->IsColorBlindActive());
}

void SettingsPopupMonitor::Close() {
    if (_monitors) _monitors->Deactivate(this);
    // Play resumes only from the settings state; closing the popup in another state leaves the
    // game where it is.
    if (_machine && _machine->IsInState("GameSettingsState"))
        _machine->RequestStateChange<GameStateNames::Playing>();
}

void SettingsPopupMonitor::Leave(StateRole ask, std::function<void()> direct,
                                 std::function<void()> confirmed) {
    // With lives missing, disabled or unlimited there is nothing to lose, so no question is asked.
    // This branch then does the reporting and the streak reset itself; on the other path
    // LevelExitMonitor::Confirm does both, and doing them here too would report the exit twice.
    if (!_lifeModule || !_lifeModule->IsEnabled() || _lifeModule->IsUnlimited()) {
        // Reported before direct() runs, because that action requests the state change and the
        // report still needs the level's container.
        ReportLevelExit(_sceneModule, _analyticsModule);
        Prefs::WinStreak.Set(0);
        direct();
        return;
    }
    auto* exit = _monitors ? _monitors->Get<LevelExitMonitor>() : nullptr;
    if (!exit) return;
    exit->SetConfirmCallback(std::move(confirmed));
    // The popup's OnActivated applies the Life state, so the state for the question is set after
    // activation.
    _monitors->Activate<LevelExitMonitor>();
    // the question names where confirming leads: home, or the level again
    exit->SetState(ask);
}

void SettingsPopupMonitor::Home() {
    // The action holds the machine itself rather than this popup, so it still works if the popup
    // is gone after the ad. Both paths share it because the main menu needs no life.
    auto machine = _machine;
    auto home = [machine] {
        if (machine) machine->RequestStateChange<GameStateNames::MainMenu>();
    };
    Leave(StateRole::MainMenu, home, home);
}

void SettingsPopupMonitor::Restart() {
    auto machine = _machine;
    // The confirmed path needs this popup again for RestartCheck, possibly after an ad; if it has
    // been destroyed by then, the handle yields null and nothing happens.
    engine::Handle<SettingsPopupMonitor> self(this);
    Leave(
        StateRole::Playing,
        [machine] {
            if (machine) machine->RequestStateChange<GameStateNames::Start>();
        },
        [self] {
            if (auto* s = self.Get()) s->RestartCheck();
        });
}

// After a confirmed restart: play again while a life is left, else offer the refill.
void SettingsPopupMonitor::RestartCheck() {
    if (!_machine) return;
    // Confirming has already spent a life. Starting from 2 leaves 1 and the level restarts;
    // starting from 1 leaves none and the refill is offered.
    if (_lifeModule && _lifeModule->IsLifeAvailable()) {
        _machine->RequestStateChange<GameStateNames::Start>();
        return;
    }
    auto machine = _machine;
    // Closing the offer leads to the main menu, and so does having no refill popup at all, so the
    // player is not left in a level already given up.
    if (!RefillLivesMonitor::Offer(
            _monitors, [machine] { machine->RequestStateChange<GameStateNames::Start>(); },
            [machine] { machine->RequestStateChange<GameStateNames::MainMenu>(); }))
        _machine->RequestStateChange<GameStateNames::MainMenu>();
}

// ---- the level-exit popup ------------------------------------------------------------------

void LevelExitMonitor::Inject(engine::IObjectResolver& resolver) {
    MonitorBase::Inject(resolver);
    _machine = resolver.TryResolve<GameMachine>();
    _lifeModule = resolver.TryResolve<LifeModule>();
    _adsModule = resolver.TryResolve<AdsModule>();
    _analyticsModule = resolver.TryResolve<AnalyticsModule>();
    _sceneModule = resolver.TryResolve<SceneModule>();
}

void LevelExitMonitor::Setup() {
    MonitorBase::Setup();
    SetButtonListener(ButtonRole::Confirm, [this] { Confirm(); });
    // Backing out only asks for play to resume: no life is spent, the streak stays and the confirm
    // action does not run.
    SetButtonListener(ButtonRole::Close, [this] {
        if (_machine) _machine->RequestStateChange<GameStateNames::Playing>();
    });
}

void LevelExitMonitor::OnActivated() {
    MonitorBase::OnActivated();
    auto* list = GetContainer(ContainerRole::Heart);
    auto* hearts = list ? list->GetComponent<HeartContainer>() : nullptr;
    // The 1 marks the heart that would be lost and matches the single SpendLife in Confirm.
    if (hearts && _lifeModule)
        hearts->RefreshHeartDisplay(_lifeModule->GetCurrentLife(), _lifeModule->GetMaxLife(), 1);
    UpdateContinueResultView();
}

void LevelExitMonitor::UpdateContinueResultView() {
    SetState(StateRole::Life);
}

void LevelExitMonitor::Confirm() {
    // Life, streak and report are settled before the ad, so they stand even if the ad never calls
    // back. The report also has to come before the confirm action, which may change the scene.
    if (_lifeModule) _lifeModule->SpendLife();
    Prefs::WinStreak.Set(0);
    ReportLevelExit(_sceneModule, _analyticsModule);
    engine::Handle<LevelExitMonitor> self(this);
    auto done = [self] {
        auto* s = self.Get();
        if (s && s->_onConfirm) s->_onConfirm();
    };
    // The action waits for the ad module to call back; without that module it runs at once.
    if (_adsModule)
        _adsModule->WatchInterstitial(Placements::LevelExit, {}, done);
    else
        done();
}

// ---- the refill popup ----------------------------------------------------------------------

StateRole RefillLivesMonitor::OfferState(bool firstRefillFree, bool lifeAvailable, bool freeRefillUsed) {
    // Free needs all three conditions: the offer is switched on, no life is left and the free
    // refill is unused. With one life left, or after the free refill was taken, the answer is
    // Gold.
    return firstRefillFree && !lifeAvailable && !freeRefillUsed ? StateRole::Free : StateRole::Gold;
}

bool RefillLivesMonitor::Offer(Monitors* monitors, std::function<void()> refill,
                               std::function<void()> close) {
    auto* popup = monitors ? monitors->TryGet<RefillLivesMonitor>() : nullptr;
    // On false both actions are dropped without being called, so the caller has to provide its own
    // way on, as RestartCheck does.
    if (!popup) {
        engine::Log::Warning("[RefillLivesMonitor] No refill popup in the game");
        return false;
    }
    // shown first: a showing clears the actions of the one before
    monitors->Additive<RefillLivesMonitor>(&NoTransition::Instance, true);
    popup->SetRefillCallback(std::move(refill));
    popup->SetCloseCallback(std::move(close));
    return true;
}

void RefillLivesMonitor::Inject(engine::IObjectResolver& resolver) {
    MonitorBase::Inject(resolver);
    _lifeModule = resolver.TryResolve<LifeModule>();
    _economyModule = resolver.TryResolve<EconomyModule>();
    _hapticModule = resolver.TryResolve<HapticModule>();
    _adsModule = resolver.TryResolve<AdsModule>();
    _sheets = resolver.TryResolve<SheetContainer>();
    _remoteConfig = resolver.TryResolve<RemoteConfigModule>();
}

void RefillLivesMonitor::Setup() {
    MonitorBase::Setup();
    SetButtonListener(ButtonRole::Close, [this] { CloseClicked(); });
    SetButtonListener(ButtonRole::Free, [this] { Free(); });
    SetButtonListener(ButtonRole::Gold, [this] { Gold(); });
    SetButtonListener(ButtonRole::RV, [this] { WatchRewarded(); });
    _refillTransaction.Placement = Placements::RefillLives;
    _refillTransaction.Item = Item::Gold;
    // The price is read once here, so the cost shown on activation and the amount Gold() charges
    // come from the same transaction.
    if (_sheets && _sheets->Constants)
        _refillTransaction.Units = _sheets->Constants->GetInt(GameConstant::RefillLives);
    if (_remoteConfig) _firstRefillFree = _remoteConfig->GetDataClassNew<RefillLivesConfig>().FirstRefillFree;
}

void RefillLivesMonitor::OnActivated() {
    MonitorBase::OnActivated();
    if (!_lifeModule) return;
    auto offer = OfferState(_firstRefillFree, _lifeModule->IsLifeAvailable(), Prefs::FreeLifeRefill.Value());
    bool full = _lifeModule->IsLifeFull();
    // Full lives override the offer, as there is nothing to refill. OfferState knows nothing of
    // this and may still answer Gold, hence the separate check on full before the rewarded button
    // is reported as shown.
    SetState(full ? StateRole::Close : offer);
    SetText(TextRole::Cost, std::to_string(_refillTransaction.Units));
    if (offer == StateRole::Gold && !full && _adsModule)
        _adsModule->OnRewardedButtonShown(Placements::RefillLives);
}

void RefillLivesMonitor::OnDeactivated() {
    MonitorBase::OnDeactivated();
    // Clearing both actions keeps them from running in a later showing. Code that closes the popup
    // and still needs an action must therefore take it out first.
    _refillCallback = nullptr;
    _closeCallback = nullptr;
}

void RefillLivesMonitor::Render() {
    MonitorBase::Render();
    if (!_lifeModule) return;
    SetText(TextRole::Time, _lifeModule->IsLifeFull()
                                ? Phrase::Full()
                                : Extensions::ToReadableString(_lifeModule->GetRemainingTime()));
    SetText(TextRole::Life, std::to_string(_lifeModule->GetCurrentLife()));
}

void RefillLivesMonitor::Refilled() {
    // Taken before closing: closing clears the actions, and the action may open the next screen.
    auto callback = std::move(_refillCallback);
    if (_monitors) _monitors->Deactivate(this);
    // The action is empty when the popup was opened without Offer; closing is then all that
    // happens.
    if (callback) callback();
}

void RefillLivesMonitor::Free() {
    // Once this flag is set, OfferState answers Gold from the next showing on.
    Prefs::FreeLifeRefill.Set(true);
    if (_hapticModule) _hapticModule->PlaySuccess();
    if (_lifeModule) _lifeModule->RefillLife();
    Refilled();
}

void RefillLivesMonitor::Gold() {
    if (!_economyModule) return;
    // When the gold does not suffice, the shop opens and this method returns without closing the
    // popup, so the actions stay in place and the purchase can be tried again.
    if (!_economyModule->TryConsume(_refillTransaction)) {
        if (_hapticModule) _hapticModule->PlayWarning();
        OpenShopPopup(ScreensResolver(), Placements::RefillLives);
        return;
    }
    if (_hapticModule) _hapticModule->PlaySuccess();
    if (_lifeModule) _lifeModule->RefillLife();
    Refilled();
}

void RefillLivesMonitor::WatchRewarded() {
    if (!_adsModule) return;
    engine::Handle<RefillLivesMonitor> self(this);
    _adsModule->WatchRewardedVideo(Placements::RefillLives, [self](bool watched) {
        auto* s = self.Get();
        // A popup closed meanwhile has nobody to give the life to.
        if (!watched || !s || !s->gameObject()->activeSelf()) return;
        if (s->_hapticModule) s->_hapticModule->PlaySuccess();
        // A video gives one life, while the free and gold paths refill them; all three end in
        // Refilled() and so continue with the same action.
        if (s->_lifeModule) s->_lifeModule->GainLife();
        s->Refilled();
    });
}

void RefillLivesMonitor::CloseClicked() {
    // Taken out before closing for the same reason as in Refilled(). The refill action is left
    // behind and cleared by OnDeactivated.
    auto callback = std::move(_closeCallback);
    if (_monitors) _monitors->Deactivate(this);
    if (callback) callback();
}

// ---- hearts --------------------------------------------------------------------------------

void HeartContainer::RefreshHeartDisplay(int current, int max, int spending) {
    // Emptied before anything can return early, so no heart of the previous display keeps pulsing.
    _pulsing.clear();
    auto* list = GetComponent<ContainerView>();
    if (!list) return;
    list->Clear();
    for (int i = 0; i < max; ++i) {
        auto* heart = list->AddStatefulComponent();
        auto* icon = heart ? SCE::GetImage(heart, ImageRole::Icon) : nullptr;
        if (!icon) continue;
        icon->color = i < current ? engine::Color{1, 1, 1, 1} : engine::Color{1, 1, 1, DimAlpha};
        // The last lit hearts are the ones at stake. With 3 of 5 lives and 1 to spend, hearts 0 to
        // 2 are bright, 3 and 4 are dim, and heart 2 pulses; with 0 lives none does.
        if (i >= current - spending && i < current) _pulsing.emplace_back(icon);
    }
}

float HeartContainer::PulseBlend(float unscaledTime) {
    float t = unscaledTime * PulseSpeed;
    // A triangle wave that repeats every 2 units of t: 0 gives 0, 0.5 gives 0.5, 1 gives 1, 1.5
    // gives 0.5 and 2 is back at 0.
    return 1 - std::abs(std::fmod(t, 2.0f) - 1);
}

void HeartContainer::Update() {
    // Unscaled time keeps the hearts pulsing while game time is stopped. One blend is shared, so
    // they pulse in step.
    float blend = PulseBlend(engine::Time::unscaledTime());
    for (auto& handle : _pulsing)
        if (auto* image = handle.Get()) image->color = {1, 1, 1, 1 + (DimAlpha - 1) * blend};
}

}  // namespace tidewind
