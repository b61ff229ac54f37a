/*
 * Turns payouts into economy items, ad removal or unlimited-life time, and keeps a ledger of the
 * transactions already granted. HandlePurchase checks and writes the ledger, then passes each
 * payout to HandlePurchasePayout; free rewards enter through HandleFreePayout and never touch the
 * ledger. Both payout methods store the source and placement in members before calling Grant, and
 * AddToEconomy reads them, so one grant has to end before the next begins. The ledger is a JSON
 * array of ids in the player preferences, read afresh for each check.
 */
#include "services/purchasing/fulfill_purchase_handler.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>

#include "core/vocabulary/extensions.h"
#include "data/sheets/sheet_container.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "engine/prefs/enum_text.h"
#include "engine/prefs/player_prefs.h"
#include "services/ads/ads_module.h"
#include "services/economy/economy_module.h"
#include "services/lives/life_module.h"
#include "services/purchasing/products.h"

namespace tidewind {
namespace {
// Fraction dropped; a quantity no int holds (or NaN from a broken definition) is held to range.
int Units(double quantity) {
    // NaN and both infinities give 0. Finite values are cut toward zero, 2.9 to 2 and -2.9 to -2,
    // and clamped because casting an out-of-range double to int is undefined.
    if (!std::isfinite(quantity)) return 0;
    return static_cast<int>(std::clamp(std::trunc(quantity), static_cast<double>(INT_MIN),
                                       static_cast<double>(INT_MAX)));
}

// "ShuffleBooster" -> the Shuffle booster.
std::optional<BoosterType> BoosterOf(Item item) {
    std::string name = engine::EnumToString(item);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    // For "shufflebooster" the word is found at 7, and erasing its 7 letters leaves "shuffle". A
    // name without it is looked up whole.
    if (auto at = name.find("booster"); at != std::string::npos) name.erase(at, 7);
    return engine::EnumFromName<BoosterType>(name, true);
}

std::optional<Item> EconomyItemOf(BoosterType type) {
    const auto& items = Extensions::BoosterItemByBoosterType();
    auto it = items.find(type);
    if (it == items.end()) return std::nullopt;
    return it->second;
}
}  // namespace

FulfillPurchaseHandler::FulfillPurchaseHandler(engine::IObjectResolver& resolver) : _resolver(&resolver) {}

bool FulfillPurchaseHandler::HandlePurchase(const FulfillPurchaseArgs& args, const std::string& placement) {
    // An empty transaction id bypasses the ledger, so such a purchase is granted on each call.
    if (!args.TransactionId.empty() && IsFulfilled(args.TransactionId)) {
        engine::Log::Info("[FulfillPurchaseHandler] {} ({}) was granted before; not again", args.ProductId,
                          args.TransactionId);
        return false;
    }
    // Remembered first: a crash mid-grant must not grant the whole purchase twice at the next start.
    if (!args.TransactionId.empty()) RememberFulfilled(args.TransactionId);
    std::string at = placement + "_" + std::string(Products::ShortName(args.ProductId));
    for (const auto& payout : args.FulfillPayouts) HandlePurchasePayout(payout, at);
    return true;
}

void FulfillPurchaseHandler::HandlePurchasePayout(const FulfillPayout& payout, const std::string& placement) {
    _iap = true;
    _placement = placement;
    Grant(payout);
}

void FulfillPurchaseHandler::HandleFreePayout(const FulfillPayout& payout, const std::string& placement) {
    _iap = false;
    _placement = placement;
    Grant(payout);
}

void FulfillPurchaseHandler::Grant(const FulfillPayout& payout) {
    switch (payout.Type) {
        case Item::Gold:
            AddToEconomy(Item::Gold, payout.Quantity);
            return;
        case Item::Boosters: {
            auto sheets = _resolver->TryResolve<SheetContainer>();
            if (!sheets || !sheets->Boosters) {
                engine::Log::Warning("[FulfillPurchaseHandler] No booster sheet: {} boosters not granted",
                                     payout.Quantity);
                return;
            }
            // Each booster in the sheet gets the full quantity, not a share: a payout of 3 with 4
            // mapped rows adds 12 boosters in all.
            for (const auto& row : *sheets->Boosters)
                if (auto item = EconomyItemOf(row.Id)) AddToEconomy(*item, payout.Quantity);
            return;
        }
        // The quantity plays no part here.
        case Item::NoAds:
            if (auto ads = _resolver->TryResolve<AdsModule>()) ads->EnableNoAds();
            return;
        case Item::Life:
            // The quantity is minutes and keeps its fraction, so 1.5 adds 90 seconds. Negative and
            // non-finite values add zero time.
            if (auto lives = _resolver->TryResolve<LifeModule>())
                lives->AddUnlimitedTime(engine::TimeSpan::FromMinutes(std::isfinite(payout.Quantity)
                                                                          ? std::max(0.0, payout.Quantity)
                                                                          : 0.0));
            return;
        default:
            break;
    }
    int value = static_cast<int>(payout.Type);
    // Values 10 to 18 are single boosters, resolved by enum name. The name must match a
    // BoosterType, that type needs a sheet row, and the row's id needs an economy item; if one
    // step fails, a warning is logged and nothing is added.
    if (value >= 10 && value <= 18) {
        auto type = BoosterOf(payout.Type);
        auto sheets = _resolver->TryResolve<SheetContainer>();
        const BoosterSheet::Booster* row = type && sheets && sheets->Boosters ? sheets->Boosters->Find(*type) : nullptr;
        auto item = row ? EconomyItemOf(row->Id) : std::nullopt;
        if (!item) {
            engine::Log::Warning("[FulfillPurchaseHandler] {} has no booster row; not granted",
                                 engine::EnumToString(payout.Type));
            return;
        }
        AddToEconomy(*item, payout.Quantity);
    }
    // Keys, tokens and blocks are granted by their own features.
}

void FulfillPurchaseHandler::AddToEconomy(Item item, double quantity) {
    auto economy = _resolver->TryResolve<EconomyModule>();
    if (!economy) return;
    EconomyModule::Transaction t;
    t.Placement = _placement;
    t.Item = item;
    t.Units = Units(quantity);
    // Tells the economy whether the units were bought or given free.
    t.ItemUsed = _iap ? Item::IAP : Item::None;
    economy->Add(t);
}

std::vector<std::string> FulfillPurchaseHandler::Ledger() const {
    std::vector<std::string> ids;
    auto text = engine::PlayerPrefs::GetString(LedgerKey);
    if (text.empty()) return ids;
    // With exceptions switched off, broken text parses to a discarded value, which is no array and
    // so ends in the warning below.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_array()) {
        engine::Log::Warning("[FulfillPurchaseHandler] {} is unreadable; read as empty", LedgerKey);
        return ids;
    }
    // Entries that are not strings are skipped; the rest keep their order, oldest first.
    for (auto& id : json)
        if (id.is_string()) ids.push_back(id.get<std::string>());
    return ids;
}

bool FulfillPurchaseHandler::IsFulfilled(const std::string& transactionId) const {
    auto ids = Ledger();
    return std::find(ids.begin(), ids.end(), transactionId) != ids.end();
}

void FulfillPurchaseHandler::RememberFulfilled(const std::string& transactionId) {
    auto ids = Ledger();
    ids.push_back(transactionId);
    // The oldest ids go first: with 65 entries and a limit of 64, only the front one is dropped.
    if (ids.size() > MaxLedgerEntries) ids.erase(ids.begin(), ids.end() - MaxLedgerEntries);
    engine::PlayerPrefs::SetString(LedgerKey, nlohmann::json(ids).dump());
}

}  // namespace tidewind
