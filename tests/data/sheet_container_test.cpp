#include <gtest/gtest.h>

#include "data/sheets/sheet_installer.h"
#include "engine/log/log.h"
#include "sheet_test_support.h"

using namespace tidewind;
using namespace tidewind::test;
using engine::LogCapture;
using engine::LogLevel;

namespace {

const char* kOneLevel =
    R"([{"Id": 1, "Map": 9, "Grids": 1, "Carriers": 1, "Spline": 1, "SlotCount": 2, "Theme": "Hard"}])";
const char* kOtherLevel = R"([{"Id": 1, "Map": 8, "Grids": 1, "Carriers": 1, "Spline": 1, "SlotCount": 2}])";

class SheetContainerTest : public ::testing::Test {
protected:
    FreshPrefs prefs;
};

}  // namespace

TEST_F(SheetContainerTest, ShippedSheetsBakeAndReferencesResolve) {
    auto c = Bake(ShippedResources());
    ASSERT_TRUE(c);
    for (const auto& level : *c->Levels) {
        ASSERT_TRUE(level.Grids && level.Carriers && level.Spline) << level.Id;
        EXPECT_EQ(level.Carriers->Id, level.Carriers.Id);
    }
    EXPECT_EQ(c->Constants->GetInt(GameConstant::MaxLevelOffset) < c->Levels->Count(), true);
    EXPECT_EQ(SheetContainer::SheetNames().size(), 26u);
}

TEST_F(SheetContainerTest, RemoteItemsReplaceSheetsInOrder) {
    struct Case {
        std::map<std::string, std::string> args;
        int map;
    } cases[] = {
        {{{"LevelsSheet", WrapRemote(kOneLevel)}, {"LevelsOverrideSheet", WrapRemote(kOtherLevel)}}, 9},
        {{{"LevelsSheet", R"([{"Data":"\"\""}])"}, {"LevelsOverrideSheet", WrapRemote(kOtherLevel)}}, 8},
        {{{"LevelsOverrideSheet", WrapRemote(kOtherLevel)}}, 8},
        {{{"levelssheet", WrapRemote(kOneLevel)}}, 1},  // keys are case-sensitive
    };
    for (auto& c : cases) {
        auto container = Bake(ShippedResources(), c.args);
        ASSERT_TRUE(container);
        EXPECT_EQ(container->Levels->At(0).Map, c.map);
    }
}

TEST_F(SheetContainerTest, ShortRemoteValueIsLoggedAndTheResourceIsRead) {
    LogCapture log;
    auto c = Bake(ShippedResources(),
                  {{"LevelsSheet", "[{\"Data\":\"x"}, {"LevelsOverrideSheet", WrapRemote(kOtherLevel)}});
    ASSERT_TRUE(c);
    EXPECT_GT(c->Levels->Count(), 1);  // the shipped sheet, not the override
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Sheets/Local/Levels"));
}

TEST_F(SheetContainerTest, RemoteCellLineBreaksAreUnescapedOnce) {
    std::string sheet =
        R"([{"Id": 1, "Colors": {"A": ["R", "R", "R", "R"]}, "Features": "A-Lock_R\nA-Tag_R"}])";
    auto c = Bake(ShippedResources(),
                  {{"CarriersSheet", WrapRemote(sheet)}, {"LevelsSheet", WrapRemote(kOneLevel)}});
    ASSERT_TRUE(c);
    std::vector<CarrierFeatureArgs> features;
    ASSERT_TRUE(c->Carriers->At(0).TryGetCarrierFeatures(CarrierType::A, features));
    EXPECT_EQ(features.size(), 2u);
    EXPECT_EQ(CustomFileSystem::UnwrapRemote(R"([{"Data":"a\\\\tb"}])"), R"(a\\\\tb)");
}

TEST_F(SheetContainerTest, MalformedRemoteSheetKeepsTheLocalSheet) {
    std::string badReference = R"([{"Id": 1, "Grids": 1, "Carriers": 999, "Spline": 1}])";
    struct Case {
        std::string sheet, value;
    } cases[] = {
        {"Levels", WrapRemote("[{\"Id\": 1,")},  // not JSON
        {"Levels", WrapRemote(badReference)},    // names a missing row
        {"Carriers", WrapRemote(R"([{"Id": 1, "Colors": {"A": [""]}, "Features": "-"}])")},  // bad cell
        {"LiveOps", WrapRemote(R"([{"Id": "BattlePass", "WeeklyScheduleUtc": "Someday-3"}])")},
        {"Constants", WrapRemote(R"({"Id": "WinReward"})")},  // no row list
        {"Carriers",
         WrapRemote(R"([{"Id": 1, "Colors": {"A": ["R"]}, "Features": "-"}])")},  // rows levels need
    };
    auto shipped = Bake(ShippedResources());
    for (const auto& c : cases) {
        LogCapture log;
        auto container = Bake(ShippedResources(), {{c.sheet + "Sheet", c.value}});
        ASSERT_TRUE(container) << c.sheet;
        EXPECT_EQ(log.Count("Remote sheet " + c.sheet + " is malformed, keeping the local sheet"), 1u)
            << c.sheet;
        EXPECT_EQ(container->Levels->Count(), shipped->Levels->Count());
        EXPECT_EQ(container->Carriers->Count(), shipped->Carriers->Count());
    }
}

TEST_F(SheetContainerTest, MissingOrBrokenLocalSheetFailsTheBake) {
    LogCapture log;
    EXPECT_FALSE(Bake(PatchedResources({{"Sheets/Local/Grids", std::nullopt}})));
    EXPECT_TRUE(log.Contains("File not found in Resources: Sheets/Local/Grids"));
    EXPECT_FALSE(Bake(PatchedResources({{"Sheets/Local/Splines", R"([{"Id": 1, "Spline": "A;1"}])"}})));
}

TEST_F(SheetContainerTest, ReloadRebakesAndReportsTheResult) {
    std::optional<std::string> levels = kOneLevel;
    ResourceTexts shipped = ShippedResources();
    ResourceTexts r;
    r.LoadText = [&](const std::string& path) -> std::optional<std::string> {
        if (path == "Sheets/Local/Levels") return levels;
        return shipped.Load(path);
    };
    auto c = Bake(r);
    ASSERT_TRUE(c);
    auto old = c->Levels;
    levels = kOtherLevel;
    LogCapture log;
    c->Reload().Result();
    EXPECT_TRUE(log.Contains("Reloading sheets..."));
    EXPECT_TRUE(log.Contains("Sheets reloaded. Result: True"));
    EXPECT_EQ(c->Levels->At(0).Map, 8);
    EXPECT_EQ(old->At(0).Map, 9);  // what consumers took stays
    c->Carriers.reset();
    EXPECT_TRUE(old->At(0).Carriers->Id == 1);

    levels = std::nullopt;
    log.Clear();
    c->Reload().Result();
    EXPECT_TRUE(log.Contains("Sheets reloaded. Result: False"));
    EXPECT_EQ(c->Levels->At(0).Map, 8);  // a failed reload keeps the sheets

    log.Clear();
    c->Reloading = true;
    c->Reload().Result();
    SheetContainer empty;
    empty.Reload().Result();
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(SheetContainerTest, InstallerBakesAndSurvivesAFailedBake) {
    SheetInstaller ok(ShippedResources());
    ok.Initialize({}).Result();
    EXPECT_TRUE(ok.BakeSucceeded());
    ASSERT_TRUE(ok.Container());
    EXPECT_TRUE(ok.Container()->IsConverterOfType<JsonSheetImporter>());

    LogCapture log;
    SheetInstaller broken(PatchedResources({{"Sheets/Local/Areas", std::nullopt}}));
    EXPECT_NO_THROW(broken.Initialize({}).Result());
    EXPECT_FALSE(broken.BakeSucceeded());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Failed to bake sheet container!"));
}

TEST_F(SheetContainerTest, SheetGroupValidation) {
    auto groups = [](std::optional<std::string> text) {
        return PatchedResources({{"Sheets/Spreadsheets", std::move(text)}});
    };
    const std::string two = R"({"Groups": [{"Name": "Default"}, {"Name": "Spring", "Addresses": ["a"]}]})";
    EXPECT_EQ(SheetInstaller::ValidateSheetGroupName("Spring", groups(two)).Result(), "Spring");
    EXPECT_EQ(SheetInstaller::ValidateSheetGroupName("spring", groups(two)).Result(), "Default");
    EXPECT_EQ(SheetInstaller::ValidateSheetGroupName("", groups(two)).Result(), "Default");
    EXPECT_EQ(SheetInstaller::ValidateSheetGroupName("Autumn", groups("")).Result(), "Autumn");
    EXPECT_THROW(SheetInstaller::ValidateSheetGroupName("x", groups(std::nullopt)).Result(), std::exception);
    EXPECT_THROW(SheetInstaller::ValidateSheetGroupName("x", groups("{}")).Result(), std::exception);

    auto s = Spreadsheets::Parse(two);
    EXPECT_EQ(s.GetSheetGroup("SPRING").Addresses.size(), 1u);
    EXPECT_EQ(s.GetSheetGroup("none").Name, "");
    EXPECT_EQ(s.GetIndexOf("spring"), 1);
    EXPECT_EQ(s.GetIndexOf("none"), 0);
}

TEST_F(SheetContainerTest, FileSystemsRefuseWritesAndNeedAnExtension) {
    CustomFileSystem fs({}, ShippedResources());
    EXPECT_TRUE(fs.Exists("Sheets/Local/Levels.json"));
    EXPECT_FALSE(fs.Exists("Sheets/Local/Nothing.json"));
    EXPECT_THROW(fs.OpenRead("Sheets/Local/Levels"), std::out_of_range);
    try {
        fs.OpenWrite("a.json");
        FAIL();
    } catch (const NotSupportedError& e) {
        EXPECT_STREQ(e.what(), "Writing is not supported in CustomFileSystem.");
    }
    ResourcesFileSystem res(ShippedResources());
    EXPECT_THROW(res.CreateDirectory("x"), NotSupportedError);
    try {
        res.OpenRead("Sheets/Local/Nothing");
        FAIL();
    } catch (const FileNotFoundError& e) {
        EXPECT_STREQ(e.what(), "File not found in Resources: Sheets/Local/Nothing");
    }
}
