#pragma once
#include <map>
#include <string>
#include <vector>

#include "core/items/fulfill_payout.h"
#include "liveops/framework/event_purchases.h"
#include "liveops/framework/live_ops_base.h"
#include "services/purchasing/purchasing_module.h"

namespace tidewind {

// Timed offers without rules of their own: joined, shown and completed by the scheduler.
class ParisOffer : public LiveOpsBase {
public:
    using LiveOpsBase::LiveOpsBase;
    LiveOps Type() const override { return LiveOps::ParisOffer; }
};

// Three packs or all three. The packs' contents are granted here, whether or not the screen is
// still open when the store answers; the purchase layer then leaves the purchase alone.
class ChooseOne : public LiveOpsBase {
public:
    static constexpr const char* SmallProductId = "com.brolune.tidewind.chooseone1";
    static constexpr const char* MediumProductId = "com.brolune.tidewind.chooseone2";
    static constexpr const char* BigProductId = "com.brolune.tidewind.chooseone3";
    static constexpr const char* AllProductId = "com.brolune.tidewind.chooseoneall";
    static constexpr const char* Placement = "choose_one_offer";

    using LiveOpsBase::LiveOpsBase;
    LiveOps Type() const override { return LiveOps::ChooseOne; }
    void Initialize() override;

    // What a product brings: its own list, the three lists for the all-packs product, else nothing.
    static std::vector<FulfillPayout> PayoutsOf(const std::string& productId);

private:
    void OnPurchase(const FulfillPurchaseArgs& args);
    EventPurchases _purchases;
};

// The one-time starter bundle: gone for good once bought.
class StarterBundleOffer : public LiveOpsBase {
public:
    using LiveOpsBase::LiveOpsBase;
    LiveOps Type() const override { return LiveOps::StarterBundleOffer; }
    bool CanShow() const override;
};

// Never joined by the scheduler: its home entry is there while ads are on and the player has
// seen at least one interstitial.
class NoAdsOffer : public LiveOpsBase {
public:
    using LiveOpsBase::LiveOpsBase;
    LiveOps Type() const override { return LiveOps::NoAdsOffer; }
    bool CanAutoJoin() const override { return false; }
    bool CanShowInHome() const override;
    std::string GetHomeText() const override;
};

// Gold the player's wins put aside; breaking the bank (a purchase) turns it into gold. Its popup
// opens from its own home action when the bank is full, at most once per popup interval.
class PiggyBank : public LiveOpsBase {
public:
    static constexpr const char* StoreProductId = "com.brolune.tidewind.piggybank";
    static constexpr const char* Placement = "piggy_bank_purchase";
    static constexpr int PopupIntervalAfterBreak = 5;

    using LiveOpsBase::LiveOpsBase;
    LiveOps Type() const override { return LiveOps::PiggyBank; }
    void Initialize() override;
    bool CanShow() const override { return false; }
    engine::Task<> ApplyHomeAction() override;

    int Gold() const;
    int Target() const;
    bool IsFull() const;
    // The level of the next popup after one at `level`; the first popup after a break comes
    // early, and `earlyPopup` then catches up with the break count.
    static int NextPopupLevel(int level, int interval, int breakCount, int& earlyPopup);

private:
    void OnPurchase(const FulfillPurchaseArgs& args);
    EventPurchases _purchases;
};

}  // namespace tidewind
