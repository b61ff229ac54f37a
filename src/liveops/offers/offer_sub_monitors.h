#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/views/fresh_on_copy.h"
#include "engine/skeletal/skeleton_graphic.h"
#include "services/purchasing/purchasing_module.h"
#include "ui/monitors/monitor_base.h"

namespace tidewind {

class FulfillPurchaseHandler;
class PiggyBank;

// A sub-screen that sells store products: it starts purchases, shows the store's prices and
// hears completed purchases of its products while it is loaded; what a purchase grants is the
// purchase layer's (or the event's) business, so a screen that closed meanwhile loses nothing.
class OfferSubMonitorBase : public SubMonitorBase {
public:
    void Inject(engine::IObjectResolver& resolver) override;
    void OnDestroy() override;

protected:
    // The callback runs only while the screen's object is active.
    void Listen(const std::string& productId, std::function<void(const FulfillPurchaseArgs&)> onPurchased);
    void Buy(const std::string& productId, const std::string& placement);
    // The store's price text on the role, without the characters the font cannot draw.
    void ShowPrice(TextRole role, const std::string& productId, bool filter = true);

    std::shared_ptr<PurchasingModule> _purchasing;
    std::shared_ptr<FulfillPurchaseHandler> _fulfillPurchaseHandler;

private:
    FreshOnCopy<std::vector<std::pair<std::string, PurchasingModule::ListenerId>>> _listeners;
};

// Three packs, or all three at once.
class ChooseOneSubMonitor : public OfferSubMonitorBase {
public:
    void Setup() override;
};

// One product, named with its placement in the template.
class SingleProductOfferSubMonitor : public OfferSubMonitorBase {
public:
    std::string StoreProductId;
    std::string AnalyticsPlacement;
    void Setup() override;
};

class NoAdsOfferSubMonitor : public OfferSubMonitorBase {
public:
    void Setup() override;
    const std::string& ProductId() const { return _productId; }
    // The product whose payouts the screen lists: the bundle where the shop variant is on.
    static std::string ProductFor(bool bundleShop);

private:
    std::string _productId;
};

class PiggyBankSubMonitor : public OfferSubMonitorBase {
public:
    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override;
    void UpdateView();

private:
    std::shared_ptr<PiggyBank> _controller;
    engine::Handle<engine::SkeletonGraphic> _piggy;
};

}  // namespace tidewind
