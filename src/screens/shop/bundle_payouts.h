#pragma once
#include <string>
#include <vector>

#include "core/items/fulfill_payout.h"

namespace tidewind {

class StatefulComponent;

// What a bundle's payouts brought onto its view, for the states that follow from them.
struct BundlePayoutsShown {
    bool noAds = false;
    bool booster = false;
};

// Fills a bundle's view by item: the gold amount as `goldText` writes it, the lives' time, and
// each booster's count beside its icon (every booster icon hidden first, so a bundle shows only
// what it brings). Shared by the shop's bundles and the offers that sell bundles.
BundlePayoutsShown ShowBundlePayouts(StatefulComponent* view, const std::vector<FulfillPayout>& payouts,
                                     std::string (*goldText)(double));

}  // namespace tidewind
