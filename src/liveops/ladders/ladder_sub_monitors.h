#pragma once
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/items/fulfill_payout.h"
#include "core/views/fresh_on_copy.h"
#include "core/vocabulary/game_enums.h"
#include "engine/async/cancellation.h"
#include "engine/async/task.h"
#include "engine/bus/subscription.h"
#include "engine/tween/tween.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_assets.h"
#include "services/purchasing/purchasing_module.h"
#include "ui/monitors/monitor_base.h"

namespace tidewind {

class FulfillPurchaseHandler;
class ILiveOpsScheduler;
class LadderEventBase;
class Shop;
class SheetContainer;

// One pack of a ladder as the screens use it.
struct LadderPack {
    int Id = 0;
    std::vector<FulfillPayout> Items;
    std::vector<FulfillPayout> Gift;
    int Price = 0;
    bool IsFree() const { return Price <= 0; }
};

// A ladder screen: the packs from the current one downward in the template's slots; the top
// one is taken (free with a tap, else bought), granted, and the rest slide up. Only a purchase
// this screen started claims its pack.
class LadderSubMonitorBase : public SubMonitorBase {
public:
    // The slots of the ladder from the top.
    std::vector<Ref<engine::RectTransform>> Containers;

    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override;
    void Render() override;
    void OnDestroy() override;

    // The ids shown for a progress: every remaining row, or at most `slots` of them.
    static std::vector<int> VisibleIds(int progress, int rowCount, int slots, bool limitToSlots);
    // The product of a price tier; empty when the tier is free or unknown.
    std::string ProductIdOf(int tier) const;
    const std::map<int, std::string>& ProductIdByTier() const { return *_productIdByTier; }

    // The pack button of the row.
    void OnPackPressed(int rowId);
    void OnPurchase(const FulfillPurchaseArgs& args);
    std::optional<int> TargetId() const { return *_targetId; }
    // The row of the pack at the top of the ladder.
    std::optional<int> CurrentId() const;
    // The pack elements on screen, the current pack first.
    std::vector<StatefulComponent*> PackElements() const;

protected:
    virtual LiveOps Event() const = 0;
    virtual const char* Placement() const = 0;
    virtual int RowCount() const = 0;
    virtual std::optional<LadderPack> Pack(int id) const = 0;
    virtual void FillTiers() = 0;
    // Whether the ladder shows only as many packs as it has slots.
    virtual bool LimitToSlots() const { return false; }
    virtual bool DropsTakenElements() const { return false; }
    virtual void OnLayout(bool /*withMotion*/) {}
    virtual void AfterClaim(int /*newProgress*/) {}
    virtual void BeforeLadder() {}
    virtual void AfterLadder() {}

    void BuildLadder();
    void AddPackElement(const LadderPack& pack);
    engine::Task<> UpdateProgressView(bool withMotion);
    int Progress() const;
    int SlotCount() const { return static_cast<int>(Containers.size()); }
    void FillItems(StatefulComponent* list, const std::vector<FulfillPayout>& items);

    std::shared_ptr<LadderEventBase> _controller;
    std::shared_ptr<SheetContainer> _sheetContainer;
    std::shared_ptr<ILiveOpsScheduler> _scheduler;
    std::shared_ptr<Shop> _shop;
    std::shared_ptr<PurchasingModule> _purchasingModule;
    std::shared_ptr<FulfillPurchaseHandler> _fulfillPurchaseHandler;
    FreshOnCopy<std::deque<engine::Handle<StatefulComponent>>> _progressElements;
    FreshOnCopy<std::map<int, std::string>> _productIdByTier;
    // The row of each pack element, by the element's object.
    FreshOnCopy<std::map<int, int>> _elementIds;

private:
    engine::Task<> Claim(LadderPack pack, std::optional<FulfillPurchaseArgs> purchase);

    FreshOnCopy<std::optional<int>> _targetId;
    // Set from a tap until the taken pack has left the ladder, so one pack is taken once.
    bool _claiming = false;
    FreshOnCopy<std::vector<std::pair<std::string, PurchasingModule::ListenerId>>> _listeners;
    FreshOnCopy<engine::DisposableBag> _subscriptions;
};

class GarageSaleSubMonitor : public LadderSubMonitorBase {
protected:
    LiveOps Event() const override { return LiveOps::GarageSale; }
    const char* Placement() const override { return "garage_sale"; }
    int RowCount() const override;
    std::optional<LadderPack> Pack(int id) const override;
    void FillTiers() override;
};

// The London trip adds a bar along the whole ladder and gifts on some of its packs.
class LondonTripSubMonitor : public LadderSubMonitorBase {
public:
    // Sprite paths of the gift points, used in turn, and the gift box colour state of each.
    std::vector<std::string> GiftSprites;
    std::vector<std::string> GiftColorStates;

    // The bar's fill for a progress.
    static float BarFill(int progress, int rowCount);
    // The row added at the bottom after a claim, if the ladder's tail is not reached.
    static std::optional<int> NextPackId(int progress, int slots, int rowCount);
    void OnDestroy() override;

protected:
    LiveOps Event() const override { return LiveOps::LondonTrip; }
    const char* Placement() const override { return "london_trip"; }
    int RowCount() const override;
    std::optional<LadderPack> Pack(int id) const override;
    void FillTiers() override;
    bool LimitToSlots() const override { return true; }
    bool DropsTakenElements() const override { return true; }
    void OnLayout(bool withMotion) override;
    void AfterClaim(int newProgress) override;
    void BeforeLadder() override;
    void AfterLadder() override;

private:
    void BuildGiftPoints();
    engine::Task<> HandleGift(int id);

    FreshOnCopy<std::map<int, engine::Handle<StatefulComponent>>> _pointViewById;
    // The gift points' sprites and the colour each gives its gift, by place.
    FreshOnCopy<std::vector<engine::SpritePtr>> _giftSprites;
    FreshOnCopy<std::vector<StateRole>> _giftColours;
    FreshOnCopy<engine::MotionGroup> _giftMotions;
    FreshOnCopy<engine::CancellationTokenSource> _destroyed;
    engine::Vector3 _giftHome;
};

void RegisterLadderScreenTypes();

}  // namespace tidewind
