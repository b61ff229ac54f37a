/*
 * Checks how data assets are read and what their lookups answer, first on small inputs written in
 * the tests and then on the assets the game ships. Assets are loaded by path through a shared
 * cache, so the fixture clears it around each test and registers the asset types before anything
 * is built. The last test also captures the log for its whole run and accepts warnings only from a
 * few named templates.
 */
#include "ui/assets/screen_data_assets.h"

#include <gtest/gtest.h>

#include "core/data_containers/asset_refs.h"
#include "core/data_containers/core_data_assets.h"
#include "core/data_containers/data_assets.h"
#include "core/vocabulary/extensions.h"
#include "engine/datetime/time_span.h"
#include "engine/log/log.h"
#include "engine/resources/resources.h"

namespace tidewind {
namespace {

struct ScreenDataAssetsTest : ::testing::Test {
    // Starts from empty resources and an empty cache, so no test sees an asset that an earlier one
    // loaded. Registration comes last and before the test body, which builds and loads assets by
    // type.
    void SetUp() override {
        engine::Resources::Reset();
        DataAssets::ResetCache();
        RegisterScreenDataAssets();
    }
    void TearDown() override { DataAssets::ResetCache(); }
};

TEST_F(ScreenDataAssetsTest, FormatItemQuantityByItem) {
    // Gold and battle pass keys show the bare number, boosters put an x in front, and NoAds shows
    // nothing whatever its quantity. A negative amount keeps its sign.
    struct Case {
        Item item;
        int quantity;
        std::string text;
    } cases[] = {
        {Item::Gold, 1500, "1500"},       {Item::UndoBooster, 3, "x3"}, {Item::ShuffleBooster, 12, "x12"},
        {Item::CapacityBooster, 1, "x1"}, {Item::Boosters, 2, "x2"},    {Item::NoAds, 1, ""},
        {Item::BattlePassKey, 7, "7"},    {Item::Gold, -20, "-20"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Shop::FormatItemQuantity(c.item, c.quantity), c.text) << int(c.item);
    // Lives are minutes of unlimited play, shown as a duration.
    EXPECT_EQ(Shop::FormatItemQuantity(Item::Life, 90),
              Extensions::ToReadableString(engine::TimeSpan::FromMinutes(90)));
    // The check above takes its expected text from the same helper that makes durations, so this
    // one makes sure the result is not simply the number of minutes.
    EXPECT_NE(Shop::FormatItemQuantity(Item::Life, 90), "90");
}

TEST_F(ScreenDataAssetsTest, PayoutsOfAnUnknownProductAreAnEmptyList) {
    // Builds the asset from JSON in memory. The product "broken" lists an item type that does not
    // exist ahead of a valid one, to show that reading goes on after a bad entry.
    auto payouts = DataAssets::Build(
        {{"type", "Payouts"},
         {"Collection",
          {{"com.brolune.tidewind.pack1", {{{"Type", "Gold"}, {"Quantity", 500}}}},
           {"broken", {{{"Type", "NoSuchItem"}, {"Quantity", 1}}, {{"Type", "Life"}, {"Quantity", 30}}}}}}},
        "test", "Payouts");
    auto* p = dynamic_cast<Payouts*>(payouts.get());
    ASSERT_NE(p, nullptr);
    // A missing id gives an empty list and does not throw, unlike GetProfileAvatar and GetData in
    // the next test.
    EXPECT_TRUE(p->Get("com.brolune.tidewind.nothing").empty());
    EXPECT_TRUE(p->Get("").empty());
    EXPECT_EQ(p->Get("com.brolune.tidewind.pack1"), (std::vector<FulfillPayout>{{Item::Gold, 500}}));
    // An unreadable payout is skipped, the rest of the product kept.
    EXPECT_EQ(p->Get("broken"), (std::vector<FulfillPayout>{{Item::Life, 30}}));
}

// The shipped assets: every product id the game sells has payouts, the shop lists priced
// entries that all pay out, and the lookups answer for what is listed.
TEST_F(ScreenDataAssetsTest, ShippedAssetsCoverEveryProduct) {
    // Has to exist before the first Load, because the warnings checked at the end are written
    // while assets are being read.
    engine::LogCapture log;
    auto payouts = DataAssets::Load<Payouts>("Data/Payouts");
    auto shop = DataAssets::Load<Shop>("Data/Shop");
    ASSERT_TRUE(payouts && shop);
    const std::string prefix = "com.brolune.tidewind.";
    // An empty list is the answer for an unlisted product, so asking for a non-empty one proves
    // that the product is listed and that at least one of its payouts could be read.
    for (const char* id : {"starterbundle", "parisoffer", "piggybank",    "coinrush2",  "chooseone1",
                           "chooseone2",    "chooseone3", "chooseoneall", "battlepass", "noadsbundle9",
                           "noad",          "failoffer",  "pack1",        "pack2",      "pack3",
                           "pack4",         "pack6",      "pack8",        "pack10",     "pack15"})
        EXPECT_FALSE(payouts->Get(prefix + id).empty()) << id;
    // With an empty list the loops below would pass without checking anything.
    EXPECT_FALSE(shop->Bundles.empty());
    EXPECT_FALSE(shop->Products.empty());
    for (const auto& b : shop->Bundles) {
        EXPECT_FALSE(payouts->Get(b.Id).empty()) << b.Id;
        EXPECT_GT(b.UsdPrice, 0) << b.Id;
        EXPECT_FALSE(b.DisplayNameKey.empty());
        EXPECT_NE(b.Icon, nullptr);
    }
    // Products are held to a payout and a price only; the name key and icon are asked of bundles.
    for (const auto& p : shop->Products) {
        EXPECT_FALSE(payouts->Get(p.Id).empty()) << p.Id;
        EXPECT_GT(p.UsdPrice, 0) << p.Id;
    }
    EXPECT_EQ(shop->Bundles[0].Badge, Shop::Bundle::BadgeType::BestOffer);
    // Options holds several flags in one number, so the test masks out Shine and ignores the
    // others.
    EXPECT_NE(shop->Bundles[0].Options & Shop::Bundle::Shine, 0);
    EXPECT_TRUE(payouts->Icons.count(Item::Gold));

    auto areas = DataAssets::Load<Areas>("Data/Areas");
    ASSERT_TRUE(areas);
    EXPECT_EQ(areas->Backgrounds.size(), 4u);  // one per area of the areas sheet
    auto avatars = DataAssets::Load<Avatars>("Data/Avatars");
    ASSERT_TRUE(avatars);
    // Borrows the first key of Characters instead of a fixed name, so the check survives a renamed
    // avatar but needs at least one entry.
    PlayerProfile profile{"Player", avatars->Characters.begin()->first};
    EXPECT_NE(avatars->GetProfileAvatar(profile), nullptr);
    EXPECT_THROW(avatars->GetProfileAvatar(PlayerProfile{"x", "nobody"}), std::out_of_range);
    auto liveOps = DataAssets::Load<LiveOpsData>("Data/LiveOpsData");
    ASSERT_TRUE(liveOps);
    EXPECT_EQ(liveOps->DataByType.size(), 21u);
    EXPECT_EQ(liveOps->GetData(LiveOps::PiggyBank).HomeViewItem, Item::PiggyBank);
    EXPECT_THROW(liveOps->GetData(LiveOps::None), std::out_of_range);
    auto form = DataAssets::Load<RateUsForm>("Data/RateUsForm");
    ASSERT_TRUE(form);
    // Searching backwards from position 0 can match only at the very start, so 0 means the address
    // begins with https.
    EXPECT_EQ(form->BaseURL.rfind("https://", 0), 0u);
    EXPECT_FALSE(form->DeviceEntryCode.empty());
    auto missions = DataAssets::Load<WeeklyMissionsData>("Data/WeeklyMissionsData");
    ASSERT_TRUE(missions);
    EXPECT_EQ(missions->Sprites.size(), 14u);
    // The area scenes' and the home icons' own types live in the layers above; nothing else may warn.
    for (auto& e : log.Entries()) {
        // Runs after all the loads, so it covers the entries of each of them. Anything below a
        // warning is ignored.
        if (e.level < engine::LogLevel::Warning) continue;
        // Both the template's name and the reason must fit: an unresolved reference in an area
        // template passes, the same message from another template fails.
        bool areaScene = (e.text.starts_with("Template \"UI/Areas/") ||
                          e.text.starts_with("Template \"UI/Elements/HomeIcon")) &&
                         (e.text.find("unknown component type") != std::string::npos ||
                          e.text.find("unknown transform type") != std::string::npos ||
                          e.text.find("unresolved") != std::string::npos);
        EXPECT_TRUE(areaScene) << "the shipped assets read cleanly: " << e.text;
    }
}

}  // namespace
}  // namespace tidewind
