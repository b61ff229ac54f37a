#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/items/fulfill_payout.h"

namespace tidewind {

// A delivered purchase.
struct FulfillPurchaseArgs {
    std::string ProductId;
    std::vector<FulfillPayout> FulfillPayouts;
    // The store's id of this one purchase: a delivery that arrives again is known by it.
    std::string TransactionId;
    // Where the purchase was started; the purchase layer grants with it when no screen does.
    std::string Placement;
};

// The store delivered a completed purchase, with the payouts of the product's definition.
struct FulfillPurchaseMessage {
    FulfillPurchaseArgs Args;
};

// A completed purchase that no screen granted is about to be granted by the purchase layer: the
// reward reveal shows it (and holds the counters back), so the player sees what was paid for.
struct PurchaseRevealMessage {
    FulfillPurchaseArgs Args;
};

enum class PurchaseResult : int { None = 0, Completed = 1, Failed = 2 };

// A store purchase attempt ended.
struct PurchaseCompleteMessage {
    PurchaseResult Result = PurchaseResult::None;
    std::string Reason;
};

// A product as the screens show it. The store fields are empty until the store answers;
// the payouts are there from the start.
struct ProductMetadata {
    float UsdPrice = 0;
    std::string LocalizedTitle;
    std::string Currency;
    double LocalizedPrice = 0;
    std::string LocalizedPriceString;
    std::vector<FulfillPayout> Payouts;
    // Bought before (a one-time product such as the starter bundle).
    bool Purchased = false;
};

// The store's purchase service as the game uses it.
class IPurchasingProvider {
public:
    virtual ~IPurchasingProvider() = default;
    virtual ProductMetadata GetProductMetadata(const std::string& productId) = 0;
    // Ends in a FulfillPurchaseMessage (completed) and a PurchaseCompleteMessage either way.
    virtual void StartPurchase(const std::string& productId, const std::string& productType,
                               const std::string& placement) = 0;
    virtual bool IsPurchaseInProgress() const = 0;
    // Hands again every purchase the store completed and the game has not confirmed yet:
    // those of a run that ended before they were granted.
    virtual void DeliverPendingPurchases() = 0;
    // The purchase is granted: the store forgets it.
    virtual void ConfirmPurchase(const std::string& transactionId) = 0;
};

}  // namespace tidewind
