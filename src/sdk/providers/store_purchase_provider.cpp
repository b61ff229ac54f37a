#include "sdk/providers/store_purchase_provider.h"

namespace tidewind {

void RegisterStorePurchaseProvider(engine::ContainerBuilder&) {}

}  // namespace tidewind
