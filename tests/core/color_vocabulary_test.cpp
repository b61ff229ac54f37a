/*
 * Pins how colour text and the game's enums translate into other forms: base colour and shade,
 * analytics names, items, class names, product ids, localisation keys and short time texts. Some
 * mappings fall back to a default for a value they do not cover while others throw, and the tests
 * fix which does which. The localisation test plugs its own functions into the shared LocalizeGet
 * and LocalizeFormat hooks and clears them at the end.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "core/colors/color_type.h"
#include "core/items/item.h"
#include "core/vocabulary/extensions.h"

using namespace tidewind;
using engine::TimeSpan;

TEST(ColorTypeTest, SheetTextForms) {
    // Matching ignores case. The shade may lead as a letter (LR) or a word (lightred), or trail as
    // a word (BlueDark); on its own, as in Light, it leaves the base None. B is Blue while Bl is
    // Black and Br is Brown, so the longer code has to win over the single letter: DBl reads as D
    // plus Bl, a dark black. A number with blanks around it is taken as the enum value, and
    // unknown text gives None and Default instead of an error.
    struct {
        const char* text;
        BaseColor base;
        ColorShade shade;
    } cases[] = {
        {"R", BaseColor::Red, ColorShade::Default},        {"red", BaseColor::Red, ColorShade::Default},
        {"LR", BaseColor::Red, ColorShade::Light},         {"lightred", BaseColor::Red, ColorShade::Light},
        {"lr", BaseColor::Red, ColorShade::Light},         {"DBl", BaseColor::Black, ColorShade::Dark},
        {"DarkBlack", BaseColor::Black, ColorShade::Dark}, {"Br", BaseColor::Brown, ColorShade::Default},
        {"LBr", BaseColor::Brown, ColorShade::Light},      {"B", BaseColor::Blue, ColorShade::Default},
        {"Bl", BaseColor::Black, ColorShade::Default},     {"Pink", BaseColor::Pink, ColorShade::Default},
        {"Light", BaseColor::None, ColorShade::Light},     {"Gray", BaseColor::Grey, ColorShade::Default},
        {"Gr", BaseColor::Grey, ColorShade::Default},      {" 5 ", BaseColor::Purple, ColorShade::Default},
        {"BlueDark", BaseColor::Blue, ColorShade::Dark},   {"Zebra", BaseColor::None, ColorShade::Default},
    };
    for (const auto& c : cases) {
        ColorType t(c.text);
        EXPECT_EQ(t.Base, c.base) << c.text;
        EXPECT_EQ(t.Shade, c.shade) << c.text;
    }
}

TEST(ColorTypeTest, EqualityHashAndText) {
    ColorType grey(BaseColor::Grey), lightGrey(BaseColor::Grey, ColorShade::Light);
    EXPECT_NE(grey, lightGrey);
    // The exact hash is pinned: 11 * 397 = 4367 for Grey in the Default shade.
    EXPECT_EQ(grey.Hash(), static_cast<size_t>(11 * 397));
    // ColorType("Gr") equals grey, so three insertions leave two entries.
    std::unordered_set<ColorType> set{grey, lightGrey, ColorType("Gr")};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(ColorType(BaseColor::Red, ColorShade::Dark).ToString(), "DarkRed");
    EXPECT_EQ(grey.ToString(), "Grey");
    EXPECT_EQ(ColorType(), ColorType(BaseColor::None, ColorShade::Default));
}

TEST(VocabularyTest, AnalyticsNames) {
    // The enum names mislead here: LockKey has no analytics name of its own, while Lock is the one
    // reported as lock_key.
    EXPECT_EQ(Extensions::ToAnalyticsName(FeatureType::LockKey), "unknown_feature");
    EXPECT_EQ(Extensions::ToAnalyticsName(FeatureType::Lock), "lock_key");
    EXPECT_EQ(Extensions::ToAnalyticsName(FeatureType::Tunnel), "spawner");
    EXPECT_EQ(Extensions::ToAnalyticsName(BoosterType::Capacity), "booster_1");
    // The booster type and the item it corresponds to must report the same name, or one booster
    // would show up as two in the analytics.
    EXPECT_EQ(Extensions::ToAnalyticsName(Item::CapacityBooster), "booster_1");
    EXPECT_EQ(Extensions::ToAnalyticsName(Item::RV), "rewarded_video");
    // A number outside the enum gets the fallback name and does not throw.
    EXPECT_EQ(Extensions::ToAnalyticsName(static_cast<Item>(77)), "unknown_item");
    EXPECT_EQ(Extensions::ToInGamePurchasePlacement(BoosterType::Shuffle), "in_game_booster_2_purchase");
    EXPECT_EQ(Extensions::ToInGamePurchasePlacement(BoosterType::Hammer), "in_game_unknown_booster_purchase");
    for (LiveOps offer : {LiveOps::StarterBundleOffer, LiveOps::NoAdsOffer, LiveOps::WelcomeBackOffer})
        EXPECT_FALSE(Extensions::HasTracking(offer));
    EXPECT_TRUE(Extensions::HasTracking(LiveOps::StreakTower));
}

TEST(VocabularyTest, ItemsClassesAndProducts) {
    EXPECT_EQ(Extensions::ToEconomyItem(BoosterType::Undo), Item::UndoBooster);
    // Hammer has no economy item, and this mapping throws where the purchase placement above falls
    // back to an unknown name.
    EXPECT_THROW(Extensions::ToEconomyItem(BoosterType::Hammer), std::out_of_range);
    EXPECT_TRUE(Extensions::IsBooster(Item::ShuffleBooster));
    // Boosters is an item, yet it does not count as a booster itself.
    EXPECT_FALSE(Extensions::IsBooster(Item::Boosters));
    EXPECT_EQ(Extensions::ToItem(LiveOps::CollectionBar), Item::CollectionBarToken);
    EXPECT_EQ(Extensions::ToItem(LiveOps::CoinRush), Item::None);
    // DeepLink gains a LiveOps prefix in its class name; DailyGoldGift keeps its plain enum name.
    EXPECT_EQ(Extensions::ToClassType(LiveOps::DeepLink), "LiveOpsDeepLink");
    EXPECT_EQ(Extensions::ToClassType(LiveOps::DailyGoldGift), "DailyGoldGift");
    // Caught by hand because the message is compared too; FAIL ends the test if nothing is thrown.
    try {
        Extensions::ToClassType(LiveOps::None);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Unknown LiveOps Class Type: None");
    }
    EXPECT_EQ(Extensions::ToProductId(LiveOps::CoinRush), "com.brolune.tidewind.coinrush2");
    try {
        Extensions::ToProductId(LiveOps::BattlePass);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Unknown LiveOps Product Id: BattlePass");
    }
    EXPECT_EQ(ParseEnum<Item>("capacitybooster"), Item::CapacityBooster);
    // Text may be a name in any case or the number itself; both forms give the same item, which
    // pins its value at 12.
    EXPECT_EQ(ParseEnum<Item>("12"), Item::CapacityBooster);
}

TEST(VocabularyTest, LocalisationKeys) {
    std::vector<std::string> asked;
    // Records the requested keys and answers with the character after the five of "time_", so
    // time_hour_firstletter gives h. A key shorter than five characters would make substr throw.
    Extensions::LocalizeGet = [&](const std::string& key) {
        asked.push_back(key);
        return std::string(key == "time_day_firstletter" ? "d" : key.substr(5, 1));
    };
    Extensions::LocalizeFormat = [&](const std::string& key, const std::string& v) { return key + "|" + v; };
    Extensions::ToLocalizedName(AreaType::SanFrancisco);
    Extensions::ToLocalizedName(LiveOps::DeepLink);
    Extensions::ToLocalizedDesc(BoosterType::Capacity);
    // The enum name goes into the key in lower case, without a separator between its words.
    EXPECT_EQ(asked, (std::vector<std::string>{"area_name_sanfrancisco", "liveops_deeplink_name",
                                               "booster_capacity_desc"}));
    EXPECT_EQ(Extensions::ToDescription({MissionType::WinHard, 3}), "weeklymissions_winhard|3");

    // Units are added from the largest down, zero ones are skipped, and adding stops once the text
    // has five characters. 29 h 3 min is 1d 5h 3m, but "1d 5h" already has five, so the minutes
    // drop out; 24 h 3 min has no hours, so the minutes follow the day. Zero and negative spans
    // both read 0s.
    struct {
        TimeSpan span;
        const char* text;
    } cases[] = {
        {TimeSpan::FromMinutes(29 * 60 + 3), "1d 5h"},   {TimeSpan::FromMinutes(24 * 60 + 3), "1d 3m"},
        {TimeSpan::FromSeconds(12 * 60 + 5), "12m 5s"},  {TimeSpan(), "0s"},
        {TimeSpan::FromMinutes(48 * 60 + 30), "2d 30m"}, {TimeSpan::FromMinutes(-5), "0s"},
        {TimeSpan::FromSeconds(5 * 3600 + 7), "5h 7s"},
    };
    for (const auto& c : cases) EXPECT_EQ(Extensions::ToReadableString(c.span), c.text);
    // the five-character limit counts characters: "10日" is three of them in five bytes
    Extensions::LocalizeGet = [](const std::string& key) {
        return std::string(key == "time_day_firstletter"      ? "日"
                           : key == "time_hour_firstletter"   ? "時"
                           : key == "time_minute_firstletter" ? "分"
                                                              : "秒");
    };
    EXPECT_EQ(Extensions::ToReadableString(TimeSpan::FromMinutes(10 * 24 * 60 + 7)), "10日 7分");
    // With the hours added the text has six characters, so the 7 minutes are left out.
    EXPECT_EQ(Extensions::ToReadableString(TimeSpan::FromMinutes(10 * 24 * 60 + 3 * 60 + 7)), "10日 3時");
    // The hooks are shared state that outlives this test, and the first one held a reference to
    // the local list of asked keys.
    Extensions::LocalizeGet = nullptr;
    Extensions::LocalizeFormat = nullptr;
}

TEST(VocabularyTest, ColourWrapping) {
    // Colours wrap in a ring where Red follows Black, and None maps to Black as well. Steps of -1
    // and -27 from Red end on the same colour, so the ring's length must divide 26.
    EXPECT_EQ(Extensions::WrapBaseColor(BaseColor::Black, 1), BaseColor::Red);
    EXPECT_EQ(Extensions::WrapBaseColor(BaseColor::Red, -1), BaseColor::Black);
    EXPECT_EQ(Extensions::WrapBaseColor(BaseColor::None, 0), BaseColor::Black);
    EXPECT_EQ(Extensions::WrapBaseColor(BaseColor::Red, -27), BaseColor::Black);
    // A shift moves the base colour and keeps the shade.
    EXPECT_EQ(Extensions::ShiftColor(ColorType(BaseColor::Blue, ColorShade::Light), 2),
              ColorType(BaseColor::Yellow, ColorShade::Light));
}

TEST(VocabularyTest, PersistedEnumNumbers) {
    // Inserting or reordering enumerators would shift these numbers, and anything stored as a
    // number would then read back as another value.
    EXPECT_EQ(static_cast<int>(LiveOps::DailyGoldGift), 21);
    EXPECT_EQ(static_cast<int>(FeatureType::Tunnel), 27);
    EXPECT_EQ(static_cast<int>(AreaType::Bangkok), 19);
    // Parsing also accepts other spellings such as icecon and Rk, while EnumName gives back the
    // enumerator's own name.
    EXPECT_EQ(ParseEnum<FeatureType>("icecon"), FeatureType::Connected);
    EXPECT_EQ(ParseEnum<FeatureType>("Rk"), FeatureType::Rock);
    EXPECT_EQ(EnumName(FeatureType::Connected), "Connected");
}
