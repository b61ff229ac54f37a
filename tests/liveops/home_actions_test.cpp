/*
 * Checks two small calculations used by home actions: which offer a stored index opens, and how
 * long to wait between flying items.
 */
#include <gtest/gtest.h>

#include <vector>

#include "liveops/homeactions/collect_items.h"
#include "liveops/homeactions/welcome_back_offer.h"

using namespace tidewind;

// The stored index wraps around the list: 7 over three offers gives index 1, and 2 is stored next.
// A stored -1 wraps to index 2, the last offer, and the next index returns to 0.
TEST(WelcomeBackRotation, PicksByTheStoredIndexAndStoresTheNextTable) {
    const std::vector<LiveOps> three = {LiveOps::ChooseOne, LiveOps::ParisOffer, LiveOps::StarterBundleOffer};
    struct Case {
        std::vector<LiveOps> candidates;
        int stored;
        LiveOps opened;
        int next;
    } cases[] = {
        {three, 7, LiveOps::ParisOffer, 2},
        {three, 0, LiveOps::ChooseOne, 1},
        {three, 2, LiveOps::StarterBundleOffer, 0},
        {three, -1, LiveOps::StarterBundleOffer, 0},  // a broken stored value stays in range
        {{LiveOps::ParisOffer}, 5, LiveOps::ParisOffer, 0},
    };
    for (const auto& c : cases) {
        // A value Pick never returns, so a call that leaves next unset fails.
        int next = -9;
        EXPECT_EQ(WelcomeBackOffer::Pick(c.candidates, c.stored, next), c.opened) << c.stored;
        EXPECT_EQ(next, c.next) << c.stored;
    }
}

// The table fits a straight line from 3 items to 40: for 21 it is 150 - 125 * 18 / 37, about 89.2,
// cut to 89. Counts outside that range keep the nearer end.
TEST(CollectItemsFlight, TheIntervalShrinksFrom150To25MillisecondsTable) {
    struct Case {
        int count, ms;
    } cases[] = {{1, 150}, {2, 150}, {3, 150}, {40, 25}, {45, 25}, {1000, 25}, {21, 89}};
    for (auto c : cases) EXPECT_EQ(CollectItems::CollectInterval(c.count), c.ms) << c.count;
}
