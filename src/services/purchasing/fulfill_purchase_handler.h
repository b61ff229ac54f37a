#pragma once
#include <string>
#include <vector>

#include "services/purchasing/purchasing_types.h"

namespace tidewind {
namespace engine {
class IObjectResolver;
}

// Grants payouts, of purchases and free rewards alike: gold and boosters through the economy,
// no-ads through the ads policy, unlimited-lives minutes through the lives module.
class FulfillPurchaseHandler {
public:
    // How many granted purchases the ledger remembers; a store re-delivers only recent ones.
    static constexpr size_t MaxLedgerEntries = 64;
    static constexpr const char* LedgerKey = "FulfilledPurchaseTransactions";

    explicit FulfillPurchaseHandler(engine::IObjectResolver& resolver);

    // Grants every payout as bought, at placement + "_" + the product's short name. A purchase
    // whose transaction was granted before grants nothing (false): a store may deliver twice.
    bool HandlePurchase(const FulfillPurchaseArgs& args, const std::string& placement);
    void HandlePurchasePayout(const FulfillPayout& payout, const std::string& placement);
    void HandleFreePayout(const FulfillPayout& payout, const std::string& placement);

    bool IsFulfilled(const std::string& transactionId) const;

private:
    void Grant(const FulfillPayout& payout);
    void AddToEconomy(Item item, double quantity);
    void RememberFulfilled(const std::string& transactionId);
    std::vector<std::string> Ledger() const;

    engine::IObjectResolver* _resolver;
    std::string _placement;
    bool _iap = false;
};

}  // namespace tidewind
