#pragma once
#include "core/items/item.h"

namespace tidewind {

// One payout of a store product or reward: what to grant, or to show in a reward reveal.
struct FulfillPayout {
    Item Type = Item::None;
    double Quantity = 0;
    bool operator==(const FulfillPayout&) const = default;
};

}  // namespace tidewind
