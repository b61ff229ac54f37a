/*
 * Builds the row of booster buttons for the running level, keeps it up to date each frame, and
 * sells boosters that have run out. The bar is rebuilt when the scene's container changes or a
 * booster is selected, cancelled or completed; between rebuilds Render refreshes the elements from
 * their sheet rows. A click acts on the state the element shows: it can select a booster, warn, or
 * start a purchase. That purchase is paid in gold on the spot or handed to a popup, which also
 * offers a rewarded video.
 */
#include "screens/level/booster_bar.h"

#include <stdexcept>

#include "core/data_containers/data_assets.h"
#include "core/prefs/prefs.h"
#include "core/vocabulary/enum_names.h"
#include "core/vocabulary/extensions.h"
#include "data/remote/remote_config_module.h"
#include "data/sheets/sheet_container.h"
#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/ui/selectable.h"
#include "gameplay/features/boosters.h"
#include "screens/level/level_screen_links.h"
#include "screens/rewards/economy_monitor.h"
#include "services/ads/ads_module.h"
#include "services/economy/economy_module.h"
#include "services/economy/placements.h"
#include "services/haptics/haptic_module.h"
#include "services/scenes/scene_module.h"
#include "ui/assets/screen_data_assets.h"
#include "ui/monitors/monitors.h"
#include "ui/monitors/transitions.h"

namespace tidewind {

namespace SCE = StatefulComponentExtensions;

// Turns the lookup's out_of_range into an empty optional, so a booster without an economy item
// loses its gift and purchase but stays in the bar.
std::optional<Item> BoosterItem(BoosterType type) {
    try {
        return Extensions::ToEconomyItem(type);
    } catch (const std::out_of_range&) {
        engine::Log::Warning("[Boosters] booster {} has no economy item", EnumName(type));
        return std::nullopt;
    }
}

// ---- the bar -------------------------------------------------------------------------------

void BoosterContainer::Inject(engine::IObjectResolver& resolver) {
    // Later clicks use this pointer to find the popup and the shop's bus, so the resolver must
    // outlive the bar.
    _resolver = &resolver;
    _sceneModule = resolver.TryResolve<SceneModule>();
    _sheets = resolver.TryResolve<SheetContainer>();
    _boosters = resolver.TryResolve<Boosters>();
    if (!_boosters) _boosters = DataAssets::Load<Boosters>("Data/Boosters");
    _hapticModule = resolver.TryResolve<HapticModule>();
    _economyModule = resolver.TryResolve<EconomyModule>();
    _remoteConfig = resolver.TryResolve<RemoteConfigModule>();
    _bus = resolver.TryResolve<engine::MessageBus>();
}

void BoosterContainer::Setup() {
    ContainerBase::Setup();
    if (_remoteConfig) {
        (void)_remoteConfig->GetDataClassNew<BoosterConfig>();
        auto rewarded = _remoteConfig->GetDataClassNew<RewardedAdsConfig>();
        _rewardedBooster = rewarded.Booster;
        _rewardedBoosterStartLevel = rewarded.BoosterStartLevel;
    }
    SetButtonListener(ButtonRole::Cancel, [this] {
        if (_boosterSystem) _boosterSystem->TryCancel();
    });
    if (!_bus) return;
    *_subscriptions += _bus->Subscribe<BoosterSelectedMessage>([this](const auto&) { RefreshElements(); });
    *_subscriptions += _bus->Subscribe<BoosterCanceledMessage>([this](const auto&) { RefreshElements(); });
    *_subscriptions += _bus->Subscribe<BoosterCompletedMessage>([this](const auto&) { RefreshElements(); });
}

// Switches between two faces: the row of boosters, or the selected booster's description alone.
// The booster system is looked up anew each time, because it belongs to the scene's container.
void BoosterContainer::RefreshElements() {
    auto* container = _sceneModule ? _sceneModule->Container() : nullptr;
    _sceneContainer = container;
    _boosterSystem = container ? container->TryResolve<BoosterSystem>() : nullptr;
    // The map refers to the list's elements, so both are emptied together and no entry outlives
    // its view.
    _boosterViews.clear();
    auto* list = GetContainer(ContainerRole::Booster);
    if (list) list->Clear();
    bool selected = _boosterSystem && _boosterSystem->Selected();
    SetState(selected ? StateRole::Selected : StateRole::Container);
    if (!selected) {
        if (!list || !_sheets || !_sheets->Boosters) return;
        for (int i = 0; i < _sheets->Boosters->Count(); ++i) {
            const auto& row = _sheets->Boosters->At(i);
            auto* element = list->AddStatefulComponent();
            if (!element) continue;
            _boosterViews[row.Id] = element;
            OnRefreshElement(element, row);
        }
        return;
    }
    auto* instance = _boosterSystem->BoosterInstance();
    if (instance && !instance->TryCancel()) return;
    // The vocabulary hands back the phrase itself, not its key.
    SCE::SetText(View(), TextRole::Desc, Extensions::ToLocalizedDesc(_boosterSystem->SelectedType));
    auto* desc = GetText(TextRole::Desc);
    engine::Graphic* graphic = desc ? desc->Graphic() : nullptr;
    if (!graphic) return;
    if (_descFade.IsActive()) _descFade.Cancel();
    engine::Handle<engine::Graphic> target(graphic);
    auto setAlpha = [target](float a) {
        if (auto* g = target.Get()) g->color.a = a;
    };
    // The tween waits 0.1 s before it starts, so the text is hidden now rather than showing at
    // full strength first; it is fully visible after 0.6 s.
    setAlpha(0);
    _descFade = engine::Tween::Create(0.0f, 1.0f, 0.5f)
                    .WithDelay(0.1f)
                    .WithClock(engine::TweenClock::Unscaled)
                    .Bind(setAlpha);
}

void BoosterContainer::OnRefreshElement(StatefulComponent* view, const BoosterSheet::Booster& row) {
    if (!view) return;
    SCE::SetText(view, TextRole::UnlockLevel, std::to_string(row.UnlockLevel));
    SCE::SetText(view, TextRole::Cost, std::to_string(row.Cost));
    SCE::SetText(view, TextRole::Count, std::to_string(row.GetCount()));
    const auto& entry = _boosters ? _boosters->Get(row.Id) : Boosters::Data{};
    if (entry.Icon)
        SCE::SetImage(view, ImageRole::Icon, entry.Icon);
    else
        engine::Log::Warning("[Boosters] no icon for booster {}", EnumName(row.Id));
    if (auto* button = SCE::GetButton(view, ButtonRole::Select)) {
        // An element that is refreshed again would otherwise keep its old listener and answer one
        // click twice.
        button->onClick.RemoveAllListeners();
        // By type: a reloaded sheet has new rows.
        BoosterType type = row.Id;
        button->onClick.AddListener([this, type, view] {
            const auto* current = _sheets && _sheets->Boosters ? _sheets->Boosters->Find(type) : nullptr;
            if (!current) return;
            // The click is judged by the last state put on the element, which is what the player
            // saw; an empty history counts as Unknown and does nothing.
            auto state = view->StateHistory.empty() ? StateRole::Unknown
                                                    : static_cast<StateRole>(view->StateHistory.back());
            OnSelectClicked(*current, state);
        });
    }
    // Forgetting the remembered state makes OnUpdateElement set it on the new view, even if it is
    // the same as before the rebuild.
    _stateByBoosterType.erase(row.Id);
    OnUpdateElement(view, row);
}

// The order of the tests matters: a lock hides everything else, and a booster that cannot be
// selected is Disabled whatever its count. Unlocked and selectable, a count of 3 gives Available
// and 0 gives None, the state from which OnSelectClicked starts a purchase.
StateRole BoosterContainer::ElementState(bool unlocked, bool atUnlockLevel, bool selectable, int count) {
    if (!unlocked) return atUnlockLevel ? StateRole::Unlock : StateRole::Lock;
    if (!selectable) return StateRole::Disabled;
    return count > 0 ? StateRole::Available : StateRole::None;
}

// False without a booster system, so a true answer also lets callers use _boosterSystem unchecked.
bool BoosterContainer::CanSelect(BoosterType type) const {
    return _boosterSystem && _boosterSystem->CanSelect(type);
}

void BoosterContainer::OnUpdateElement(StatefulComponent* view, const BoosterSheet::Booster& row) {
    if (!view || !_sceneModule || !_sceneModule->IsSceneReady()) return;
    // The bar belongs to one level: a newer scene is built afresh first.
    if (_sceneModule->Container() != _sceneContainer) return;
    bool selectable = CanSelect(row.Id);
    const auto& entry = _boosters ? _boosters->Get(row.Id) : Boosters::Data{};
    const auto& background = selectable ? entry.Background : entry.BackgroundDisabled;
    if (background) SCE::SetImage(view, ImageRole::Background, background);
    auto item = BoosterItem(row.Id);
    // While the economy module intercepts updates of this item, the number on show stays as it
    // was; the state below still follows the row's count.
    if (item && !(_economyModule && _economyModule->IsUpdateIntercepted(*item)))
        SCE::SetText(view, TextRole::Count, std::to_string(row.GetCount()));
    auto state = ElementState(row.IsUnlocked(), row.IsAtUnlockLevel(), selectable, row.GetCount());
    auto remembered = _stateByBoosterType.find(row.Id);
    if (remembered == _stateByBoosterType.end() || remembered->second != state) {
        SCE::SetState(view, state);
        _stateByBoosterType[row.Id] = state;
    }
    if (state == StateRole::Unlock) {
        // The lock is persisted: the gift comes once per install.
        row.Unlock();
        if (item && _economyModule) {
            EconomyTransaction gift;
            gift.Item = *item;
            gift.Units = row.FreeAtStart;
            gift.Placement = Extensions::ToAnalyticsName(row.Id) + "_unlocked";
            _economyModule->Add(gift);
        }
        // Shown as Available in the same pass. The remembered value is compared again on the next
        // one, so if the gift was 0 units and the count is 0, a selectable element then turns to
        // None.
        SCE::SetState(view, StateRole::Available);
        _stateByBoosterType[row.Id] = StateRole::Available;
    }
    if (row.IsFreeUseAllowed()) SCE::SetState(view, StateRole::Free);
}

void BoosterContainer::Render() {
    ContainerBase::Render();
    // Rows are replaced when the sheets reload, so none is touched until that is over.
    if (!_sheets || _sheets->Reloading) return;
    // A new level has its own container, which differs from the one the bar was built for. An
    // inactive bar waits: the mismatch remains, and the rebuild happens once it is shown.
    if (_sceneModule && _sceneModule->IsSceneReady() && _sceneModule->Container() != _sceneContainer &&
        gameObject()->activeInHierarchy()) {
        RefreshElements();
        return;
    }
    if (!_sheets->Boosters) return;
    for (auto& [type, view] : _boosterViews)
        if (auto* row = _sheets->Boosters->Find(type)) OnUpdateElement(view, *row);
}

StatefulComponent* BoosterContainer::GetBoosterView(BoosterType type) const {
    auto it = _boosterViews.find(type);
    // The map is empty while a booster is selected, so callers must expect null then as well as
    // for a type the sheet does not have.
    if (it != _boosterViews.end()) return it->second;
    engine::Log::Warning("[Boosters] the booster bar has no view for {}", EnumName(type));
    return nullptr;
}

void BoosterContainer::Warn() const {
    if (_hapticModule) _hapticModule->PlayWarning();
}

void BoosterContainer::OnSelectClicked(const BoosterSheet::Booster& row, StateRole lastState) {
    if (lastState == StateRole::Lock) return Warn();
    if (lastState == StateRole::Available) {
        if (CanSelect(row.Id))
            _boosterSystem->Select(row.Id);
        else
            Warn();
        return;
    }
    // Only None leads on to a purchase; the other states end here without a warning.
    if (lastState != StateRole::None || !CanSelect(row.Id)) return;
    auto item = BoosterItem(row.Id);
    if (!item || !_economyModule) return;
    std::string placement = Extensions::ToInGamePurchasePlacement(row.Id);
    EconomyTransaction consume;
    consume.Item = Item::Gold;
    consume.Units = row.Cost;
    consume.Placement = placement;
    EconomyTransaction add;
    add.Item = *item;
    add.Units = row.PurchaseUnits;
    add.ItemUsed = Item::Gold;
    add.Placement = placement;
    // The stored level counts one higher: with a start level of 10, a stored 9 is enough for the
    // popup. Nothing is consumed here, since the popup receives both transactions.
    if (_rewardedBooster && Prefs::Level.Value() + 1 >= _rewardedBoosterStartLevel) {
        auto* monitors = _resolver ? _resolver->TryResolve<Monitors>().get() : nullptr;
        if (auto* popup = monitors ? monitors->Get<BoosterBuyMonitor>() : nullptr)
            popup->ShowPopup({&row, consume, add});
        return;
    }
    // The gold goes first, and the booster is added only if that succeeded; it is then selected at
    // once.
    if (_economyModule->TryConsume(consume)) {
        _economyModule->Add(add);
        _boosterSystem->Select(row.Id);
        return;
    }
    Warn();
    OpenShopPopup(_resolver, placement);
}

// ---- the purchase popup --------------------------------------------------------------------

void BoosterBuyMonitor::Inject(engine::IObjectResolver& resolver) {
    MonitorBase::Inject(resolver);
    _payouts = resolver.TryResolve<Payouts>();
    if (!_payouts) _payouts = DataAssets::Load<Payouts>("Data/Payouts");
    _economyModule = resolver.TryResolve<EconomyModule>();
    _hapticModule = resolver.TryResolve<HapticModule>();
    _adsModule = resolver.TryResolve<AdsModule>();
}

void BoosterBuyMonitor::Setup() {
    MonitorBase::Setup();
    SetButtonListener(ButtonRole::Close, [this] { Close(); });
    SetButtonListener(ButtonRole::Buy, [this] { Buy(); });
    SetButtonListener(ButtonRole::RV, [this] { WatchRewarded(); });
}

void BoosterBuyMonitor::ShowPopup(const ShowPopupArgs& args) {
    _args = args;
    if (!args.Booster) return;
    auto type = args.Booster->Id;
    SCE::SetText(View(), TextRole::Title, Extensions::ToLocalizedName(type));
    SCE::SetText(View(), TextRole::Desc, Extensions::ToLocalizedDesc(type));
    SetFormattedText(TextRole::Price, {std::to_string(args.ConsumeTransaction.Units)});
    const IconInfo* icon = nullptr;
    if (_payouts)
        if (auto it = _payouts->Icons.find(args.AddTransaction.Item);
            it != _payouts->Icons.end() && it->second.Sprite)
            icon = &it->second;
    if (icon) {
        SetImage(ImageRole::Icon, *icon);
    } else {
        // the bar's own picture of the booster rather than an empty frame
        engine::Log::Warning("[BoosterBuyMonitor] no icon for item {}", EnumName(args.AddTransaction.Item));
        auto boosters = DataAssets::Load<Boosters>("Data/Boosters");
        if (boosters && boosters->Get(type).Icon) SetImage(ImageRole::Icon, boosters->Get(type).Icon);
    }
    if (_monitors) _monitors->Additive<BoosterBuyMonitor>(&NoTransition::Instance, true);
}

void BoosterBuyMonitor::Close() {
    if (_monitors) _monitors->Deactivate(this);
}

void BoosterBuyMonitor::Buy() {
    if (!_economyModule || !_args.Booster) return;
    // Unlike the bar's own purchase, this does not select the booster. When the gold is short, the
    // popup is not closed here while the shop is requested.
    if (_economyModule->TryConsume(_args.ConsumeTransaction)) {
        _economyModule->Add(_args.AddTransaction);
        if (_hapticModule) _hapticModule->PlaySuccess();
        Close();
        return;
    }
    if (_hapticModule) _hapticModule->PlayWarning();
    OpenShopPopup(ScreensResolver(), Extensions::ToInGamePurchasePlacement(_args.Booster->Id));
}

void BoosterBuyMonitor::WatchRewarded() {
    if (!_adsModule || !_args.Booster) return;
    // The video can outlast the popup, so the callback holds a handle and not this.
    engine::Handle<BoosterBuyMonitor> self(this);
    // The arguments of this showing: a popup shown again meanwhile grants what it was shown for.
    auto add = _args.AddTransaction;
    _adsModule->WatchRewardedVideo(Placements::BoosterBuy, [self, add](bool watched) mutable {
        auto* popup = self.Get();
        if (!watched || !popup) return;
        // The copied transaction names gold as the means of payment; here it was the video, and no
        // gold is consumed.
        add.ItemUsed = Item::RV;
        if (popup->_economyModule) popup->_economyModule->Add(add);
        if (popup->_hapticModule) popup->_hapticModule->PlaySuccess();
        popup->Close();
    });
}

// ---- links ---------------------------------------------------------------------------------

void OpenShopPopup(engine::IObjectResolver* resolver, const std::string& placement) {
    // The shop is reached through a message, so nothing here depends on its monitor; with no
    // resolver or no bus the request is dropped.
    auto bus = resolver ? resolver->TryResolve<engine::MessageBus>() : nullptr;
    if (bus) bus->Publish(ShopPopupRequestMessage{placement});
}

}  // namespace tidewind
