#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/views/fresh_on_copy.h"
#include "engine/async/task.h"
#include "engine/bus/message_bus.h"
#include "engine/bus/subscription.h"
#include "engine/datetime/date_time_offset.h"
#include "engine/math/math.h"
#include "services/purchasing/purchasing_types.h"
#include "ui/assets/screen_data_assets.h"
#include "ui/monitors/monitors.h"

namespace tidewind {

class AdsModule;
class DataFlags;
class EconomyModule;
class FulfillPurchaseHandler;
class FulfillRewardMonitor;
class GameMachine;
class PurchasingModule;
class SheetContainer;

// A store price in the view's Price text, without the characters its font cannot draw (empty
// when the store has none).
void SetPrice(StatefulComponent* view, const ProductMetadata& metadata);

// The shop: page 0 of the home pager and, through ShowPopup, a popup over any screen. Lists the
// store's bundles and products with prices, buys them through the store, presents what a
// purchase granted, and offers free gold for a rewarded video once a day.
class ShopMonitor : public PageMonitorBase {
public:
    static constexpr const char* Placement = "shop";
    static constexpr const char* OmbrixFlag = "ombrix_shop";
    static constexpr float NoAdsSpending = 7.99f;
    static constexpr float PageRevealDelay = 0.25f;

    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override;
    void Render() override;
    void OnDeactivated() override;
    void OnTransition() override;

    void ShowPopup(const std::string& placement);
    void AddDeactivateListener(std::function<void()> listener);
    void Close();
    void Claim();

    bool IsPopup() const { return *_popup; }
    bool CanFulfill() const { return *_canFulfill; }
    StatefulComponent* ElementOf(const std::string& productId) const;
    StatefulComponent* RewardedView() { return GetInnerComponent(InnerComponentRole::Rewarded); }

    bool ShouldIncludeNoAds(const std::string& productId) const;
    static std::string FormatGoldQuantity(double quantity);
    static std::string FormatLifeQuantity(double minutes);
    // "hh:mm:ss" of a wait, hours without a day part.
    static std::string FormatCountdown(engine::TimeSpan left);

private:
    void CreateBundleElement(StatefulComponent* view, const Shop::Bundle& bundle);
    void RefreshBundleElement(StatefulComponent* view, const Shop::Bundle& bundle);
    void CreateProductElement(StatefulComponent* view, const Shop::Product& product);
    void RefreshView();
    void UpdateGoldText();
    void UpdateSpecialOffers();
    void TrackShopOpen();
    void HandlePurchase(const FulfillPurchaseArgs& args);
    engine::Task<> PresentRewards(std::vector<FulfillPayout> payouts);
    void SetupRewarded();
    void Buy(const std::string& productId);

    std::shared_ptr<Shop> _shop;
    std::shared_ptr<PurchasingModule> _purchasingModule;
    std::shared_ptr<EconomyModule> _economyModule;
    std::shared_ptr<SheetContainer> _sheets;
    std::shared_ptr<GameMachine> _machine;
    std::shared_ptr<FulfillPurchaseHandler> _fulfillPurchaseHandler;
    std::shared_ptr<DataFlags> _dataFlags;
    std::shared_ptr<AdsModule> _adsModule;
    std::shared_ptr<engine::MessageBus> _bus;

    FreshOnCopy<std::map<std::string, engine::Handle<StatefulComponent>>> _viewByProductId;
    FreshOnCopy<std::map<std::string, engine::Handle<StatefulComponent>>> _bundleViewByProductId;
    FreshOnCopy<bool> _canFulfill;
    FreshOnCopy<bool> _popup;
    FreshOnCopy<std::string> _popupSource;
    FreshOnCopy<engine::Vector2> _savedPagePosition;
    FreshOnCopy<std::vector<std::function<void()>>> _deactivateListeners;
    FreshOnCopy<engine::DisposableBag> _subscriptions;
    FreshOnCopy<std::optional<engine::DateTimeOffset>> _claimTime;
};

}  // namespace tidewind
