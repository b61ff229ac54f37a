/*
 * Wires the offer screens' buttons, price labels and purchase callbacks to the purchasing module.
 * Inject resolves the services, so it has to run before Setup, which registers listeners and fills
 * in prices; OnDestroy takes those listeners off again. A tap only starts a purchase, and its
 * result arrives later through the listener. From there a screen may hand the purchase to the
 * fulfil handler, close the host or redraw itself.
 */
#include "liveops/offers/offer_sub_monitors.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/data_containers/data.h"
#include "core/extensions/text_extensions.h"
#include "engine/async/loop_awaiters.h"
#include "engine/di/object_resolver.h"
#include "engine/ui/rect_transform.h"
#include "liveops/offers/offers.h"
#include "screens/liveops/live_ops_monitor.h"
#include "screens/shop/bundle_payouts.h"
#include "services/purchasing/fulfill_purchase_handler.h"
#include "services/purchasing/products.h"
#include "ui/assets/screen_data_assets.h"
#include "ui/monitors/monitors.h"

namespace tidewind {
namespace Ext = StatefulComponentExtensions;
namespace {

// Takes down the whole host monitor, not just the sub-screen inside it; a null pointer makes this
// a no-op.
void CloseHost(Monitors* monitors) {
    if (monitors) monitors->Deactivate<LiveOpsMonitor>(&NoTransition::Instance);
}

}  // namespace

// Either service may be missing, so later uses in these screens test the pointer first and do
// nothing without it.
void OfferSubMonitorBase::Inject(engine::IObjectResolver& resolver) {
    SubMonitorBase::Inject(resolver);
    _purchasing = resolver.TryResolve<PurchasingModule>();
    _fulfillPurchaseHandler = resolver.TryResolve<FulfillPurchaseHandler>();
}

void OfferSubMonitorBase::OnDestroy() {
    // a screen loaded again registers again: the old listeners must not answer a later purchase
    if (_purchasing)
        for (auto& [product, id] : *_listeners) _purchasing->RemovePurchaseListener(product, id);
    // Emptied so that a repeated call finds no ids to remove a second time.
    _listeners->clear();
    SubMonitorBase::OnDestroy();
}

void OfferSubMonitorBase::Listen(const std::string& productId,
                                 std::function<void(const FulfillPurchaseArgs&)> onPurchased) {
    if (!_purchasing) return;
    // The module can hold the lambda longer than the screen exists, so it keeps a handle and looks
    // the screen up on each purchase. Callers' callbacks capture a raw this, which is why a
    // vanished or inactive screen has to be caught before onPurchased runs.
    engine::Handle<OfferSubMonitorBase> self(this);
    auto id =
        _purchasing->AddPurchaseListener(productId, [self, onPurchased](const FulfillPurchaseArgs& args) {
            auto* screen = self.Get();
            if (!screen || !screen->gameObject()->activeInHierarchy()) return;
            onPurchased(args);
        });
    // Removal needs both the product and its id, so they are stored as a pair.
    _listeners->emplace_back(productId, id);
}

void OfferSubMonitorBase::Buy(const std::string& productId, const std::string& placement) {
    if (_purchasing) _purchasing->StartPurchase(productId, "", placement);
}

// Filtering needs a StyledText on the label; without one the price is still written, just
// unfiltered, even when filter is true.
void OfferSubMonitorBase::ShowPrice(TextRole role, const std::string& productId, bool filter) {
    auto* text = GetText(role);
    if (!text || !_purchasing) return;
    auto price = _purchasing->GetProductMetadata(productId).LocalizedPriceString;
    if (filter && text->StyledText.Get())
        Extensions::SetTextWithoutInvalidChars(text->StyledText.Get(), price);
    else
        text->SetText(price);
}

void ChooseOneSubMonitor::Setup() {
    OfferSubMonitorBase::Setup();
    const std::pair<ButtonRole, const char*> packs[] = {{ButtonRole::Small, ChooseOne::SmallProductId},
                                                        {ButtonRole::Medium, ChooseOne::MediumProductId},
                                                        {ButtonRole::Big, ChooseOne::BigProductId},
                                                        {ButtonRole::All, ChooseOne::AllProductId}};
    // Matched to packs by index, so both arrays must keep the same order and length as the loop's
    // bound of 4.
    const TextRole prices[] = {TextRole::Small, TextRole::Medium, TextRole::Big, TextRole::All};
    for (size_t i = 0; i < 4; ++i) {
        // Copied into a string that the button's lambda captures by value, since the lambda is
        // called long after this loop has ended.
        std::string product = packs[i].second;
        // A template may leave out a pack's button or price label; the pack's other parts are
        // still wired.
        if (HasButton(packs[i].first))
            SetButtonListener(packs[i].first, [this, product] { Buy(product, ChooseOne::Placement); });
        // the event grants the packs; the host stays open for another pick
        Listen(product, [](const FulfillPurchaseArgs&) {});
        if (HasText(prices[i])) ShowPrice(prices[i], product);
    }
}

void SingleProductOfferSubMonitor::Setup() {
    OfferSubMonitorBase::Setup();
    // The product is read from the field at tap time, while the listener below is tied to the id
    // it has during Setup, so the field must be filled in before Setup and stay unchanged.
    SetButtonListener(ButtonRole::Buy, [this] { Buy(StoreProductId, AnalyticsPlacement); });
    Listen(StoreProductId, [this](const FulfillPurchaseArgs& args) {
        if (_fulfillPurchaseHandler) _fulfillPurchaseHandler->HandlePurchase(args, "offer");
        CloseHost(_monitors);
    });
    if (HasText(TextRole::Price)) ShowPrice(TextRole::Price, StoreProductId);
}

std::string NoAdsOfferSubMonitor::ProductFor(bool bundleShop) {
    return bundleShop ? Products::NoAdsBundle : Products::NoAds;
}

void NoAdsOfferSubMonitor::Setup() {
    OfferSubMonitorBase::Setup();
    auto flags = _resolver ? _resolver->TryResolve<DataFlags>() : nullptr;
    // Decided once and kept, so the button, price, payout list and listener all refer to the same
    // product. Without flags the plain no-ads product is used.
    _productId = ProductFor(flags && flags->Contains("ombrix_shop"));
    SetButtonListener(ButtonRole::Buy, [this] { Buy(_productId, "no_ads_offer"); });
    ShowPrice(TextRole::Price, _productId, false);
    // With no payout table the list is drawn from an empty vector.
    auto payouts = _resolver ? _resolver->TryResolve<Payouts>() : nullptr;
    // the offer's gold reads as plain digits, unlike the shop's grouped ones
    ShowBundlePayouts(View(), payouts ? payouts->Get(_productId) : std::vector<FulfillPayout>{},
                      [](double gold) { return std::to_string(static_cast<long long>(gold)); });
    Listen(_productId, [this](const FulfillPurchaseArgs& args) {
        if (_fulfillPurchaseHandler) _fulfillPurchaseHandler->HandlePurchase(args, "no_ads_offer");
        // Copied to locals so that the wait below does not depend on this screen still existing.
        auto purchasing = _purchasing;
        auto* monitors = _monitors;
        // The values are passed as parameters, not captured: the lambda object dies at the end of
        // this statement, whereas a coroutine keeps its parameters in its own frame across each
        // co_await. The host stays open until the module reports no purchase in progress, polled
        // once a frame.
        [](std::shared_ptr<PurchasingModule> purchasing, Monitors* monitors) -> engine::Task<> {
            while (purchasing && purchasing->IsPurchaseInProgress()) co_await engine::NextFrame();
            CloseHost(monitors);
        }(purchasing, monitors)
                                                                                    .Forget();
    });
}

void PiggyBankSubMonitor::Inject(engine::IObjectResolver& resolver) {
    OfferSubMonitorBase::Inject(resolver);
    _controller = resolver.TryResolve<PiggyBank>();
}

void PiggyBankSubMonitor::Setup() {
    OfferSubMonitorBase::Setup();
    // Fullness is tested on each tap, so a bank that fills after Setup can be broken without
    // wiring the button again.
    SetButtonListener(ButtonRole::Break, [this] {
        // a bank that is not full cannot be broken
        if (_controller && _controller->IsFull()) Buy(PiggyBank::StoreProductId, PiggyBank::Placement);
    });
    // the bank itself breaks on the purchase; the screen shows what is left
    Listen(PiggyBank::StoreProductId, [this](const FulfillPurchaseArgs&) { UpdateView(); });
    ShowPrice(TextRole::Price, PiggyBank::StoreProductId);
    auto* piggy = GetObject(ObjectRole::Piggy);
    _piggy = piggy ? piggy->GetComponent<engine::SkeletonGraphic>() : nullptr;
    // Starts the animation already named on the skeleton again, looping on track 0.
    if (auto* pig = _piggy.Get()) pig->SetAnimation(0, pig->animation, true);
    UpdateView();
}

// Without a controller the bank reads as 0 of 0 and is shown as not complete.
void PiggyBankSubMonitor::UpdateView() {
    int gold = _controller ? _controller->Gold() : 0;
    int target = _controller ? _controller->Target() : 0;
    SetText(TextRole::Gold, std::to_string(gold));
    SetText(TextRole::Target, std::to_string(target));
    // For a target of 1000, 750 gold gives 0.75 and 1200 is clamped to 1. A target of 0 gives an
    // empty bar instead of a division by zero.
    float fill =
        target > 0 ? std::clamp(static_cast<float>(gold) / static_cast<float>(target), 0.0f, 1.0f) : 0.0f;
    // The bar is sized by its right anchor: 0.75 puts that anchor three quarters of the way across
    // the parent.
    if (auto* image = GetImage(ImageRole::Fill))
        if (auto* rect = image->rectTransform()) rect->SetAnchorMax({fill, 1});
    SetState(fill >= 1 ? StateRole::Complete : StateRole::Uncomplete);
    // the pig shows its coins once the bank is full
    if (auto* pig = _piggy.Get()) pig->SetSkin(fill >= 1 ? "full" : "default");
}

}  // namespace tidewind
