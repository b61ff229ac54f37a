#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/bootstrap/installer_base.h"
#include "engine/bus/message_bus.h"
#include "engine/di/container_builder.h"
#include "engine/di/entry_points.h"
#include "services/analytics/analytics_types.h"
#include "services/purchasing/purchasing_types.h"

namespace tidewind {
namespace engine {
class IObjectResolver;
}
class FulfillPurchaseHandler;

// Hands every delivered purchase to the screens that offered it and makes sure it is granted
// once: by a listening screen, or by this module when no screen did (the screen was closed, or
// the purchase completed while the game was not running).
//
// A purchase is confirmed to the store only once its grant is saved: while progress cannot be
// saved no payment is taken, and a grant that did not reach the file is confirmed when it does
// (or, the run ending first, delivered again at the next start).
class PurchasingModule : public ModuleBase, public engine::IInitializable, public engine::ITickable {
public:
    using Interfaces = engine::TypeList<engine::IInitializable, engine::ITickable>;
    using PurchaseListener = std::function<void(const FulfillPurchaseArgs&)>;
    using ListenerId = int;

    explicit PurchasingModule(engine::IObjectResolver& resolver);

    void Initialize() override;
    void Tick() override;

    // Appends to the product's chain; the id removes it again.
    ListenerId AddPurchaseListener(const std::string& productId, PurchaseListener callback);
    void RemovePurchaseListener(const std::string& productId, ListenerId id);
    ProductMetadata GetProductMetadata(const std::string& productId) const;
    void StartPurchase(const std::string& productId, const std::string& productType,
                       const std::string& placement);
    bool IsPurchaseInProgress() const;
    // False while progress cannot be saved: the screens show it and no payment is taken.
    static bool CanBuy();
    // The price text where the screens show it, while no payment is taken.
    static constexpr const char* CannotSaveKey = "purchase_cannot_save";

private:
    void OnFulfillPurchase(const FulfillPurchaseArgs& args);
    void OnPurchaseComplete(const PurchaseCompleteMessage& message);
    void CountSpending(const FulfillPurchaseArgs& args);
    void ConfirmOnceSaved(const std::string& transactionId);
    AnalyticsPurchaseEvent Report(const std::string& productId, const std::string& type,
                                  const std::string& placement) const;

    engine::IObjectResolver* _resolver;
    std::shared_ptr<IPurchasingProvider> _provider;
    std::shared_ptr<FulfillPurchaseHandler> _handler;
    engine::Subscription _fulfillPurchaseSub;
    engine::Subscription _purchaseCompleteSub;
    engine::Publisher<PurchaseCompleteMessage> _purchaseCompletePub;
    engine::Publisher<PurchaseRevealMessage> _purchaseRevealPub;
    std::map<std::string, std::vector<std::pair<ListenerId, PurchaseListener>>> _productPurchaseListeners;
    ListenerId _nextListenerId = 1;
    // The purchase this run asked for, until the store answers.
    std::optional<PurchaseRequest> _request;
    // Granted, the grant not yet in the file: confirmed to the store once it is.
    std::vector<std::string> _unconfirmed;
};

}  // namespace tidewind
