/*
 * Holds the rules behind the offers: when some of them may show and what a completed purchase
 * gives. The events listen for their products from Initialize, so granting does not depend on a
 * screen being open. A delivery is first looked up by transaction id, then passed to the fulfil
 * handler with its payouts. The piggy bank passes none and instead trades its stored gold through
 * the economy module, while saved preferences time its popup.
 */
#include "liveops/offers/offers.h"

#include "core/prefs/prefs.h"
#include "data/sheets/sheet_container.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "liveops/scheduler/live_ops_module.h"
#include "services/economy/economy_module.h"
#include "services/localization/localization.h"
#include "services/purchasing/fulfill_purchase_handler.h"
#include "services/purchasing/products.h"

namespace tidewind {
namespace {

// A missing sheet falls back silently, while a lookup that throws is logged first. Both callers
// pass 0, which for the target means the bank never counts as full.
int Constant(engine::IObjectResolver& resolver, GameConstant key, int fallback) {
    auto sheets = resolver.TryResolve<SheetContainer>();
    try {
        if (sheets && sheets->Constants) return sheets->Constants->GetInt(key);
    } catch (const std::exception& e) {
        engine::Log::Warning("[PiggyBank] {}", e.what());
    }
    return fallback;
}

// Grants `payouts` for the purchase and remembers it, so neither a second delivery nor the
// purchase layer grants it again.
void GrantOnce(engine::IObjectResolver& resolver, const FulfillPurchaseArgs& args,
               std::vector<FulfillPayout> payouts, const std::string& placement) {
    auto handler = resolver.TryResolve<FulfillPurchaseHandler>();
    if (!handler) return;
    // The arguments are const, so a copy carries the payouts, replacing whatever list came with
    // the delivery.
    FulfillPurchaseArgs granted = args;
    granted.FulfillPayouts = std::move(payouts);
    handler->HandlePurchase(granted, placement);
}

// Needs both a handler and a transaction id to recognise a repeat; without either, the delivery
// counts as new.
bool AlreadyGranted(engine::IObjectResolver& resolver, const FulfillPurchaseArgs& args) {
    auto handler = resolver.TryResolve<FulfillPurchaseHandler>();
    return handler && !args.TransactionId.empty() && handler->IsFulfilled(args.TransactionId);
}

}  // namespace

void ChooseOne::Initialize() {
    LiveOpsBase::Initialize();
    for (const char* product : {SmallProductId, MediumProductId, BigProductId, AllProductId})
        _purchases.Listen(_resolver, product, [this](const FulfillPurchaseArgs& a) { OnPurchase(a); });
}

std::vector<FulfillPayout> ChooseOne::PayoutsOf(const std::string& productId) {
    static const std::map<std::string, std::vector<FulfillPayout>> payouts{
        {SmallProductId, {{Item::Gold, 3000}, {Item::UndoBooster, 2}}},
        {MediumProductId, {{Item::Gold, 6500}, {Item::UndoBooster, 4}, {Item::ShuffleBooster, 4}}},
        {BigProductId,
         {{Item::Gold, 12500},
          {Item::UndoBooster, 8},
          {Item::ShuffleBooster, 8},
          {Item::CapacityBooster, 8}}},
    };
    // The full set has no table entry of its own. It is joined from the three packs without
    // merging, so gold appears as 3000, 6500 and 12500, 22000 in total.
    if (productId == AllProductId) {
        std::vector<FulfillPayout> all;
        for (const char* p : {SmallProductId, MediumProductId, BigProductId})
            for (const auto& payout : payouts.at(p)) all.push_back(payout);
        return all;
    }
    // An unknown product yields an empty list, not an exception.
    auto it = payouts.find(productId);
    return it == payouts.end() ? std::vector<FulfillPayout>{} : it->second;
}

void ChooseOne::OnPurchase(const FulfillPurchaseArgs& args) {
    if (AlreadyGranted(_resolver, args)) return;
    GrantOnce(_resolver, args, PayoutsOf(args.ProductId), Placement);
}

// Without a purchasing module ownership cannot be checked, and the offer is shown.
bool StarterBundleOffer::CanShow() const {
    auto purchasing = _resolver.TryResolve<PurchasingModule>();
    return !purchasing || !purchasing->GetProductMetadata(Products::StarterBundle).Purchased;
}

bool NoAdsOffer::CanShowInHome() const {
    return !Prefs::NoAds.Value() && Prefs::WatchedInterstitialCount.Value() > 0;
}

std::string NoAdsOffer::GetHomeText() const {
    return Localization::Get("common_noads_upper");
}

void PiggyBank::Initialize() {
    LiveOpsBase::Initialize();
    _purchases.Listen(_resolver, StoreProductId, [this](const FulfillPurchaseArgs& a) { OnPurchase(a); });
}

int PiggyBank::Gold() const {
    auto economy = _resolver.TryResolve<EconomyModule>();
    return economy ? economy->GetAmount(Item::PiggyBank) : 0;
}

int PiggyBank::Target() const {
    return Constant(_resolver, GameConstant::PiggyBankTargetGold, 0);
}

bool PiggyBank::IsFull() const {
    int target = Target();
    // The target test keeps an empty bank with no configured target from passing as 0 >= 0.
    return target > 0 && Gold() >= target;
}

// The first popup after a break uses PopupIntervalAfterBreak, later ones the normal interval. At
// level 20 with interval 5, breakCount 1 and earlyPopup 0, earlyPopup becomes 1 and the result is
// 20 + PopupIntervalAfterBreak; called again at level 25, it returns 30. The caller must save
// earlyPopup.
int PiggyBank::NextPopupLevel(int level, int interval, int breakCount, int& earlyPopup) {
    if (earlyPopup < breakCount) {
        earlyPopup = breakCount;
        interval = PopupIntervalAfterBreak;
    }
    return level + interval;
}

engine::Task<> PiggyBank::ApplyHomeAction() {
    if (!IsFull()) co_return;
    int level = Prefs::Level.Value();
    // With no stored level a full bank pops up straight away; otherwise the player must first
    // reach that level.
    if (Prefs::PiggyBankPopupLevel.HasValue() && level < Prefs::PiggyBankPopupLevel.Value()) co_return;
    int early = Prefs::PiggyBankEarlyPopup.Value();
    int next = NextPopupLevel(level, Constant(_resolver, GameConstant::PiggyBankPopupInterval, 0),
                              Prefs::PiggyBankBreakCount.Value(), early);
    // Both values are stored before the popup is requested, and the request is not awaited.
    Prefs::PiggyBankEarlyPopup.Set(early);
    Prefs::PiggyBankPopupLevel.Set(next);
    if (auto scheduler = _resolver.TryResolve<LiveOpsModule>())
        scheduler->Show(LiveOps::PiggyBank, LiveOpsImpressionTrigger::Automatic).Forget();
}

void PiggyBank::OnPurchase(const FulfillPurchaseArgs& args) {
    if (AlreadyGranted(_resolver, args)) return;
    // remembered before the bank empties: a delivery that comes again breaks nothing twice
    GrantOnce(_resolver, args, {}, Placement);
    int target = Target();
    // Clearing the level lets the next full bank pop up at once, and the raised break count makes
    // NextPopupLevel pick the after-break interval that time.
    Prefs::PiggyBankPopupLevel.DeleteValue();
    Prefs::PiggyBankBreakCount.Set(Prefs::PiggyBankBreakCount.Value() + 1);
    auto economy = _resolver.TryResolve<EconomyModule>();
    if (!economy || target <= 0) return;
    EconomyTransaction spend;
    spend.Placement = Placement;
    spend.Item = Item::PiggyBank;
    spend.ItemUsed = Item::IAP;
    // Only the target is taken, so a bank of 1200 with a target of 1000 keeps 200.
    spend.Units = target;
    if (!economy->TryConsume(spend)) {
        engine::Log::Warning("[PiggyBank] The bank holds less than {}; broken with what it holds", target);
        // A bank short of the target is emptied instead: with 700 of 1000, the 700 is consumed.
        spend.Units = economy->GetAmount(Item::PiggyBank);
        if (spend.Units > 0) economy->TryConsume(spend);
    }
    EconomyTransaction gold;
    gold.Placement = Placement;
    gold.Item = Item::Gold;
    gold.ItemUsed = Item::IAP;
    // The player is paid the full target even when the bank held less.
    gold.Units = target;
    economy->Add(gold);
}

}  // namespace tidewind
