/*
 * Checks the rules of three shop offers through small tables: when a popup comes next, what a
 * product pays out, and when an entry is visible. The first two are static calls on plain values;
 * the third resolves the offer from a container and changes saved preferences between calls.
 */
#include "liveops/offers/offers.h"

#include <gtest/gtest.h>

#include <map>

#include "data/sheet_test_support.h"
#include "engine/di/container_builder.h"
#include "engine/di/lifetime_scope.h"
#include "liveops/offers/offer_sub_monitors.h"

using namespace tidewind;

TEST(PiggyBankSchedule, NextPopupLevelComesEarlyOnceAfterABreakTable) {
    struct Case {
        int level, interval, breaks, early;
        int next, earlyAfter;
        const char* why;
    } cases[] = {
        {20, 10, 0, 0, 30, 0, "the usual interval"},
        {33, 10, 1, 0, 38, 1, "the first popup after a break comes 5 levels on"},
        {38, 10, 1, 1, 48, 1, "then the usual interval again"},
        {50, 10, 3, 1, 55, 3, "several breaks catch up at once"},
    };
    for (auto c : cases) {
        // NextPopupLevel changes this argument as well as returning a level. At level 33 with one
        // break and early at 0 it returns 38 and sets early to 1, so the next call falls back to
        // the full interval.
        int early = c.early;
        EXPECT_EQ(PiggyBank::NextPopupLevel(c.level, c.interval, c.breaks, early), c.next) << c.why;
        EXPECT_EQ(early, c.earlyAfter) << c.why;
    }
}

TEST(ChooseOnePayouts, EachPackAndAllThreeTogether) {
    // Payouts are added up per item, so the test depends neither on their order nor on how an item
    // is split. Comparing whole maps also catches an item that should not be there.
    auto sum = [](const std::string& product) {
        std::map<Item, double> total;
        for (const auto& p : ChooseOne::PayoutsOf(product)) total[p.Type] += p.Quantity;
        return total;
    };
    EXPECT_EQ(sum(ChooseOne::AllProductId), (std::map<Item, double>{{Item::Gold, 22000},
                                                                    {Item::ShuffleBooster, 12},
                                                                    {Item::UndoBooster, 14},
                                                                    {Item::CapacityBooster, 8}}));
    EXPECT_EQ(sum(ChooseOne::SmallProductId),
              (std::map<Item, double>{{Item::Gold, 3000}, {Item::UndoBooster, 2}}));
    EXPECT_TRUE(ChooseOne::PayoutsOf("com.brolune.tidewind.pack1").empty()) << "not a pack of this offer";
}

TEST(NoAdsOfferEntry, ShownWhileAdsAreOnAndAnInterstitialWasSeenTable) {
    test::FreshPrefs prefs;
    engine::ContainerBuilder builder;
    builder.Register<NoAdsOffer>(engine::Lifetime::Singleton).AsSelf();
    auto scope = builder.Build();
    auto offer = scope->Resolve<NoAdsOffer>();
    struct Case {
        bool noAds;
        int watched;
        bool shown;
    } cases[] = {{false, 0, false}, {false, 1, true}, {true, 3, false}, {true, 0, false}};
    // The offer exists before the preferences change, so its answer has to come from their values
    // at the time of the call. Three interstitials do not bring the entry back once ads are off.
    for (auto c : cases) {
        Prefs::NoAds.Set(c.noAds);
        Prefs::WatchedInterstitialCount.Set(c.watched);
        EXPECT_EQ(offer->CanShowInHome(), c.shown) << c.noAds << " " << c.watched;
    }
    EXPECT_FALSE(offer->CanAutoJoin()) << "never joined by the scheduler";
    EXPECT_EQ(NoAdsOfferSubMonitor::ProductFor(true), "com.brolune.tidewind.noadsbundle9");
    EXPECT_EQ(NoAdsOfferSubMonitor::ProductFor(false), "com.brolune.tidewind.noad");
    scope->Dispose();
}

