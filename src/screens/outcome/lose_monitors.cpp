/*
 * Runs the screens after a lost level: the revive offers, then the life and retry screens. Opening
 * a revive screen settles its price, which depends on whether the same scene has already seen a
 * loss. A press then pays with gold or a watched ad, or starts a store purchase; a granted revive
 * publishes a message and asks for the playing state. Giving up asks for the lose state. The retry
 * screens check lives, run an interstitial and ask for the start state or the main menu. Late ad
 * answers go through handles, since the screen may be gone by then.
 */
#include "screens/outcome/lose_monitors.h"

#include <algorithm>

#include "core/colors/theme_type.h"
#include "core/prefs/prefs.h"
#include "core/states/game_machine.h"
#include "data/remote/remote_config_module.h"
#include "data/sheets/sheet_container.h"
#include "engine/bus/message_bus.h"
#include "engine/di/lifetime_scope.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "gameplay/outcome/outcome_systems.h"
#include "screens/level/level_popups.h"
#include "screens/rewards/economy_monitor.h"
#include "screens/shop/shop_monitor.h"
#include "services/ads/ads_module.h"
#include "services/economy/economy_module.h"
#include "services/economy/placements.h"
#include "services/haptics/haptic_module.h"
#include "services/lives/life_module.h"
#include "services/localization/localization.h"
#include "services/purchasing/fulfill_purchase_handler.h"
#include "services/purchasing/purchasing_module.h"
#include "services/scenes/scene_module.h"
#include "ui/monitors/monitors.h"

namespace tidewind {
namespace Ext = StatefulComponentExtensions;

namespace {
constexpr const char* PlayingState = "GamePlayingState";
constexpr const char* LoseState = "GameLoseState";
constexpr const char* MainMenuState = "GameMainMenuState";
constexpr const char* StartState = "GameStartState";

// Resolves at the moment of the call, so the answer belongs to the current scene; null without a
// scene container.
template <class T>
std::shared_ptr<T> FromScene(const std::shared_ptr<SceneModule>& sceneModule) {
    auto* container = sceneModule ? sceneModule->Container() : nullptr;
    return container ? container->TryResolve<T>() : nullptr;
}

// Gives 0 when the sheet is absent or the value cannot be read, so a bad constant shows as a 0 on
// screen instead of an exception breaking off the activation.
int Constant(const std::shared_ptr<SheetContainer>& sheets, GameConstant key) {
    if (!sheets || !sheets->Constants) return 0;
    try {
        return sheets->Constants->GetInt(key);
    } catch (const std::exception& e) {
        engine::Log::Error("[LoseMonitors] Constant {} is unreadable: {}", static_cast<int>(key), e.what());
        return 0;
    }
}

void Request(const std::shared_ptr<GameMachine>& machine, const char* state) {
    if (machine) machine->RequestStateChange(std::string(state));
}

// The screen goes as its answer is given: the next state's screen may not replace it.
void Leave(Monitors* monitors, engine::Component* variant, const std::shared_ptr<GameMachine>& machine,
           const char* state) {
    if (monitors) monitors->Deactivate(variant->GetComponent<MonitorBase>());
    Request(machine, state);
}

// With no life left the refill popup answers on top of the lose screen; refilled or not, the
// player goes home (the level is entered again from there).
void OfferRefill(Monitors* monitors, const std::shared_ptr<GameMachine>& machine) {
    auto home = [machine] { Request(machine, MainMenuState); };
    // A false answer is taken to mean that no popup will call back, so home is called here to keep
    // the player from being stuck on the lose screen.
    if (!RefillLivesMonitor::Offer(monitors, home, home)) home();
}

// A view that lacks the state is left as it is, so one code path serves layouts with and without
// the optional states.
void SetStateIfAny(StatefulComponent* view, StateRole role) {
    if (view && view->HasState(RoleValue(role))) Ext::SetState(view, role);
}
}  // namespace

void RevivePrices::Build(const SheetContainer* sheets) {
    auto units = [sheets](GameConstant key) {
        if (!sheets || !sheets->Constants) return 0;
        try {
            return sheets->Constants->GetInt(key);
        } catch (const std::exception& e) {
            engine::Log::Error("[RevivePrices] Constant is unreadable: {}", e.what());
            return 0;
        }
    };
    _first = {};
    _first.Placement = Placements::Revive;
    _first.Item = Item::Gold;
    _first.Units = units(GameConstant::Revive);
    // The second price is a copy of the first with other units, so placement and item stay the
    // same for both. Absent or unreadable constants give 0 units.
    _second = _first;
    _second.Units = units(GameConstant::SecondRevive);
}

const EconomyTransaction& RevivePrices::Activate(const SceneScopeBase* scope) {
    // Compared before it is overwritten: the scope kept from the last call tells whether this is
    // another loss in the same scene. The first call in a scene gives false and the next gives
    // true; a null scope gives false. It therefore has to run once per loss, as a repeated call
    // would count as a later revive.
    _later = scope && _scope.Get() == scope;
    _scope = engine::Handle<SceneScopeBase>(const_cast<SceneScopeBase*>(scope));
    return Current();
}

std::deque<StateRole> BuildContinuePages(bool lavaQuestRun, bool streakPastCheckpoint) {
    std::deque<StateRole> pages;
    if (lavaQuestRun) pages.push_back(StateRole::TreasureHunt);
    if (streakPastCheckpoint) pages.push_back(StateRole::StreakTower);
    // There is at least one page, which lets the caller take the front without asking. Both flags
    // set give TreasureHunt, then StreakTower; neither gives Life alone.
    if (pages.empty()) pages.push_back(StateRole::Life);
    return pages;
}

void RefreshHearts(StatefulComponent* view, int lives, int max, int spending) {
    auto* hearts = view ? Ext::GetContainer(view, ContainerRole::Heart) : nullptr;
    auto* container = hearts ? hearts->Container.Get() : nullptr;
    if (!container) return;
    container->Clear();
    for (int i = 0; i < max; ++i) {
        auto* heart = container->AddStatefulComponent();
        if (!heart) break;
        // With 3 lives of 5 and 1 being spent, hearts 0 and 1 are Full, heart 2 is Lose and hearts
        // 3 and 4 are None. Spending 0 leaves out the Lose state, and with no lives left each
        // heart is None.
        StateRole state = i < lives - spending ? StateRole::Full
                          : i < lives          ? StateRole::Lose
                                               : StateRole::None;
        SetStateIfAny(heart, state);
    }
}

void ReviveVariantBase::Inject(engine::IObjectResolver& resolver) {
    MonitorVariantBase::Inject(resolver);
    _economyModule = resolver.TryResolve<EconomyModule>();
    _hapticModule = resolver.TryResolve<HapticModule>();
    _machine = resolver.TryResolve<GameMachine>();
    _sheets = resolver.TryResolve<SheetContainer>();
    _sceneModule = resolver.TryResolve<SceneModule>();
    _adsModule = resolver.TryResolve<AdsModule>();
    _lifeModule = resolver.TryResolve<LifeModule>();
    _remoteConfigModule = resolver.TryResolve<RemoteConfigModule>();
    _bus = resolver.TryResolve<engine::MessageBus>();
    _purchasingModule = resolver.TryResolve<PurchasingModule>();
    _fulfillPurchaseHandler = resolver.TryResolve<FulfillPurchaseHandler>();
    _gold->Inject(resolver);
}

void ReviveVariantBase::SetUpShared() {
    _prices.Build(_sheets.get());
    ListenForOffer();
}

// Settles the price for this loss, so an activation has to call it before writing the price text.
void ReviveVariantBase::ActivatePrice() {
    _prices.Activate(_sceneModule ? _sceneModule->Scope() : nullptr);
    _gold->Refresh();
}

LoseReason ReviveVariantBase::CurrentLoseReason() const {
    auto lose = FromScene<LoseSystem>(_sceneModule);
    // Falls back to ConveyorFull when the scene has no lose system.
    return lose ? lose->GetLoseReason() : LoseReason::ConveyorFull;
}

int ReviveVariantBase::CurrentLevel() const {
    // The stored level counts from 0 and the shown one from 1: a stored 9 is level 10.
    return Prefs::Level.Value() + 1;
}

void ReviveVariantBase::ReviveForGold(LoseReason reason) {
    // Gold is taken first, and the revive follows only if that succeeds. Otherwise the shop is
    // requested and this screen stays open, so the player can press again after buying.
    if (_economyModule && _economyModule->TryConsume(_prices.Current())) {
        Revived(reason, false);
        return;
    }
    if (_hapticModule) _hapticModule->PlayWarning();
    if (_bus) _bus->Publish(ShopPopupRequestMessage{Placements::Revive});
}

void ReviveVariantBase::Revived(LoseReason reason, bool rewarded) {
    if (_bus) _bus->Publish(ReviveMessage{reason, rewarded});
    Leave(_monitors, this, _machine, PlayingState);
}

void ReviveVariantBase::GiveUp() {
    Leave(_monitors, this, _machine, LoseState);
}

void ReviveVariantBase::ShowOfferPrice(StatefulComponent* offer) {
    if (!offer) return;
    SetPrice(offer, _purchasingModule ? _purchasingModule->GetProductMetadata(FailOfferProductId)
                                      : ProductMetadata{});
}

void ReviveVariantBase::BuyOffer() {
    if (_purchasingModule) _purchasingModule->StartPurchase(FailOfferProductId, "", Placements::Revive);
}

void ReviveVariantBase::ListenForOffer() {
    if (!_purchasingModule) return;
    _purchasingModule->AddPurchaseListener(FailOfferProductId, [this](const FulfillPurchaseArgs& args) {
        // a completion while this screen is not shown is the purchase layer's to grant
        if (!gameObject()->activeInHierarchy() || !_fulfillPurchaseHandler) return;
        _fulfillPurchaseHandler->HandlePurchase(args, Placements::Revive);
    });
}

bool ReviveMultiplePageVariant::OffersRewarded() const {
    // With a start level of 10, a stored level of 9 passes and 8 does not.
    return _rewardedAdsConfig.Revive && CurrentLevel() >= _rewardedAdsConfig.ReviveStartLevel;
}

void ReviveMultiplePageVariant::Setup() {
    ReviveVariantBase::Setup();
    _reason = GetInnerComponent(InnerComponentRole::Reason);
    _continue = GetInnerComponent(InnerComponentRole::Continue);
    _offer = _continue ? Ext::GetInnerComponent(_continue, InnerComponentRole::Offer) : nullptr;
    if (_reason) {
        // The listeners read _loseReason when pressed, so they use the reason found by the latest
        // activation, not a value from setup.
        Ext::SetButtonListener(_reason, ButtonRole::Revive, [this] { ReviveForGold(_loseReason); });
        Ext::SetButtonListener(_reason, ButtonRole::GiveUp, [this] { OnGiveUpReason(); });
        Ext::SetButtonListener(_reason, ButtonRole::RV, [this] { OnRewarded(); });
        _gold->Add(Ext::GetInnerComponent(_reason, InnerComponentRole::Gold), Placements::Revive);
    }
    if (_continue) {
        Ext::SetButtonListener(_continue, ButtonRole::Revive, [this] { ReviveForGold(_loseReason); });
        Ext::SetButtonListener(_continue, ButtonRole::Close, [this] { OnCloseContinue(); });
        Ext::SetButtonListener(_continue, ButtonRole::RV, [this] { OnRewarded(); });
        _gold->Add(Ext::GetInnerComponent(_continue, InnerComponentRole::Gold), Placements::Revive);
    }
    if (_offer) Ext::SetButtonListener(_offer, ButtonRole::Buy, [this] { BuyOffer(); });
    ShowOfferPrice(_offer);
    SetUpShared();
    if (_remoteConfigModule) _rewardedAdsConfig = _remoteConfigModule->GetDataClassNew<RewardedAdsConfig>();
}

void ReviveMultiplePageVariant::OnActivated() {
    ReviveVariantBase::OnActivated();
    SetState(StateRole::Reason);
    _loseReason = CurrentLoseReason();
    // Reset comes first, then the reason's state and the optional RV state on top, so nothing from
    // an earlier loss shows through.
    SetStateIfAny(_reason, StateRole::Reset);
    SetStateIfAny(_reason,
                  _loseReason == LoseReason::CantCompleteCarrier ? StateRole::Ice : StateRole::Truck);
    if (OffersRewarded()) SetStateIfAny(_reason, StateRole::RV);
    ActivatePrice();
    if (_reason) Ext::SetText(_reason, TextRole::Price, std::to_string(_prices.Current().Units));

    // Each loss asks afresh what giving up would cost: pages left from an earlier loss in
    // this level would show a cost that no longer holds.
    bool lavaRun = Prefs::LavaQuestGame.HasValue();
    bool pastCheckpoint = false;
    int streak = 0, checkpoint = 0;
    if (Prefs::StreakTowerSave.HasValue() && _sheets && _sheets->StreakTower) {
        streak = Prefs::StreakTowerSave.Value().CurrentWinStreak;
        const StreakTowerSheet::Stage* stage = nullptr;
        // The last matching row wins, so the rows need rising milestones. With milestones 5, 10
        // and 20, a streak of 12 gives checkpoint 10 and counts as past it; a streak of 10 does
        // not, and a streak of 3 finds no stage.
        for (const auto& s : *_sheets->StreakTower)
            if (s.StageMilestone <= streak) stage = &s;
        if (stage) {
            checkpoint = stage->StageMilestone;
            pastCheckpoint = streak > checkpoint;
        }
    }
    if (pastCheckpoint && _continue)
        if (auto* tower = Ext::GetInnerComponent(_continue, InnerComponentRole::StreakTower)) {
            Ext::SetText(tower, TextRole::WinStreak, std::to_string(streak));
            Ext::SetText(tower, TextRole::Checkpoint, std::to_string(checkpoint));
        }
    _pages = BuildContinuePages(lavaRun, pastCheckpoint);
    // Kept after it leaves the queue, because closing the last page still has to know which kind
    // of page came first. The page is set up now, while the Reason state still shows.
    _firstPage = _pages.front();
    _pages.pop_front();
    ShowPage(*_firstPage);
}

void ReviveMultiplePageVariant::ShowPage(StateRole page) {
    SetStateIfAny(_continue, StateRole::Reset);
    SetStateIfAny(_continue, page);
    if (OffersRewarded()) SetStateIfAny(_continue, StateRole::RV);
}

void ReviveMultiplePageVariant::OnGiveUpReason() {
    // Giving up does not leave yet: it opens the first continue page, prepared at activation.
    SetState(StateRole::Continue);
    if (_continue) Ext::SetText(_continue, TextRole::Price, std::to_string(_prices.Current().Units));
}

void ReviveMultiplePageVariant::OnCloseContinue() {
    // Each close moves one page on. With TreasureHunt and StreakTower, the first close shows
    // StreakTower and the second gives up.
    if (!_pages.empty()) {
        auto page = _pages.front();
        _pages.pop_front();
        ShowPage(page);
        return;
    }
    // A first page other than Life means a run or streak was at stake; the flag makes the retry
    // popup lead to the main menu instead of a new start.
    if (_firstPage && *_firstPage != StateRole::Life) Prefs::ReturnHome.Set(true);
    GiveUp();
}

void ReviveMultiplePageVariant::OnRewarded() {
    if (!_adsModule) return;
    engine::Handle<ReviveMultiplePageVariant> self(this);
    // The reason is taken at the press, and the handle covers a screen destroyed while the ad
    // plays.
    auto reason = _loseReason;
    auto machine = _machine;
    _adsModule->WatchRewardedVideo(Placements::Revive, [self, reason, machine](bool watched) {
        auto* variant = self.Get();
        // an answer that comes once the revive offer is over changes nothing
        if (!watched || !variant || !machine || !machine->IsInState("GameReviveState")) return;
        variant->Revived(reason, true);
    });
}

void ReviveSinglePageVariant::Setup() {
    ReviveVariantBase::Setup();
    // Pays for the loss that happened: a stalled board needs its ice broken, not a slot.
    SetButtonListener(ButtonRole::Revive, [this] { ReviveForGold(CurrentLoseReason()); });
    SetButtonListener(ButtonRole::GiveUp, [this] { GiveUp(); });
    auto* offer = GetInnerComponent(InnerComponentRole::Offer);
    if (offer) Ext::SetButtonListener(offer, ButtonRole::Buy, [this] { BuyOffer(); });
    ShowOfferPrice(offer);
    _gold->Add(GetInnerComponent(InnerComponentRole::Gold), Placements::Revive);
    SetUpShared();
}

void ReviveSinglePageVariant::OnActivated() {
    ReviveVariantBase::OnActivated();
    ActivatePrice();
    SetText(TextRole::CurrentLevel, Localization::Format("level", CurrentLevel()));
    SetText(TextRole::Cost, std::to_string(_prices.Current().Units));
    // The 1 draws the heart that giving up would cost as Lose.
    if (_lifeModule) RefreshHearts(View(), _lifeModule->GetCurrentLife(), _lifeModule->GetMaxLife(), 1);
}

void LoseLifeVariant::Inject(engine::IObjectResolver& resolver) {
    MonitorVariantBase::Inject(resolver);
    _machine = resolver.TryResolve<GameMachine>();
    _adsModule = resolver.TryResolve<AdsModule>();
    _lifeModule = resolver.TryResolve<LifeModule>();
}

void LoseLifeVariant::Setup() {
    MonitorVariantBase::Setup();
    SetButtonListener(ButtonRole::Continue, [this] { OnContinue(); });
}

std::string LoseLifeVariant::NextLifeText(int totalSeconds) {
    // Negative time counts as 0. 125 gives "2m 5s", 45 gives " 45s" with a leading space, and 3600
    // gives "60m 0s", as hours are not split off.
    int minutes = std::max(0, totalSeconds) / 60;
    int seconds = std::max(0, totalSeconds) % 60;
    std::string text = minutes > 0 ? std::to_string(minutes) + "m" : "";
    return text + " " + std::to_string(seconds) + "s";
}

void LoseLifeVariant::OnActivated() {
    MonitorVariantBase::OnActivated();
    bool showLife = _lifeModule && _lifeModule->IsEnabled() && !_lifeModule->IsUnlimited();
    if (auto* life = GetObject(ObjectRole::Life)) life->SetActive(showLife);
    // Spending is 0 here, so no heart is drawn as Lose.
    if (_lifeModule) RefreshHearts(View(), _lifeModule->GetCurrentLife(), _lifeModule->GetMaxLife(), 0);
}

void LoseLifeVariant::Render() {
    MonitorVariantBase::Render();
    if (!_lifeModule) return;
    auto remaining = _lifeModule->GetRemainingTime();
    SetText(TextRole::Time, NextLifeText(static_cast<int>(remaining.TotalSeconds())));
}

void LoseLifeVariant::OnContinue() {
    if (_lifeModule && !_lifeModule->IsLifeAvailable()) return OfferRefill(_monitors, _machine);
    engine::Handle<LoseLifeVariant> self(this);
    auto machine = _machine;
    auto* monitors = _monitors;
    // The ad may answer after the screen is destroyed, so the callback holds its own copies and
    // checks the handle; a vanished screen changes no state. With no ads module it runs at once.
    auto again = [self, monitors, machine] {
        if (auto* variant = self.Get()) Leave(monitors, variant, machine, StartState);
    };
    if (_adsModule)
        _adsModule->WatchInterstitial(Placements::LevelLoseContinue, {}, again);
    else
        again();
}

void LosePopupVariant::Inject(engine::IObjectResolver& resolver) {
    MonitorVariantBase::Inject(resolver);
    _machine = resolver.TryResolve<GameMachine>();
    _adsModule = resolver.TryResolve<AdsModule>();
    _lifeModule = resolver.TryResolve<LifeModule>();
    _sceneModule = resolver.TryResolve<SceneModule>();
    _sheets = resolver.TryResolve<SheetContainer>();
}

void LosePopupVariant::Setup() {
    MonitorVariantBase::Setup();
    SetButtonListener(ButtonRole::TryAgain, [this] { OnTryAgain(); });
    SetButtonListener(ButtonRole::Close, [this] { Leave(_monitors, this, _machine, MainMenuState); });
}

void LosePopupVariant::OnActivated() {
    MonitorVariantBase::OnActivated();
    auto theme = FromScene<ThemeType>(_sceneModule);
    // A scene that registers no theme counts as Default, which takes the plain look and the
    // WinReward amount.
    ThemeType levelTheme = theme ? *theme : ThemeType::Default;
    SetState(StateRole::Reset);
    if (levelTheme == ThemeType::Hard) SetState(StateRole::Hard);
    if (levelTheme == ThemeType::SuperHard) SetState(StateRole::SuperHard);
    SetFormattedText(TextRole::CurrentLevel, {std::to_string(Prefs::Level.Value() + 1)});
    auto key = levelTheme == ThemeType::SuperHard ? GameConstant::SuperHardLevelReward
               : levelTheme == ThemeType::Hard    ? GameConstant::HardLevelReward
                                                  : GameConstant::WinReward;
    SetText(TextRole::Reward, std::to_string(Constant(_sheets, key)));
}

void LosePopupVariant::OnTryAgain() {
    if (_lifeModule && !_lifeModule->IsLifeAvailable()) return OfferRefill(_monitors, _machine);
    engine::Handle<LosePopupVariant> self(this);
    auto machine = _machine;
    auto* monitors = _monitors;
    auto again = [self, monitors, machine] {
        // ReturnHome is read when the ad is over, not at the press. Closing the continue pages of
        // a run or streak sets it, so a retry then leads home.
        if (auto* variant = self.Get())
            Leave(monitors, variant, machine, Prefs::ReturnHome.Value() ? MainMenuState : StartState);
    };
    if (_adsModule)
        _adsModule->WatchInterstitial(Placements::LevelLoseContinue, {}, again);
    else
        again();
}

}  // namespace tidewind
