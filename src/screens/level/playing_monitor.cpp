/*
 * Runs the level HUD while a level is played: it shows level number and gold, plays the hard-level
 * banner, follows the hold input every frame and offers a way on when the conveyor is full. Setup
 * binds buttons and bus messages, OnActivated refreshes what depends on the level, and Render
 * drives the hold hint and the vignette. The give-up panel is a suspended coroutine:
 * StartGiveUpFlow waits on a completion source that the panel's buttons, a new panel, a
 * reactivation or a deactivation settles. The scene container's address tells one level load from
 * another. Callbacks that may run after an await or a tween hold handles and test them before use.
 */
#include "screens/level/playing_monitor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/colors/theme_type.h"
#include "core/game/game.h"
#include "core/prefs/prefs.h"
#include "core/states/game_machine.h"
#include "core/vocabulary/extensions.h"
#include "data/remote/remote_config_module.h"
#include "data/sheets/sheet_container.h"
#include "engine/async/loop_awaiters.h"
#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/time/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "gameplay/conveyor/conveyor_systems.h"
#include "gameplay/features/boosters.h"
#include "gameplay/outcome/outcome_messages.h"
#include "gameplay/outcome/outcome_systems.h"
#include "screens/level/booster_bar.h"
#include "screens/level/level_screen_links.h"
#include "screens/rewards/economy_monitor.h"
#include "screens/rewards/fulfill_reward_monitor.h"
#include "services/ads/ads_module.h"
#include "services/analytics/analytics_module.h"
#include "services/debug/debug_messages.h"
#include "services/economy/economy_module.h"
#include "services/economy/placements.h"
#include "services/haptics/haptic_module.h"
#include "services/scenes/scene_module.h"
#include "ui/monitors/monitors.h"

namespace tidewind {

namespace SCE = StatefulComponentExtensions;
using engine::Ease;
using engine::Tween;
using engine::TweenClock;

namespace {
// What "almost nothing" scales to: a zero scale would collapse the layout.
constexpr float AlmostZero = std::numeric_limits<float>::denorm_min();
}  // namespace

// Looks in the loaded scene's container, not in the resolver passed to Inject, because these
// objects belong to one level. The result can be null, for example with no scene loaded, so
// callers test it.
template <class T>
std::shared_ptr<T> PlayingMonitor::FromScene() const {
    auto* container = _sceneModule ? _sceneModule->Container() : nullptr;
    return container ? container->TryResolve<T>() : nullptr;
}

// Everything is fetched with TryResolve, so a service may be absent. The other methods test these
// pointers before using them, and new code has to do the same.
void PlayingMonitor::Inject(engine::IObjectResolver& resolver) {
    MonitorBase::Inject(resolver);
    _machine = resolver.TryResolve<GameMachine>();
    _sheets = resolver.TryResolve<SheetContainer>();
    _sceneModule = resolver.TryResolve<SceneModule>();
    _analyticsModule = resolver.TryResolve<AnalyticsModule>();
    _remoteConfig = resolver.TryResolve<RemoteConfigModule>();
    _hapticModule = resolver.TryResolve<HapticModule>();
    _economyModule = resolver.TryResolve<EconomyModule>();
    _adsModule = resolver.TryResolve<AdsModule>();
    _bus = resolver.TryResolve<engine::MessageBus>();
}

void PlayingMonitor::Setup() {
    MonitorBase::Setup();
    // Without remote config the members keep their default-constructed values, and the rest of the
    // setup runs on those.
    if (_remoteConfig) {
        _capacityConfig = _remoteConfig->GetDataClassNew<CapacityConfig>();
        _coinConfig = _remoteConfig->GetDataClassNew<CoinConfig>();
        (void)_remoteConfig->GetDataClassNew<BoosterConfig>();
        _rewardedAdsConfig = _remoteConfig->GetDataClassNew<RewardedAdsConfig>();
        _paceConfig = _remoteConfig->GetDataClassNew<PaceConfig>();
        _egpConfig = _remoteConfig->GetDataClassNew<EGPConfig>();
    }
    // The reset comes first, then the optional states on top of it. The two flags are independent,
    // so both, one or neither may follow.
    SetState(StateRole::Reset);
    if (_capacityConfig.ShowInGame) SetState(StateRole::Capacity);
    if (_coinConfig.ShowInGame) SetState(StateRole::Gold);

    if (auto* bar = GetInnerComponent(InnerComponentRole::Booster))
        _boosterContainer = bar->GetComponent<BoosterContainer>();
    _giveUpPanel = GetInnerComponent(InnerComponentRole::GiveUp);
    // The state is tested at the tap, not when the listener is bound, so pausing works only from
    // the playing state and a tap during the tutorial does nothing.
    SetButtonListener(ButtonRole::Settings, [this] {
        if (_machine && _machine->IsInState("GamePlayingState"))
            _machine->RequestStateChange<GameStateNames::Settings>();
    });

    BindDebugPanel();
    // Buying gold or boosters while the panel is open changes what it should show. A hidden panel
    // is skipped here because StartGiveUpFlow refreshes it on opening.
    if (_giveUpPanel && _bus)
        *_subscriptions += _bus->Subscribe<EconomyUpdateMessage>([this](const EconomyUpdateMessage&) {
            if (_giveUpPanel->gameObject()->activeSelf()) RefreshGiveUpPanel();
        });
    if (_giveUpPanel) {
        SCE::SetButtonListener(_giveUpPanel, ButtonRole::GiveUp, [this] { GiveUp(); });
        SCE::SetButtonListener(_giveUpPanel, ButtonRole::Continue, [this] { ContinueAfterFullConveyor(); });
        SCE::SetButtonListener(_giveUpPanel, ButtonRole::RV, [this] { WatchGiveUpRewarded(); });
    }

    if (auto* dark = GetImage(ImageRole::Dark)) dark->gameObject()->SetActive(false);
    ShowGoldBalance();
    if (auto* vignette = GetImage(ImageRole::Vignette)) {
        _vignette = vignette;
        vignette->color = {1, 1, 1, 0};
    }
    // The hint is hidden through its alpha, which FadeHint later animates. If the object has no
    // CanvasGroup the handle stays empty and the fades write nothing.
    if (auto* hold = GetObject(ObjectRole::Hold)) {
        _holdHint = hold->GetComponent<engine::CanvasGroup>();
        if (auto* group = _holdHint.Get()) group->alpha = 0;
    }
    // The current level counts as the last one with a hold. A player who starts at index 10
    // therefore sees no hint until index 15, as 15 - 10 is the first gap that reaches 5.
    _lastHoldLevel = Prefs::Level.Value();
}

// The gold counter on the HUD, kept by the economy counters; until that screen is part of the
// layer the HUD shows the balance itself.
void PlayingMonitor::ShowGoldBalance() {
    auto* gold = GetInnerComponent(InnerComponentRole::Gold);
    if (!gold) return;
    // When the economy screen exists it takes over the counter. Returning here keeps this class
    // from also subscribing and writing to the same text.
    if (auto* counters = _monitors ? _monitors->TryGet<EconomyMonitor>() : nullptr) {
        counters->AddItemView(Item::Gold, gold, Placements::InGame);
        return;
    }
    if (!_economyModule) return;
    // Holds the view pointer by value, because the bus subscription below keeps a copy of this
    // lambda long after the method has returned.
    auto show = [gold](int amount) { SCE::SetText(gold, TextRole::Quantity, std::to_string(amount)); };
    show(_economyModule->GetAmount(Item::Gold));
    SCE::SetButtonListener(gold, ButtonRole::Select,
                           [this] { OpenShopPopup(ScreensResolver(), Placements::InGame); });
    if (_bus)
        *_subscriptions += _bus->Subscribe<EconomyUpdateMessage>([show](const EconomyUpdateMessage& m) {
            // The message carries the new total, not a difference, so the text is replaced and
            // never summed up here. Updates for other items are ignored.
            if (m.Transaction.Item == Item::Gold) show(m.NewAmount);
        });
}

void PlayingMonitor::OnActivated() {
    MonitorBase::OnActivated();
    // what a reward reveal gives while playing flies to this HUD: gold to its counter, boosters
    // to their slots
    if (auto* reveal = _monitors ? _monitors->TryGet<FulfillRewardMonitor>() : nullptr) {
        // The reveal keeps this lookup and calls it later, so it goes through a handle and answers
        // null once the HUD is gone.
        engine::Handle<PlayingMonitor> self(this);
        reveal->SetTargetViews("GamePlayingState",
                               {View(), [self](Item item) -> engine::Transform* {
                                    auto* me = self.Get();
                                    auto* bar = me ? me->Boosters() : nullptr;
                                    if (!bar) return nullptr;
                                    // The table maps booster type to item, so finding the type for
                                    // an item means searching it by value. An item with no
                                    // booster, or a booster with no slot on the bar, ends in null.
                                    for (const auto& [type, booster] : Extensions::BoosterItemByBoosterType())
                                        if (booster == item)
                                            if (auto* view = bar->GetBoosterView(type))
                                                return view->transform();
                                    return nullptr;
                                }});
    }
    // Playing again without the panel's answer: the revive was settled elsewhere.
    if (_giveUp) _giveUp->TrySetResult(false);
    // A banner interrupted halfway does not reach its own SetActive(false) in PlayBanner. Both are
    // hidden here, before PlayThemeBanner may show one again.
    for (auto role : {InnerComponentRole::HardLevel, InnerComponentRole::SuperHardLevel})
        if (auto* banner = GetInnerComponent(role)) banner->gameObject()->SetActive(false);
    if (_giveUpPanel) _giveUpPanel->gameObject()->SetActive(false);
    // Must be set before PlayThemeBanner, which compares it with the last load it handled. The
    // pointer is kept only for comparison and is never dereferenced.
    _sceneContainer = _sceneModule ? _sceneModule->Container() : nullptr;
    int level = Prefs::Level.Value();
    // Level indexes start at 0, so the first level has no previous one to go to.
    if (_debugPanel)
        if (auto* previous = SCE::GetButton(_debugPanel, ButtonRole::PreviousLevel))
            previous->gameObject()->SetActive(level > 0);
    // The stored level is 0-based and the shown one 1-based: index 0 reads as level 1.
    SetFormattedText(TextRole::CurrentLevel, {std::to_string(level + 1)});
    RefreshDebugTexts();
    if (_boosterContainer) {
        _boosterContainer->gameObject()->SetActive(true);
        _boosterContainer->RefreshElements();
    }
    // Not awaited, since the banner may have to wait for the tutorial to end while the rest of the
    // activation goes on.
    PlayThemeBanner().Forget();
    // Kept until the next activation. UpdateHold does nothing while this is null or once another
    // scene container is loaded.
    _conveyorSpeedSystem = FromScene<ConveyorSpeedSystem>();
}

void PlayingMonitor::OnDeactivated() {
    MonitorBase::OnDeactivated();
    // Leaving the level with the panel open counts as giving up; the caller's own token stops it.
    if (_giveUp) _giveUp->TrySetResult(true);
    ResetHold();
}

// The motions are cancelled before the alphas are zeroed, otherwise a running tween could write
// its own value over them. _lastHoldLevel is left alone, so a pause does not bring the hint back
// early.
void PlayingMonitor::ResetHold() {
    _vignetteMotions->Cancel();
    _hintMotions->Cancel();
    _isHolding = false;
    _isHoldTutorialActive = false;
    if (auto* group = _holdHint.Get()) group->alpha = 0;
    if (auto* vignette = _vignette.Get()) vignette->color = {1, 1, 1, 0};
}

// ---- the hard-level banner -----------------------------------------------------------------

std::optional<InnerComponentRole> PlayingMonitor::BannerFor(ThemeType theme) {
    if (theme == ThemeType::Hard) return InnerComponentRole::HardLevel;
    if (theme == ThemeType::SuperHard) return InnerComponentRole::SuperHardLevel;
    return std::nullopt;
}

engine::Task<> PlayingMonitor::PlayThemeBanner() {
    // Once per level load: a level shown again after a pause keeps quiet.
    if (_sceneContainer == _bannerScene) co_return;
    // Marked before the wait below, so that a second activation of the same load during the
    // tutorial does not start a second banner.
    _bannerScene = _sceneContainer;
    auto token = _sceneModule ? _sceneModule->SceneLoadToken() : engine::CancellationToken{};
    engine::Handle<PlayingMonitor> self(this);
    // Polls once a frame until the tutorial is over. The screen can be destroyed during any of
    // these frames, hence the handle test after each await and before members are read again.
    while (_machine && _machine->IsInState("GameTutorialState")) {
        co_await engine::NextFrame(token);
        if (!self.Get()) co_return;
    }
    auto theme = FromScene<ThemeType>();
    auto role = theme ? BannerFor(*theme) : std::nullopt;
    if (!role) co_return;
    if (auto* banner = GetInnerComponent(*role)) co_await PlayBanner(banner);
}

// Plays about 1.8 seconds in all: 0.7 to come in, 0.5 at rest and 0.6 to leave. The tweens are
// bound to the scene load's token, as are the delays between them.
engine::Task<> PlayingMonitor::PlayBanner(StatefulComponent* banner) {
    auto token = _sceneModule ? _sceneModule->SceneLoadToken() : engine::CancellationToken{};
    // The coroutine outlives several frames, so after the first await it reaches the banner only
    // through handles, never through the raw pointer.
    engine::Handle<engine::GameObject> object(banner->gameObject());
    object.Get()->SetActive(true);
    engine::Handle<engine::CanvasGroup> group(banner->GetComponent<engine::CanvasGroup>());
    auto* rootObject = SCE::GetObject(banner, ObjectRole::Root);
    // Moves and scales the banner's Root object when there is one, else the banner itself. If
    // neither has a RectTransform the handle is empty and only the fade is seen.
    engine::Handle<engine::RectTransform> root(
        rootObject && rootObject->Object.Get()
            ? dynamic_cast<engine::RectTransform*>(rootObject->Object.Get()->transform())
            : dynamic_cast<engine::RectTransform*>(banner->transform()));
    auto alpha = [group](float a) {
        if (auto* g = group.Get()) g->alpha = a;
    };
    auto scale = [root](float s) {
        if (auto* r = root.Get()) r->SetLocalScale({s, s, s});
    };
    auto position = [root](engine::Vector2 p) {
        if (auto* r = root.Get()) r->SetAnchoredPosition(p);
    };
    engine::Vector2 away{0, 1000}, home{0, 0};
    // The three tweens run side by side and are not awaited. The 0.7 second delay after them
    // matches the longest, the scale, so the rest period starts when all have ended.
    Tween::Create(0.0f, 1.0f, 0.3f).Bind(alpha).AddTo(token);
    Tween::Create(AlmostZero, 1.0f, 0.7f).WithEase(Ease::InOutBack).Bind(scale).AddTo(token);
    Tween::Create(away, home, 0.6f).WithEase(Ease::InOutBack).Bind(position).AddTo(token);
    co_await engine::Delay(0.7f, false, token);
    co_await engine::Delay(0.5f, false, token);
    Tween::Create(home, away, 0.6f).WithEase(Ease::InOutBack).Bind(position).AddTo(token);
    Tween::Create(1.0f, 0.0f, 0.4f).Bind(alpha).AddTo(token);
    Tween::Create(1.0f, AlmostZero, 0.6f).WithEase(Ease::InBack).Bind(scale).AddTo(token);
    // Waits for the longest of the leaving tweens, 0.6 seconds, so the object is not switched off
    // while it is still moving.
    co_await engine::Delay(0.6f, false, token);
    if (auto* o = object.Get()) o->SetActive(false);
}

// ---- hold to speed -------------------------------------------------------------------------

bool PlayingMonitor::HoldHintWanted(int level, int lastHoldLevel, bool held, bool lastCarrier) {
    // The first three levels, indexes 0 to 2, are never suppressed. From index 3 on the hint stays
    // away for five levels after a hold: with the last hold at 3, level 7 gives 4 and is quiet,
    // level 8 gives 5 and may show it.
    bool suppressed = level >= 3 && level - lastHoldLevel < 5;
    return !suppressed && !held && lastCarrier;
}

void PlayingMonitor::Render() {
    MonitorBase::Render();
    UpdateHold();
}

void PlayingMonitor::UpdateHold() {
    if (!_paceConfig.HoldToSpeed || !_machine) return;
    if (!_machine->IsInState("GamePlayingState") && !_machine->IsInState("GameTutorialState")) return;
    // A level loaded since activation has its own systems.
    if (!_sceneModule || _sceneModule->Container() != _sceneContainer || !_conveyorSpeedSystem) return;
    bool held = _conveyorSpeedSystem->IsHoldInputActive();
    int level = Prefs::Level.Value();
    bool show = HoldHintWanted(level, _lastHoldLevel, held, _conveyorSpeedSystem->IsLastCarrier());
    // FadeHint is called only when the wish changes. Calling it every frame would restart the
    // tween each time and the hint would never finish fading.
    if (show != _isHoldTutorialActive) FadeHint(show);
    // Reacts to the moment the hold begins, not to every held frame. Storing the level here is
    // what starts the five-level gap in HoldHintWanted.
    if (held && !_isHolding) {
        _isHolding = true;
        _lastHoldLevel = level;
        _vignetteMotions->Cancel();
        engine::Handle<PlayingMonitor> self(this);
        engine::Handle<engine::Graphic> vignette = _vignette;
        // Fades the vignette in to 0.5 and then hands over to the pulse. The unscaled clock keeps
        // the effect at its own pace even when the game's time scale is changed or zero.
        _vignetteMotions->Add(Tween::Create(0.0f, VignetteAlpha, HintFadeSeconds)
                                  .WithEase(Ease::OutQuad)
                                  .WithClock(TweenClock::Unscaled)
                                  .WithOnComplete([self] {
                                      if (auto* s = self.Get())
                                          s->StartVignettePulse(VignetteAlpha, VignettePulseAlpha);
                                  })
                                  .Bind([vignette](float a) {
                                      if (auto* v = vignette.Get()) v->color.a = a;
                                  }));
    } else if (!held && _isHolding) {
        _isHolding = false;
        _vignetteMotions->Cancel();
        engine::Handle<engine::Graphic> vignette = _vignette;
        // A release can come in the middle of the fade-in or of a pulse, so the fade-out starts
        // from the alpha at that moment. Starting from a fixed value would make the vignette jump.
        float from = vignette.Get() ? vignette.Get()->color.a : 0;
        _vignetteMotions->Add(Tween::Create(from, 0.0f, HintFadeSeconds)
                                  .WithEase(Ease::OutQuad)
                                  .WithClock(TweenClock::Unscaled)
                                  .Bind([vignette](float a) {
                                      if (auto* v = vignette.Get()) v->color.a = a;
                                  }));
    }
}

// One pass of the endless pulse; the next goes back the other way.
void PlayingMonitor::StartVignettePulse(float from, float to) {
    // A pass that completes after the hold has ended must not start another, or the vignette would
    // pulse with nobody holding.
    if (!_isHolding) return;
    engine::Handle<PlayingMonitor> self(this);
    engine::Handle<engine::Graphic> vignette = _vignette;
    // Each pass joins the same motion group as the fades, so one Cancel on release or deactivation
    // stops the whole chain.
    _vignetteMotions->Add(Tween::Create(from, to, VignettePulseSeconds)
                              .WithEase(Ease::OutQuad)
                              .WithClock(TweenClock::Unscaled)
                              .WithOnComplete([self, from, to] {
                                  auto* s = self.Get();
                                  if (!s) return;
                                  // One soft tick at the end of every pass, so about two a second
                                  // while the hold lasts.
                                  if (s->_hapticModule) s->_hapticModule->PlaySoft();
                                  s->StartVignettePulse(to, from);
                              })
                              .Bind([vignette](float a) {
                                  if (auto* v = vignette.Get()) v->color.a = a;
                              }));
}

void PlayingMonitor::FadeHint(bool show) {
    _hintMotions->Cancel();
    // Set when the fade starts, not when it ends, because UpdateHold compares against it on the
    // very next frame.
    _isHoldTutorialActive = show;
    engine::Handle<engine::CanvasGroup> group = _holdHint;
    // Showing starts from 0, while hiding starts from the present alpha, which may be partway
    // through a fade-in.
    float from = show ? 0.0f : (group.Get() ? group.Get()->alpha : 0.0f);
    _hintMotions->Add(Tween::Create(from, show ? 1.0f : 0.0f, HintFadeSeconds)
                          .WithEase(Ease::OutQuad)
                          .WithClock(TweenClock::Unscaled)
                          .Bind([group](float a) {
                              if (auto* g = group.Get()) g->alpha = a;
                          }));
}

// ---- give up or continue -------------------------------------------------------------------

engine::Task<bool> PlayingMonitor::StartGiveUpFlow() {
    // Each check that fails answers true at once without opening the panel, so the caller goes on
    // as if the player had given up. The panel offers only the Capacity booster, so it needs that
    // booster to be selectable and the loss to come from a full conveyor.
    auto boosters = FromScene<BoosterSystem>();
    if (!boosters || !boosters->CanSelect(BoosterType::Capacity)) co_return true;
    auto lose = FromScene<LoseSystem>();
    if (!lose || lose->GetLoseReason() != LoseReason::ConveyorFull) co_return true;
    if (!_giveUpPanel) co_return true;
    _giveUpPanel->gameObject()->SetActive(true);
    if (_boosterContainer) _boosterContainer->gameObject()->SetActive(false);
    RefreshGiveUpPanel();
    // A new panel replaces the flow of an old one, which then gives up.
    if (_giveUp) _giveUp->TrySetResult(true);
    // The coroutine keeps its own reference to the source. A later panel can then replace _giveUp
    // without destroying the one that is still awaited here.
    auto source = std::make_shared<engine::TaskCompletionSource<bool>>();
    _giveUp = source;
    bool result = co_await source->GetTask();
    co_return result;
}

void PlayingMonitor::RefreshGiveUpPanel() {
    if (!_giveUpPanel || !_sheets || !_sheets->Boosters || !_boosterContainer) return;
    const auto* row = _sheets->Boosters->Find(BoosterType::Capacity);
    if (!row) {
        engine::Log::Warning("[PlayingMonitor] the booster sheet has no Capacity row");
        return;
    }
    // The panel's entries are filled by the booster bar's own refresh, which is why this method
    // needs the bar even though it is hidden at this time.
    for (auto role : {InnerComponentRole::Booster, InnerComponentRole::Coin, InnerComponentRole::RV})
        _boosterContainer->OnRefreshElement(SCE::GetInnerComponent(_giveUpPanel, role), *row);
    // Applied after the shared refresh so that the panel's choice of state comes last.
    SCE::SetState(SCE::GetInnerComponent(_giveUpPanel, InnerComponentRole::RV), StateRole::RV);
    if (!_egpConfig.UseBooster)
        for (auto role : {InnerComponentRole::Booster, InnerComponentRole::Coin})
            SCE::SetState(SCE::GetInnerComponent(_giveUpPanel, role), StateRole::None);
    // The reset removes a video offer left by an earlier refresh before the conditions are tested
    // again.
    SCE::SetState(_giveUpPanel, StateRole::Reset);
    // The configured start level is 1-based. With a start level of 5, index 4 gives 5 and shows
    // the video offer, while index 3 gives 4 and does not.
    if (_rewardedAdsConfig.Booster && Prefs::Level.Value() + 1 >= _rewardedAdsConfig.BoosterStartLevel)
        SCE::SetState(_giveUpPanel, StateRole::RV);
}

// Settles the waiting flow, and asks for the playing state only when the player continues. A
// source that is already settled keeps its first answer. The panel is not hidden here: OnActivated
// does that and brings the booster bar back.
void PlayingMonitor::EndGiveUp(bool result) {
    if (_giveUp) _giveUp->TrySetResult(result);
    if (!result && _machine) _machine->RequestStateChange<GameStateNames::Playing>();
}

void PlayingMonitor::GiveUp() {
    EndGiveUp(true);
}

void PlayingMonitor::ContinueAfterFullConveyor() {
    if (!_economyModule || !_sheets || !_sheets->Boosters) return;
    const auto* row = _sheets->Boosters->Find(BoosterType::Capacity);
    if (!row) return;
    // Tries to take the price in gold. On failure it warns, opens the shop and returns false, and
    // the callers then leave the flow unsettled so the player can try again. It captures locals by
    // reference, so it must not be stored beyond this call.
    auto paid = [&] {
        EconomyTransaction gold;
        gold.Item = Item::Gold;
        gold.Units = row->Cost;
        gold.Placement = Placements::NeedSpace;
        if (_economyModule->TryConsume(gold)) return true;
        if (_hapticModule) _hapticModule->PlayWarning();
        // the panel follows the balance while it is open (see Setup), so gold bought there shows
        OpenShopPopup(ScreensResolver(), Placements::NeedSpace);
        return false;
    };
    if (_egpConfig.UseBooster) {
        // A booster already owned is used before any gold is asked for. With none left and a
        // purchase of 3 units, the gold is taken, 3 are added and 1 is used below, which leaves 2.
        if (_economyModule->GetAmount(Item::CapacityBooster) == 0) {
            if (!paid()) return;
            EconomyTransaction add;
            add.Item = Item::CapacityBooster;
            add.Units = row->PurchaseUnits;
            add.ItemUsed = Item::Gold;
            add.Placement = Placements::NeedSpace;
            _economyModule->Add(add);
        }
        if (_bus) _bus->Publish(ReviveMessage{LoseReason::ConveyorFull, false});
        if (_analyticsModule) _analyticsModule->UseBooster(BoosterType::Capacity);
        EconomyTransaction use;
        use.Item = Item::CapacityBooster;
        use.Units = 1;
        use.Placement = Placements::NeedSpace;
        _economyModule->TryConsume(use);
    } else {
        // With boosters switched off the gold buys the revive itself, and the booster count does
        // not change.
        if (!paid()) return;
        if (_bus) _bus->Publish(ReviveMessage{LoseReason::ConveyorFull, false});
    }
    // Reached only once the revive has been paid for and published, so play is requested after the
    // revive message and never after a failed payment.
    EndGiveUp(false);
}

void PlayingMonitor::WatchGiveUpRewarded() {
    if (!_adsModule) return;
    engine::Handle<PlayingMonitor> self(this);
    // Only the panel that asked: a video ending after the flow was settled grants nothing.
    std::weak_ptr<engine::TaskCompletionSource<bool>> flow = _giveUp;
    _adsModule->WatchRewardedVideo(Placements::NeedSpace, [self, flow](bool watched) {
        auto* s = self.Get();
        auto source = flow.lock();
        // The weak pointer alone is not enough, because _giveUp keeps a settled source alive.
        // IsDone rules out a flow that was already answered, and the comparison rules out one that
        // a newer panel has replaced.
        if (!watched || !s || !source || source->IsDone() || source != s->_giveUp) return;
        // The flag is true for a revive earned by a video and false on both paths of
        // ContinueAfterFullConveyor.
        if (s->_bus) s->_bus->Publish(ReviveMessage{LoseReason::ConveyorFull, true});
        s->EndGiveUp(false);
    });
}

// ---- the debug panel -----------------------------------------------------------------------

std::optional<int> PlayingMonitor::DebugLevelIndex(const std::string& text, int levelCount) {
    // Spaces at both ends and one leading plus are removed by hand because from_chars accepts
    // neither. With 10 levels, " +12 " is read as 12, clamped to 10 and returned as index 9, while
    // "-5" is clamped to 1 and gives index 0.
    std::string_view digits = text;
    while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
    while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    long long number = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // The whole text has to be a number: "12a" stops before the end and yields none, as does a
    // value too large for long long.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    // Has to come before the clamp, whose behaviour is undefined when the upper bound is below the
    // lower one.
    if (levelCount < 1) return std::nullopt;
    // Only the levels that exist: a number past them would start a level with no row.
    return static_cast<int>(std::clamp<long long>(number, 1, levelCount)) - 1;
}

// Steps through 1, 2, 3, 0, 0.5 and back to 1. Comparing floats for equality works because these
// values are exactly representable, and a scale set elsewhere, such as 1.5, goes to 0 first.
float PlayingMonitor::NextTimeScale(float current) {
    if (current == 1) return 2;
    if (current == 2) return 3;
    if (current == 3) return 0;
    if (current == 0) return 0.5f;
    if (current == 0.5f) return 1;
    return 0;
}

void PlayingMonitor::BindDebugPanel() {
    _debugPanel = GetInnerComponent(InnerComponentRole::Debug);
#if TIDEWIND_DEBUG_TOOLS
    // The authorization is asked for at each press, so a change in it takes effect without binding
    // the button again.
    SetButtonListener(ButtonRole::Debug, [this] {
        if (!_debugPanel || !_analyticsModule || !_analyticsModule->GetDebuggerAuthorization()) return;
        auto* panel = _debugPanel->gameObject();
        panel->SetActive(!panel->activeSelf());
    });
    if (!_debugPanel) return;
    // Stores the level before asking for the start state, so that what runs next reads the new
    // value. The lambda is copied into each listener because it is a local of this method.
    auto startLevel = [this](int level) {
        Prefs::Level.Set(level);
        if (_machine) _machine->RequestStateChange<GameStateNames::Start>();
    };
    SCE::SetButtonListener(_debugPanel, ButtonRole::PreviousLevel,
                           [startLevel] { startLevel(std::max(0, Prefs::Level.Value() - 1)); });
    SCE::SetButtonListener(_debugPanel, ButtonRole::NextLevel,
                           [startLevel] { startLevel(Prefs::Level.Value() + 1); });
    SCE::SetButtonListener(_debugPanel, ButtonRole::SheetReload, [this] {
        if (!_sheets || _sheets->Reloading) return;
        // The sheets and the machine are passed as parameters, not captured. The lambda is a
        // temporary that dies while its coroutine is still suspended, and only parameters are
        // copied into the coroutine's frame.
        [](std::shared_ptr<SheetContainer> sheets, std::shared_ptr<GameMachine> machine) -> engine::Task<> {
            co_await sheets->Reload();
            if (machine) machine->RequestStateChange<GameStateNames::Start>();
        }(_sheets, _machine)
                                                                                                .Forget();
    });
    SCE::SetButtonListener(_debugPanel, ButtonRole::TimeScale, [this] {
        engine::Time::SetTimeScale(NextTimeScale(engine::Time::timeScale()));
        RefreshDebugTexts();
    });
    SCE::SetButtonListener(_debugPanel, ButtonRole::Console, [this] {
        if (_bus) _bus->Publish(ToggleDebuggerModeMessage{});
    });
    SCE::SetButtonListener(_debugPanel, ButtonRole::Win, [this] {
        if (_machine) _machine->RequestStateChange<GameStateNames::Win>();
    });
    SCE::SetButtonListener(_debugPanel, ButtonRole::Lose, [this] {
        if (_machine) _machine->RequestStateChange<GameStateNames::Revive>();
    });
    if (auto* input = SCE::GetTextInput(_debugPanel, TextInputRole::Level)) {
        if (auto* field = input->Field())
            field->onEndEdit.AddListener([this, input, startLevel](const std::string& text) {
                // The count is read at each edit, so it follows a reloaded sheet. Without a level
                // sheet it is 0 and DebugLevelIndex rejects every input.
                int count = _sheets && _sheets->Levels ? _sheets->Levels->Count() : 0;
                auto level = DebugLevelIndex(text, count);
                if (!level) return;
                startLevel(*level);
                // Cleared only after a level was accepted; rejected text stays in the field to be
                // corrected.
                input->SetText("");
            });
    }
#else
    // Without the developer tools the panel and its button are not there at all.
    if (auto* debug = GetButton(ButtonRole::Debug)) debug->gameObject()->SetActive(false);
    if (_debugPanel) _debugPanel->gameObject()->SetActive(false);
    // With the pointer null, OnActivated and RefreshDebugTexts skip their debug work without a
    // build switch of their own.
    _debugPanel = nullptr;
#endif
}

void PlayingMonitor::RefreshDebugTexts() {
    if (!_debugPanel) return;
    char scale[32];
    // The format drops trailing zeros, so the button reads "2x" or "0.5x".
    std::snprintf(scale, sizeof scale, "%gx", engine::Time::timeScale());
    SCE::SetText(_debugPanel, TextRole::TimeScale, scale);
    auto build = Game::GetBuildInfo();
    SCE::SetText(_debugPanel, TextRole::Build, build.empty() ? "-" : build);
}

}  // namespace tidewind
