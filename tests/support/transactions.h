#pragma once
#include "services/economy/economy_types.h"

namespace tidewind::test {

// A balance change of `units` of the item, everything else left for the economy to fill in.
inline EconomyTransaction Units(Item item, int units, std::string placement = "test") {
    EconomyTransaction t;
    t.Placement = std::move(placement);
    t.Item = item;
    t.Units = units;
    return t;
}

}  // namespace tidewind::test
