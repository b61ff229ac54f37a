#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/items/item.h"
#include "core/views/fresh_on_copy.h"
#include "ui/monitors/monitors.h"

namespace tidewind {

class FulfillPurchaseHandler;
class Shop;

// The free-reward claim popup: Claim grants the items as free payouts and runs the listeners.
class RewardClaimMonitor : public MonitorBase {
public:
    struct ItemArgs {
        Item ItemType = Item::None;
        int Quantity = 0;
    };
    struct ShowArgs {
        std::string Title;
        std::string Description;
        std::vector<ItemArgs> Items;
        std::string Placement;  // of the grant, for analytics
    };

    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override;

    void Show(ShowArgs args);
    // Runs after the next claim only.
    void AddClaimListener(std::function<void()> listener);
    const ShowArgs& Args() const { return *_args; }

private:
    void OnClaim();

    std::shared_ptr<FulfillPurchaseHandler> _fulfillPurchaseHandler;
    std::shared_ptr<Shop> _shop;
    FreshOnCopy<ShowArgs> _args;
    FreshOnCopy<std::vector<std::function<void()>>> _claimListeners;
    // A double tap claims once.
    bool _claimed = true;
};

}  // namespace tidewind
