#pragma once
#include "engine/di/container_builder.h"

namespace tidewind {

// The store's purchasing provider, second in the SDK providers' registration order. The purchase
// layer brings the provider itself; until it lands this slot registers nothing.
void RegisterStorePurchaseProvider(engine::ContainerBuilder& builder);

}  // namespace tidewind
