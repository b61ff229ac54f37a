/*
 * Builds the shop's elements in Setup, then refreshes prices and states when the shop opens or a
 * purchase completes. A tap on a buy button arms a flag and starts the store purchase; the answer
 * comes back to HandlePurchase, which uses the flag up, grants the payouts and hands them to
 * PresentRewards. The same screen serves as a pager page and as a popup, and a popup flag tells
 * the two apart for refreshing and for presenting rewards. The free gold has its own path: Claim
 * stores a time stamp, and Render counts a day down from it before the offer opens again.
 */
#include "screens/shop/shop_monitor.h"

#include <fmt/format.h>

#include <cmath>

#include "core/data_containers/data.h"
#include "core/extensions/text_extensions.h"
#include "core/prefs/prefs.h"
#include "core/prefs/time_provider.h"
#include "core/states/game_machine.h"
#include "data/sheets/sheet_container.h"
#include "engine/async/loop_awaiters.h"
#include "engine/bus/message_bus.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "screens/home/home_monitor.h"
#include "screens/home/home_navigation_monitor.h"
#include "screens/meta/web_form_post.h"
#include "screens/rewards/economy_monitor.h"
#include "screens/rewards/fulfill_reward_monitor.h"
#include "screens/shop/bundle_payouts.h"
#include "services/ads/ads_module.h"
#include "services/analytics/analytics_events.h"
#include "services/economy/economy_module.h"
#include "services/economy/economy_types.h"
#include "services/purchasing/fulfill_purchase_handler.h"
#include "services/purchasing/purchasing_module.h"
#include "ui/stateful/container_view.h"
#include "ui/stateful/localization.h"
#include "ui/stateful/stateful_component.h"

namespace tidewind {
namespace {
namespace Ext = StatefulComponentExtensions;

void SetFontMaterial(StatefulComponent* view, TextRole role, const engine::MaterialPtr& material) {
    if (!material) return;
    if (auto* text = Ext::GetText(view, role); text && text->StyledText.Get())
        text->StyledText.Get()->SetMaterial(material);
}
}  // namespace

void SetPrice(StatefulComponent* view, const ProductMetadata& metadata) {
    auto* price = StatefulComponentExtensions::GetText(view, TextRole::Price);
    if (price) Extensions::SetTextWithoutInvalidChars(price->StyledText.Get(), metadata.LocalizedPriceString);
}

// Services are looked up with TryResolve and may be null, so the methods below check before use;
// without a purchasing module, for example, prices come from an empty ProductMetadata.
void ShopMonitor::Inject(engine::IObjectResolver& resolver) {
    MonitorBase::Inject(resolver);
    _shop = resolver.TryResolve<Shop>();
    _purchasingModule = resolver.TryResolve<PurchasingModule>();
    _economyModule = resolver.TryResolve<EconomyModule>();
    _sheets = resolver.TryResolve<SheetContainer>();
    _machine = resolver.TryResolve<GameMachine>();
    _fulfillPurchaseHandler = resolver.TryResolve<FulfillPurchaseHandler>();
    _dataFlags = resolver.TryResolve<DataFlags>();
    _adsModule = resolver.TryResolve<AdsModule>();
    _bus = resolver.TryResolve<engine::MessageBus>();
}

// Returns null for an unknown id, and also when the handle in the map no longer leads to a view.
StatefulComponent* ShopMonitor::ElementOf(const std::string& productId) const {
    auto it = _viewByProductId->find(productId);
    return it == _viewByProductId->end() ? nullptr : it->second.Get();
}

void ShopMonitor::Setup() {
    MonitorBase::Setup();
    if (_shop) {
        if (auto* bundles = GetContainer(ContainerRole::Bundle))
            bundles->FillWithItems<Shop::Bundle>(
                _shop->Bundles,
                [this](StatefulComponent* v, const Shop::Bundle& b) { CreateBundleElement(v, b); });
        if (auto* products = GetContainer(ContainerRole::Product))
            products->FillWithItems<Shop::Product>(
                _shop->Products,
                [this](StatefulComponent* v, const Shop::Product& p) { CreateProductElement(v, p); });
    }
    SetButtonListener(ButtonRole::Close, [this] { Close(); });
    if (_bus) {
        *_subscriptions +=
            _bus->Subscribe<EconomyUpdateMessage>([this](const EconomyUpdateMessage&) { UpdateGoldText(); });
        *_subscriptions += _bus->Subscribe<PurchaseCompleteMessage>(
            [this](const PurchaseCompleteMessage&) { RefreshView(); });
        // every "not enough gold" and gold counter of the game asks for the shop this way
        *_subscriptions += _bus->Subscribe<ShopPopupRequestMessage>(
            [this](const ShopPopupRequestMessage& m) { ShowPopup(m.Placement); });
    }
    SetState(StateRole::Close);
    SetupRewarded();
}

// The flag is armed before StartPurchase, so that even an answer arriving during the call gets
// through; HandlePurchase ignores purchases while it is off.
void ShopMonitor::Buy(const std::string& productId) {
    *_canFulfill = true;
    if (_purchasingModule) _purchasingModule->StartPurchase(productId, "", Placement);
}

// Does the work that belongs to a new view; what can change later is left to RefreshBundleElement.
// The view goes into both maps: _viewByProductId finds any element, while _bundleViewByProductId
// also tells HandlePurchase that a product is a bundle.
void ShopMonitor::CreateBundleElement(StatefulComponent* view, const Shop::Bundle& bundle) {
    (*_viewByProductId)[bundle.Id] = view;
    (*_bundleViewByProductId)[bundle.Id] = view;
    Ext::SetState(view, StateRole::Close);
    if (auto* icon = Ext::GetImage(view, ImageRole::Icon)) {
        if (bundle.Icon) icon->sprite = bundle.Icon;
        float s = bundle.IconScaleMultiplier;
        icon->transform()->SetLocalScale({s, s, s});
        // The offset is added to the current position, so this belongs here and not in the
        // refresh: run twice with an offset of 10, the icon would sit 20 away.
        if (auto* rect = icon->rectTransform())
            rect->SetAnchoredPosition(rect->anchoredPosition() + bundle.IconOffset);
    }
    Ext::SetText(view, TextRole::Name,
                 LocalizationUtils::GetPhrase(bundle.DisplayNameKey, bundle.DisplayNameKey));
    RefreshBundleElement(view, bundle);
    std::string id = bundle.Id;
    Ext::SetButtonListener(view, ButtonRole::Buy, [this, id] { Buy(id); });
    if (_purchasingModule)
        _purchasingModule->AddPurchaseListener(bundle.Id,
                                               [this](const FulfillPurchaseArgs& a) { HandlePurchase(a); });
}

// Can be repeated: it starts again from the Close state and derives the rest from the store
// metadata and the bundle's settings. The layout state is set before the booster, badge and option
// states.
void ShopMonitor::RefreshBundleElement(StatefulComponent* view, const Shop::Bundle& bundle) {
    Ext::SetState(view, StateRole::Close);
    ProductMetadata metadata =
        _purchasingModule ? _purchasingModule->GetProductMetadata(bundle.Id) : ProductMetadata{};
    SetPrice(view, metadata);
    auto shown = ShowBundlePayouts(view, metadata.Payouts, &FormatGoldQuantity);
    // Three is chosen when the store's payouts list no-ads or the spending rule adds it.
    // HandlePurchase applies the same rule when it grants, so the two must stay in step.
    Ext::SetState(view, shown.noAds || ShouldIncludeNoAds(bundle.Id) ? StateRole::Three : StateRole::Two);
    if (shown.booster) Ext::SetState(view, StateRole::Booster);
    if (bundle.CustomBackground) Ext::SetImage(view, ImageRole::Background, bundle.CustomBackground);
    if (bundle.CustomItemBackground) Ext::SetImage(view, ImageRole::Item, bundle.CustomItemBackground);
    if (bundle.CustomBuyButton) Ext::SetImage(view, ImageRole::Buy, bundle.CustomBuyButton);
    SetFontMaterial(view, TextRole::Name, bundle.CustomDescMaterial);
    if (bundle.Badge == Shop::Bundle::BadgeType::BestOffer) Ext::SetState(view, StateRole::BestOffer);
    if (bundle.Badge == Shop::Bundle::BadgeType::Discount) Ext::SetState(view, StateRole::Discount);
    if (bundle.Options & Shop::Bundle::Pattern) Ext::SetState(view, StateRole::Pattern);
    if (bundle.Options & Shop::Bundle::Shine) Ext::SetState(view, StateRole::Shine);
    if (bundle.Options & Shop::Bundle::SpecialOffer) {
        auto* special = GetContainer(ContainerRole::SpecialOffer);
        auto* root = special ? special->Root() : nullptr;
        if (root && view->transform()->parent() != root) view->transform()->SetParent(root, true);
    }
}

// Fills the element once; RefreshView later rewrites only its price. The early return for empty
// payouts also leaves out the buy and purchase listeners, and RefreshView skips such products by
// the same test.
void ShopMonitor::CreateProductElement(StatefulComponent* view, const Shop::Product& product) {
    (*_viewByProductId)[product.Id] = view;
    ProductMetadata metadata =
        _purchasingModule ? _purchasingModule->GetProductMetadata(product.Id) : ProductMetadata{};
    // a product the store does not describe stays an unfilled element
    if (metadata.Payouts.empty()) return;
    // Only the second payout is looked at, and the size test must come first to keep the index in
    // range: gold followed by NoAds shows the badge, NoAds alone does not.
    bool noAdsBadge = _dataFlags && _dataFlags->Contains(OmbrixFlag) && metadata.Payouts.size() >= 2 &&
                      metadata.Payouts[1].Type == Item::NoAds;
    if (auto* icon = Ext::GetImage(view, ImageRole::Icon)) {
        if (product.Icon) icon->sprite = product.Icon;
        float s = product.IconScaleMultiplier;
        icon->transform()->SetLocalScale({s, s, s});
    }
    const auto& first = metadata.Payouts.front();
    Ext::SetText(view, TextRole::Desc,
                 first.Type == Item::Gold ? FormatGoldQuantity(first.Quantity) : metadata.LocalizedTitle);
    SetPrice(view, metadata);
    if (auto* badge = Ext::GetImage(view, ImageRole::NoAds)) badge->gameObject()->SetActive(noAdsBadge);
    if (product.CustomBackground) Ext::SetImage(view, ImageRole::Background, product.CustomBackground);
    if (product.CustomBuyButton) Ext::SetImage(view, ImageRole::Buy, product.CustomBuyButton);
    SetFontMaterial(view, TextRole::Desc, product.CustomDescMaterial);
    std::string id = product.Id;
    if (auto* buy = Ext::GetButton(view, ButtonRole::Buy)) buy->onClick.AddListener([this, id] { Buy(id); });
    if (_purchasingModule)
        _purchasingModule->AddPurchaseListener(product.Id,
                                               [this](const FulfillPurchaseArgs& a) { HandlePurchase(a); });
}

// Groups digits in threes from the right: a space goes in wherever the number of digits left is a
// multiple of three. For 1234567 that is at i = 1 (6 left) and i = 4 (3 left), giving 1 234 567.
std::string ShopMonitor::FormatGoldQuantity(double quantity) {
    std::string digits = fmt::format("{}", static_cast<long long>(quantity));
    std::string sign;
    // The sign is taken off first, or it would count as a digit and -123 would come out as - 123.
    if (!digits.empty() && digits[0] == '-') {
        sign = "-";
        digits.erase(0, 1);
    }
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
        out += digits[i];
    }
    return sign + out;
}

// Whole hours from 60 minutes up, whole minutes below: 45 gives 45 and the minute phrase, 120
// gives 2 and the hour phrase.
std::string ShopMonitor::FormatLifeQuantity(double minutes) {
    if (minutes >= 60)
        return fmt::format("{}{}", static_cast<long long>(minutes / 60),
                           LocalizationUtils::GetPhrase("time_hour_firstletter", "h"));
    return fmt::format("{}{}", static_cast<long long>(minutes),
                       LocalizationUtils::GetPhrase("time_minute_firstletter", "m"));
}

// Rounds down to whole seconds and holds a passed deadline at zero, so a negative wait reads
// 00:00:00. For 3725.8 seconds the total is 3725, written as 01:02:05.
std::string ShopMonitor::FormatCountdown(engine::TimeSpan left) {
    long long total = static_cast<long long>(std::floor(left.TotalSeconds()));
    if (total < 0) total = 0;
    return fmt::format("{:02}:{:02}:{:02}", (total / 3600) % 24, (total / 60) % 60, total % 60);
}

// Past spending plus this product's price must reach NoAdsSpending. With 3.00 spent, a price of
// 4.99 makes 799 cents against 799 and qualifies; 4.98 does not. While OmbrixFlag is present the
// rule is off.
bool ShopMonitor::ShouldIncludeNoAds(const std::string& productId) const {
    if (_dataFlags && _dataFlags->Contains(OmbrixFlag)) return false;
    float price = _purchasingModule ? _purchasingModule->GetProductMetadata(productId).UsdPrice : 0.0f;
    // in cents: 5.50 + 2.49 must reach 7.99 despite float sums
    return std::lround((price + Prefs::TotalPurchaseSpending.Value()) * 100) >=
           std::lround(NoAdsSpending * 100);
}

// A purchase can change the spending total and which special offers remain, so bundles are redone
// in full. Because the refresh begins with Reset, the Popup state has to be set again at the end
// while the popup is open.
void ShopMonitor::RefreshView() {
    SetState(StateRole::Reset);
    if (_shop) {
        for (const auto& bundle : _shop->Bundles)
            if (auto* view = ElementOf(bundle.Id)) RefreshBundleElement(view, bundle);
        // the prices say whether a payment can be taken now (not while progress cannot be saved)
        if (_purchasingModule)
            for (const auto& product : _shop->Products) {
                auto* view = ElementOf(product.Id);
                auto metadata = _purchasingModule->GetProductMetadata(product.Id);
                if (view && !metadata.Payouts.empty()) SetPrice(view, metadata);
            }
    }
    UpdateGoldText();
    UpdateSpecialOffers();
    if (*_popup) SetState(StateRole::Popup);
}

void ShopMonitor::UpdateGoldText() {
    if (_economyModule) SetText(TextRole::Gold, FormatGoldQuantity(_economyModule->GetAmount(Item::Gold)));
}

// Hides special offers that are already bought. The section's state is set only if at least one is
// still shown; without a purchasing module nothing counts as bought.
void ShopMonitor::UpdateSpecialOffers() {
    if (!_shop) return;
    bool any = false;
    for (const auto& bundle : _shop->Bundles) {
        if (!(bundle.Options & Shop::Bundle::SpecialOffer)) continue;
        auto it = _bundleViewByProductId->find(bundle.Id);
        auto* view = it == _bundleViewByProductId->end() ? nullptr : it->second.Get();
        if (!view) continue;
        bool show = !(_purchasingModule && _purchasingModule->GetProductMetadata(bundle.Id).Purchased);
        view->gameObject()->SetActive(show);
        any = any || show;
    }
    if (any) SetState(StateRole::SpecialOffer);
}

void ShopMonitor::TrackShopOpen() {
    Prefs::TotalShopOpen.Set(Prefs::TotalShopOpen.Value() + 1);
    bool menu = _machine && _machine->IsInState("GameMainMenuState");
    AnalyticsCustomEvent("shop_open")
        .AddCustom("source", _popupSource->empty() ? std::string("home") : *_popupSource)
        .AddCustom("scene", std::string(menu ? "menu" : "in_game"))
        .AddGameLevel()
        .AddDaysSinceInstall()
        .AddGameCoinBalance()
        .SendEvent();
}

// Switching the flag off here means that an answer to a purchase started before this opening is no
// longer handled by the shop.
void ShopMonitor::OnTransition() {
    PageMonitorBase::OnTransition();
    *_canFulfill = false;
    TrackShopOpen();
    RefreshView();
}

// The order is needed: OnTransition reads the popup flag and the source, so both are set first,
// and the page position is saved before Additive runs, for Close to put back. The source is
// cleared last, so that a later page visit is not credited to this placement.
void ShopMonitor::ShowPopup(const std::string& placement) {
    *_popup = true;
    *_popupSource = placement;
    if (auto* page = GetObject(ObjectRole::Page))
        if (auto* rect = dynamic_cast<engine::RectTransform*>(page->transform()))
            *_savedPagePosition = rect->anchoredPosition();
    if (_monitors) _monitors->Additive<ShopMonitor>(&NoTransition::Instance);
    OnTransition();
    SetState(StateRole::Popup);
    _popupSource->clear();
}

void ShopMonitor::Close() {
    *_popup = false;
    SetState(StateRole::Close);
    if (!_monitors) return;
    if (_machine && _machine->IsInState("GameMainMenuState")) {
        // back to being the pager's page, at its place among the pages
        _monitors->Additive<ShopMonitor>(&NoTransition::Instance, false);
        if (auto* page = GetObject(ObjectRole::Page))
            if (auto* rect = dynamic_cast<engine::RectTransform*>(page->transform()))
                rect->SetAnchoredPosition(*_savedPagePosition);
        return;
    }
    _monitors->Deactivate(this);
}

// Listeners fire once: a caller that wants to hear of the next deactivation too must add its
// listener again.
void ShopMonitor::AddDeactivateListener(std::function<void()> listener) {
    _deactivateListeners->push_back(std::move(listener));
}

void ShopMonitor::OnDeactivated() {
    PageMonitorBase::OnDeactivated();
    SetState(StateRole::Close);
    // The list is moved out before the loop, so a listener that registers another one changes the
    // emptied list and not the one being walked; the new one waits for the next deactivation.
    auto listeners = std::move(*_deactivateListeners);
    _deactivateListeners->clear();
    for (auto& listener : listeners)
        if (listener) listener();
}

// The flag is used up at once, so a tap on a buy button lets at most one answer through. The steps
// after that depend on their order: complete the payouts, intercept counter updates, grant, then
// reveal.
void ShopMonitor::HandlePurchase(const FulfillPurchaseArgs& incoming) {
    if (!*_canFulfill) return;
    *_canFulfill = false;
    // hidden: the purchase layer grants it, once
    if (!gameObject()->activeInHierarchy()) return;
    FulfillPurchaseArgs args = incoming;
    bool bundle = _bundleViewByProductId->count(args.ProductId) > 0;
    bool hasNoAds = false;
    for (const auto& p : args.FulfillPayouts) hasNoAds = hasNoAds || p.Type == Item::NoAds;
    if (bundle && !hasNoAds && ShouldIncludeNoAds(args.ProductId))
        args.FulfillPayouts.push_back({Item::NoAds, 0});
    // Must come before the grant, so that the interceptor is already in place for these items when
    // the handler runs.
    if (_economyModule) {
        std::vector<Item> items;
        for (const auto& p : args.FulfillPayouts) items.push_back(p.Type);
        _economyModule->EnableUpdateInterceptor(items);
    }
    if (_fulfillPurchaseHandler) _fulfillPurchaseHandler->HandlePurchase(args, Placement);
    PresentRewards(args.FulfillPayouts).Forget();
}

// Runs on after HandlePurchase has returned, so it owns its payouts and holds the screen by
// handle; after the wait the handle is asked again, and a screen that is gone ends the task. The
// purchasing module is copied too, as the condition uses it while the screen may be gone.
engine::Task<> ShopMonitor::PresentRewards(std::vector<FulfillPayout> payouts) {
    engine::Handle<ShopMonitor> self(this);
    auto purchasing = _purchasingModule;
    if (purchasing && purchasing->IsPurchaseInProgress()) {
        // a named condition: a temporary inside the awaited expression is not safe with this compiler
        std::function<bool()> inProgress = [purchasing] { return purchasing->IsPurchaseInProgress(); };
        co_await engine::WaitWhile(inProgress);
    }
    auto* me = self.Get();
    if (!me) co_return;
    float delay = 0;
    if (*me->_popup) {
        me->Close();
    } else {
        // from the shop page the pager slides home, and the reveal plays over the home
        if (auto* nav = me->_monitors ? me->_monitors->TryGet<HomeNavigationMonitor>() : nullptr)
            nav->TransitionTo<HomeMonitor>();
        // Leaves the pager time to slide before the reveal; a closed popup needs no delay.
        delay = PageRevealDelay;
    }
    auto* reveal = me->_monitors ? me->_monitors->Get<FulfillRewardMonitor>() : nullptr;
    if (reveal) {
        reveal->Show(std::move(payouts), delay).Forget();
    } else if (me->_economyModule) {
        // nothing to reveal them: the counters must not wait for it
        me->_economyModule->DisableUpdateInterceptor();
    }
}

// Without a Rewarded component the offer is left out. The stored stamp decides the first state, so
// a wait begun in an earlier session goes on.
void ShopMonitor::SetupRewarded() {
    auto* rewarded = RewardedView();
    if (!rewarded) return;
    Ext::SetButtonListener(rewarded, ButtonRole::Claim, [this] { Claim(); });
    // Claim reads the same constant, so the amount shown matches the amount granted; a missing
    // sheet gives 0 in both.
    int coins = _sheets && _sheets->Constants ? _sheets->Constants->GetInt(GameConstant::ShopFreeCoins) : 0;
    Ext::SetText(rewarded, TextRole::Reward, FormatGoldQuantity(coins));
    *_claimTime = ReadStoredStamp(Prefs::ShopRewardedClaimTimestamp);
    Ext::SetState(rewarded, *_claimTime ? StateRole::Deactive : StateRole::Claim);
}

// While a stamp is set, the time left runs to one day after it: claimed 6 hours ago, it shows
// 18:00:00. Once the wait is below zero, both the copy in memory and the stored stamp go, so a
// restart does not bring the wait back.
void ShopMonitor::Render() {
    PageMonitorBase::Render();
    auto* rewarded = RewardedView();
    if (!rewarded || !*_claimTime) return;
    engine::TimeSpan left = **_claimTime + engine::TimeSpan::FromDays(1) - TimeProvider::UtcNow();
    Ext::SetText(rewarded, TextRole::Time, FormatCountdown(left));
    if (left < engine::TimeSpan::Zero()) {
        _claimTime->reset();
        Prefs::ShopRewardedClaimTimestamp.DeleteValue();
        Ext::SetState(rewarded, StateRole::Claim);
    }
}

// Does nothing while the day's wait runs. The gold is added in the callback, and only for a
// watched video; the handle covers the screen going away while the ad plays.
void ShopMonitor::Claim() {
    if (!_adsModule || *_claimTime) return;
    engine::Handle<ShopMonitor> self(this);
    _adsModule->WatchRewardedVideo("shop_free_coins", [self](bool watched) {
        auto* me = self.Get();
        // a second answer for the same video grants nothing more
        if (!me || !watched || *me->_claimTime) return;
        // The stamp is set before the gold is added, since it is also what turns a second answer
        // away.
        auto now = TimeProvider::UtcNow();
        *me->_claimTime = now;
        Prefs::ShopRewardedClaimTimestamp.Set(now);
        if (auto* rewarded = me->RewardedView()) Ext::SetState(rewarded, StateRole::Deactive);
        if (!me->_economyModule) return;
        EconomyModule::Transaction t;
        t.Placement = "shop_free_coins";
        t.Item = Item::Gold;
        t.ItemUsed = Item::RV;
        t.Units = me->_sheets && me->_sheets->Constants
                      ? me->_sheets->Constants->GetInt(GameConstant::ShopFreeCoins)
                      : 0;
        me->_economyModule->Add(t);
    });
}

}  // namespace tidewind
