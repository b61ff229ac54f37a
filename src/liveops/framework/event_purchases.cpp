/*
 * Ties purchase listeners to their owner's lifetime: Listen resolves the module when first needed
 * and keeps each listener's id, and the destructor removes them by it. Without the module, Listen
 * registers nothing.
 */
#include "liveops/framework/event_purchases.h"

#include "engine/di/object_resolver.h"

namespace tidewind {

EventPurchases::~EventPurchases() {
    if (_purchasing)
        for (auto& [product, id] : _listeners) _purchasing->RemovePurchaseListener(product, id);
}

void EventPurchases::Listen(engine::IObjectResolver& resolver, const std::string& productId,
                            PurchasingModule::PurchaseListener listener) {
    if (!_purchasing) _purchasing = resolver.TryResolve<PurchasingModule>();
    if (_purchasing)
        _listeners.emplace_back(productId, _purchasing->AddPurchaseListener(productId, std::move(listener)));
}

}  // namespace tidewind
