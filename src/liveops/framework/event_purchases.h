#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "services/purchasing/purchasing_module.h"

namespace tidewind {

// The purchase listeners an event holds for its whole life: what it sells is then handled even
// when its screen has closed, or when the purchase completes at the next start.
class EventPurchases {
public:
    EventPurchases() = default;
    EventPurchases(const EventPurchases&) = delete;
    EventPurchases& operator=(const EventPurchases&) = delete;
    ~EventPurchases();

    void Listen(engine::IObjectResolver& resolver, const std::string& productId,
                PurchasingModule::PurchaseListener listener);

private:
    std::shared_ptr<PurchasingModule> _purchasing;
    std::vector<std::pair<std::string, PurchasingModule::ListenerId>> _listeners;
};

}  // namespace tidewind
