/*
 * Loads small JSON tables into the constant and localization sheets and checks typed reads, key
 * names, phrase fallback and the language preference that a load writes. Phrase lookups reach
 * their sheet through a static function, which the fixture points at its own container, so a test
 * puts a sheet into that container before the first GetPhrase. These static hooks outlive a test,
 * which is why setup and teardown reset them each time.
 */
#include <gtest/gtest.h>

#include "data/sheets/constant_sheet.h"
#include "data/sheets/localization_sheet.h"
#include "data/sheets/sheet_container.h"
#include "sheet_test_support.h"

using namespace tidewind;
using namespace tidewind::test;

TEST(ConstantSheetTest, TypedLookUps) {
    auto sheet = LoadSheet<ConstantSheet>(
        R"([{"Id": "WinReward", "Value": " 15 "}, {"Id": "GoldInitialValue", "Value": "+100"},
            {"Id": "Revive", "Value": "1.5"}, {"Id": "LevelSheets", "Value": "Levels\nLevelsB"}])");
    EXPECT_EQ(sheet->GetInt(GameConstant::WinReward), 15);
    EXPECT_FLOAT_EQ(sheet->GetFloat(GameConstant::Revive), 1.5f);
    EXPECT_EQ(sheet->GetString(GameConstant::LevelSheets), "Levels\nLevelsB");
    EXPECT_THROW(sheet->GetInt(GameConstant::Revive), std::invalid_argument);
    EXPECT_THROW(sheet->GetInt(GameConstant::DailyReward), std::out_of_range);

    int value = -1;
    // The name matches in any letter case. A miss returns false and also writes 0, so value drops
    // from 100 to 0 below instead of keeping the last result.
    EXPECT_TRUE(sheet->TryGetInt("goldinitialvalue", value));
    EXPECT_EQ(value, 100);
    EXPECT_FALSE(sheet->TryGetInt("LifeInitialValue", value));
    EXPECT_EQ(value, 0);
}

TEST(ConstantSheetTest, KeysAreReadByMemberName) {
    EXPECT_THROW(LoadSheet<ConstantSheet>(R"([{"Id": "NoSuchConstant", "Value": "1"}])"), std::exception);
    EXPECT_THROW(LoadSheet<ConstantSheet>(R"([{"Id": "Revive"}, {"Id": "revive"}])"), std::exception);
}

class LocalizationTest : public ::testing::Test {
protected:
    void SetUp() override {
        SheetLocalizationProvider::ResetForTests();
        _saved = SheetLocalizationProvider::FindContainer;
        // Reads container at call time, so a test may swap or null the member after setup.
        // TearDown must put the saved function back, or the lambda would outlive the fixture it
        // captures.
        SheetLocalizationProvider::FindContainer = [this] { return container; };
    }
    void TearDown() override {
        SheetLocalizationProvider::FindContainer = _saved;
        SheetLocalizationProvider::ResetForTests();
        LocalizationSheet::SystemLanguage = [] { return platform::SystemLanguage::English; };
    }
    void SetLanguage(platform::SystemLanguage l) { Prefs::Language.Set(l); }

    FreshPrefs prefs;
    std::shared_ptr<SheetContainer> container = std::make_shared<SheetContainer>();
    std::function<std::shared_ptr<const SheetContainer>()> _saved;
};

TEST_F(LocalizationTest, PhrasesFallBackToEnglishThenTheDefault) {
    container->Localization = LoadSheet<LocalizationSheet>(
        R"([{"Id": "hello", "English": "Hello", "German": "Hallo"}, {"Id": "only_de", "German": "Nur"},
            {"Id": "empty_fr", "English": "Empty", "French": ""}])");
    SheetLocalizationProvider p;
    SetLanguage(platform::SystemLanguage::German);
    EXPECT_EQ(p.GetPhrase("hello", "d"), "Hallo");
    EXPECT_EQ(p.GetPhrase("only_de", "d"), "Nur");
    EXPECT_EQ(p.GetPhrase("missing", "d"), "d");
    SetLanguage(platform::SystemLanguage::French);
    EXPECT_EQ(p.GetPhrase("hello", "d"), "Hello");
    EXPECT_EQ(p.GetPhrase("only_de", "d"), "d");
    // A French cell that is present but empty ends the search with the default; English is tried
    // only when the cell is missing.
    EXPECT_EQ(p.GetPhrase("empty_fr", "d"), "d");

    // the first sheet stays, also after a reload
    container->Localization = LoadSheet<LocalizationSheet>(R"([{"Id": "hello", "English": "New"}])");
    EXPECT_EQ(p.GetPhrase("hello", "d"), "Hello");
}

TEST_F(LocalizationTest, NoContainerGivesTheDefault) {
    container = nullptr;
    EXPECT_EQ(SheetLocalizationProvider().GetPhrase("hello", "dflt"), "dflt");
}

TEST_F(LocalizationTest, EveryBakeSetsTheDeviceLanguage) {
    SetLanguage(platform::SystemLanguage::French);
    LocalizationSheet::SystemLanguage = [] { return platform::SystemLanguage::German; };
    LoadSheet<LocalizationSheet>(R"([{"Id": "a", "English": "A"}])");
    // The load replaced the stored French with the device's German, kept as its number in text
    // form.
    EXPECT_EQ(engine::PlayerPrefs::GetString("Language"), "15");
    EXPECT_THROW(LoadSheet<LocalizationSheet>(R"([{"Id": "a", "Klingon": "A"}])"), std::exception);
}
