#pragma once
#include "engine/bus/message_bus.h"
#include "engine/di/container_builder.h"
#include "engine/di/entry_points.h"
#include "services/purchasing/purchasing_types.h"

namespace tidewind {
namespace engine {
class IObjectResolver;
}

// The store's purchase service as the purchase layer sees it: product data from the store's
// catalogue and the screens' payouts, purchases started at the store, and every purchase the
// store completes published as a FulfillPurchaseMessage.
class StorePurchaseProvider : public IPurchasingProvider, public engine::IInitializable {
public:
    using Interfaces = engine::TypeList<IPurchasingProvider, engine::IInitializable>;

    explicit StorePurchaseProvider(engine::IObjectResolver& resolver);
    ~StorePurchaseProvider() override;

    void Initialize() override;
    ProductMetadata GetProductMetadata(const std::string& productId) override;
    void StartPurchase(const std::string& productId, const std::string& productType,
                       const std::string& placement) override;
    bool IsPurchaseInProgress() const override;
    void DeliverPendingPurchases() override;
    void ConfirmPurchase(const std::string& transactionId) override;

private:
    engine::IObjectResolver* _resolver;
    engine::Publisher<FulfillPurchaseMessage> _fulfillPub;
    engine::Publisher<PurchaseCompleteMessage> _completePub;
};

// The store-purchase slot of the SDK providers' registration.
void RegisterStorePurchaseProvider(engine::ContainerBuilder& builder);

}  // namespace tidewind
