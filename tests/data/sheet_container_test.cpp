/*
 * Bakes the whole sheet container from the shipped resources, with chosen texts patched or
 * overlaid by remote items, and checks which source each sheet ends up with. A remote item passes
 * through unwrapping, parsing and reference resolving, and a failure in parsing or resolving
 * brings back the local sheet with one log line. A local sheet has nothing behind it, so its
 * failure fails the bake. The later tests cover reloading, the installer, sheet group names, the
 * file systems and the limits on remote values.
 */
#include <gtest/gtest.h>

#include "data/sheets/sheet_installer.h"
#include "engine/log/log.h"
#include "sheet_test_support.h"

using namespace tidewind;
using namespace tidewind::test;
using engine::LogCapture;
using engine::LogLevel;

namespace {

// The two one-row sheets differ in Map, 9 against 8, so a test can tell from the first level which
// source won. Their references to row 1 resolve against the shipped sheets.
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
        // The reference keeps the Id it was read with and leads to the row it resolved to; the two
        // must agree.
        EXPECT_EQ(level.Carriers->Id, level.Carriers.Id);
    }
    EXPECT_EQ(c->Constants->GetInt(GameConstant::MaxLevelOffset) < c->Levels->Count(), true);
    // This count has to change whenever a sheet is added to the container or removed from it.
    EXPECT_EQ(SheetContainer::SheetNames().size(), 26u);
    for (const auto& row : *c->BattlePass)  // every level of the pass pays on both tracks
        EXPECT_TRUE(!row.FreeRewards.empty() && !row.PaidRewards.empty()) << "battle pass row " << row.Id;
}

TEST_F(SheetContainerTest, RemoteItemsReplaceSheetsInOrder) {
    // Each case pairs remote items with the Map expected in the first level. The plain item beats
    // the override, an item holding just an empty JSON string gives way to the override, and an
    // item under an unknown key changes nothing, which leaves the shipped Map of 1.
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
    // The value opens with the right wrapper but is cut off before it closes. Such an item leads
    // straight to the resource and the override is not tried, which the row count shows: the
    // override has a single row.
    auto c = Bake(ShippedResources(),
                  {{"LevelsSheet", "[{\"Data\":\"x"}, {"LevelsOverrideSheet", WrapRemote(kOtherLevel)}});
    ASSERT_TRUE(c);
    EXPECT_GT(c->Levels->Count(), 1);  // the shipped sheet, not the override
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Sheets/Local/Levels"));

    // a value with no wrapper at all is told as that, naming the item
    for (const char* value : {"not json", "[{\"Data\":\"abc\"", "{\"Data\":\"[]\"}"}) {
        // A new capture for each value keeps the expected count at one per bake.
        LogCapture unwrapped;
        ASSERT_TRUE(Bake(ShippedResources(), {{"LevelsSheet", value}}));
        EXPECT_EQ(
            unwrapped.Count(R"(Remote item LevelsSheet is unusable (it is not wrapped as [{"Data":"..."}]))"),
            1u)
            << value;
    }
}

TEST_F(SheetContainerTest, RemoteCellLineBreaksAreUnescapedOnce) {
    // In this raw string the \n is two characters, a backslash and an n, as JSON writes a line
    // break inside a cell. WrapRemote escapes it once more. If unwrapping left it that way, the
    // cell would not split into its two features.
    std::string sheet =
        R"([{"Id": 1, "Colors": {"A": ["R", "R", "R", "R"]}, "Features": "A-Lock_R\nA-Tag_R"}])";
    // The levels are replaced as well, because the shipped ones refer to carrier rows that this
    // one-row sheet does not have.
    auto c = Bake(ShippedResources(),
                  {{"CarriersSheet", WrapRemote(sheet)}, {"LevelsSheet", WrapRemote(kOneLevel)}});
    ASSERT_TRUE(c);
    std::vector<CarrierFeatureArgs> features;
    ASSERT_TRUE(c->Carriers->At(0).TryGetCarrierFeatures(CarrierType::A, features));
    EXPECT_EQ(features.size(), 2u);
    // Only an escaped line break is undone. Other backslash runs, such as the four before the t,
    // come out unchanged.
    EXPECT_EQ(CustomFileSystem::UnwrapRemote(R"([{"Data":"a\\\\tb"}])"), R"(a\\\\tb)");
}

TEST_F(SheetContainerTest, MalformedRemoteSheetKeepsTheLocalSheet) {
    std::string badReference = R"([{"Id": 1, "Grids": 1, "Carriers": 999, "Spline": 1}])";
    // The failures arise at different stages: while parsing the text, while reading a cell, and
    // while resolving references between sheets. The last kind can blame a sheet that is well
    // formed by itself, such as a Carriers sheet lacking rows that the levels use.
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
        // rows already read when the text breaks, or when a later row fails, go with the sheet
        {"Levels", WrapRemote(std::string(kOneLevel) + " x")},
        {"Levels",
         WrapRemote(R"([{"Id": 1, "Grids": 1, "Carriers": 1, "Spline": 1}, {"Id": 2, "Grids": 1,)")},
        {"Levels", WrapRemote(R"([{"Id": 1, "Grids": 1, "Carriers": 1, "Spline": 1}, {"Id": 1}])")},
    };
    // An untouched bake gives the row counts that each case must return to.
    auto shipped = Bake(ShippedResources());
    for (const auto& c : cases) {
        LogCapture log;
        auto container = Bake(ShippedResources(), {{c.sheet + "Sheet", c.value}});
        ASSERT_TRUE(container) << c.sheet;
        EXPECT_EQ(log.Count("Remote sheet " + c.sheet + " is malformed, keeping the local sheet"), 1u)
            << c.sheet;
        // Both sheets are compared in every case, since a rejected sheet must leave no rows of its
        // own and must not disturb the other one. A leftover from the one-row cases would show as
        // a count that differs from the shipped one.
        EXPECT_EQ(container->Levels->Count(), shipped->Levels->Count());
        EXPECT_EQ(container->Carriers->Count(), shipped->Carriers->Count());
    }
}

TEST_F(SheetContainerTest, MissingOrBrokenLocalSheetFailsTheBake) {
    LogCapture log;
    // A nullopt patch makes the resource look absent. The second bake below has the text but
    // cannot parse it, and both end in a null container.
    EXPECT_FALSE(Bake(PatchedResources({{"Sheets/Local/Grids", std::nullopt}})));
    EXPECT_TRUE(log.Contains("File not found in Resources: Sheets/Local/Grids"));
    EXPECT_FALSE(Bake(PatchedResources({{"Sheets/Local/Splines", R"([{"Id": 1, "Spline": "A;1"}])"}})));
}

TEST_F(SheetContainerTest, ReloadRebakesAndReportsTheResult) {
    std::optional<std::string> levels = kOneLevel;
    ResourceTexts shipped = ShippedResources();
    ResourceTexts r;
    // The loader captures levels by reference, so assigning to it between bakes changes what the
    // next Reload reads. Both captured locals are declared before the container and therefore
    // outlive it.
    r.LoadText = [&](const std::string& path) -> std::optional<std::string> {
        if (path == "Sheets/Local/Levels") return levels;
        return shipped.Load(path);
    };
    auto c = Bake(r);
    ASSERT_TRUE(c);
    // Holding this pointer keeps the first Levels sheet alive. Reload must put a new sheet in the
    // container and not edit this one, or Map would read 8 here too.
    auto old = c->Levels;
    levels = kOtherLevel;
    LogCapture log;
    c->Reload().Result();
    EXPECT_TRUE(log.Contains("Reloading sheets..."));
    EXPECT_TRUE(log.Contains("Sheets reloaded. Result: True"));
    EXPECT_EQ(c->Levels->At(0).Map, 8);
    EXPECT_EQ(old->At(0).Map, 9);  // what consumers took stays
    // Even with the container's own Carriers dropped, a level taken earlier must still reach its
    // carrier row. Code that holds an old sheet does not rely on the container to keep the
    // referenced rows alive.
    c->Carriers.reset();
    EXPECT_TRUE(old->At(0).Carriers->Id == 1);

    levels = std::nullopt;
    log.Clear();
    c->Reload().Result();
    EXPECT_TRUE(log.Contains("Sheets reloaded. Result: False"));
    EXPECT_EQ(c->Levels->At(0).Map, 8);  // a failed reload keeps the sheets

    log.Clear();
    // A reload already in progress turns the second call into a silent no-op, and so does a
    // container that was never baked. Neither logs a line, not even the opening one.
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
    // A failed bake is reported through the log and BakeSucceeded, not by an exception, so callers
    // have to check the flag.
    EXPECT_NO_THROW(broken.Initialize({}).Result());
    EXPECT_FALSE(broken.BakeSucceeded());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Failed to bake sheet container!"));
}

TEST_F(SheetContainerTest, SheetGroupValidation) {
    // Swaps only the group list and leaves the other resources as shipped.
    auto groups = [](std::optional<std::string> text) {
        return PatchedResources({{"Sheets/Spreadsheets", std::move(text)}});
    };
    const std::string two = R"({"Groups": [{"Name": "Default"}, {"Name": "Spring", "Addresses": ["a"]}]})";
    // The name must match exactly, including case, and otherwise becomes "Default". An empty list
    // text leaves the name unchecked and returns it as given, while a missing resource or a list
    // without Groups throws.
    EXPECT_EQ(SheetInstaller::ValidateSheetGroupName("Spring", groups(two)).Result(), "Spring");
    EXPECT_EQ(SheetInstaller::ValidateSheetGroupName("spring", groups(two)).Result(), "Default");
    EXPECT_EQ(SheetInstaller::ValidateSheetGroupName("", groups(two)).Result(), "Default");
    EXPECT_EQ(SheetInstaller::ValidateSheetGroupName("Autumn", groups("")).Result(), "Autumn");
    EXPECT_THROW(SheetInstaller::ValidateSheetGroupName("x", groups(std::nullopt)).Result(), std::exception);
    EXPECT_THROW(SheetInstaller::ValidateSheetGroupName("x", groups("{}")).Result(), std::exception);

    auto s = Spreadsheets::Parse(two);
    // These lookups ignore case, unlike the validation above.
    EXPECT_EQ(s.GetSheetGroup("SPRING").Addresses.size(), 1u);
    EXPECT_EQ(s.GetSheetGroup("none").Name, "");
    EXPECT_EQ(s.GetIndexOf("spring"), 1);
    // An unknown name gives 0, which is also the index of the first group, so 0 does not prove
    // that the group exists.
    EXPECT_EQ(s.GetIndexOf("none"), 0);
}

TEST_F(SheetContainerTest, FileSystemsRefuseWritesAndNeedAnExtension) {
    CustomFileSystem fs({}, ShippedResources());
    // Paths here carry an extension that the resource names lack, so "Levels.json" finds the
    // resource "Levels". Opening a path without an extension throws before any lookup can succeed.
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

TEST_F(SheetContainerTest, RemoteValuesThatSizeTheBoardAreBoundedAndTheShippedSheetIsKept) {
    auto shipped = Bake(ShippedResources());
    ASSERT_TRUE(shipped);
    auto splines = nlohmann::ordered_json::parse(*ShippedResources().Load("Sheets/Local/Splines"));
    auto levels = nlohmann::ordered_json::parse(*ShippedResources().Load("Sheets/Local/Levels"));
    // The sheet is taken by value, so each case starts from the shipped text and changes one field
    // of the first row. A refusal can then only come from that field.
    auto patched = [](nlohmann::ordered_json sheet, const char* field, nlohmann::ordered_json value) {
        sheet[0][field] = value;
        return WrapRemote(sheet.dump());
    };
    std::string path = splines[0]["Spline"].get<std::string>();
    // The last field is a fragment that the log must contain. The Spacing cases reach different
    // checks: 1e30 fits in a float and fails the range, while 1e300 overflows a float and is
    // refused as a number. A Map of 4294967296 is 2 to the power 32, which would become 0 if cut
    // to 32 bits. The Spline cases put one bad point before the shipped path, so the rest still
    // parses.
    struct Case {
        std::string sheet, value, why;
    } cases[] = {
        {"Splines", patched(splines, "Spacing", 65535), "Spacing 65535 lies outside 0.1..10"},
        {"Splines", patched(splines, "Spacing", 1e30), "Spacing"},
        {"Splines", patched(splines, "Spacing", 0), "Spacing 0 lies outside"},
        {"Splines", patched(splines, "Spacing", 1e300), "Spacing: not a number"},
        {"Splines", patched(splines, "Subdivide", 30), "Subdivide 30 lies outside 0..4"},
        {"Splines", patched(splines, "Spline", "1000000000;0;0:" + path),
         "path point 1000000000 is past 512"},
        {"Splines", patched(splines, "Spline", "5;0;999:" + path), "units long, past 1000"},
        {"Splines", patched(splines, "Spline", "5-inf;0;9:" + path), "height 'inf' is not a number"},
        {"Levels", patched(levels, "SlotCount", 100000), "SlotCount 100000 is above 16"},
        {"Levels", patched(levels, "Map", 4294967296), "Map: not an integer: 4294967296"},
        {"Levels", WrapRemote("[" + std::string(100000, '[') + std::string(100000, ']') + "]"),
         "nested deeper than 64 levels"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        auto container = Bake(ShippedResources(), {{c.sheet + "Sheet", c.value}});
        ASSERT_TRUE(container) << c.why;
        EXPECT_EQ(log.Count("Remote sheet " + c.sheet + " is malformed, keeping the local sheet"), 1u)
            << c.why;
        EXPECT_TRUE(log.Contains(c.why)) << c.why << "\n"
                                         << (log.Entries().empty() ? "" : log.Entries()[0].text);
        // Only the 'inf' case matches this text and may log more than once. The Spacing message
        // reads "not a number" without "is", so it is still held to one entry.
        if (c.why.find("is not a number") == std::string::npos) {  // a cell that does not parse says so too
            EXPECT_EQ(log.Entries().size(), 1u) << c.why;
        }
        EXPECT_FLOAT_EQ(container->Splines->At(0).Spacing, shipped->Splines->At(0).Spacing);
        EXPECT_EQ(container->Levels->At(0).SlotCount, shipped->Levels->At(0).SlotCount);
    }
    // A row object with more fields than any row has is refused before it is read.
    std::string wide = "[{\"Id\": 1";
    // With Id this makes 301 keys, well past the limit of 256.
    for (int i = 0; i < 300; ++i) wide += ",\"F" + std::to_string(i) + "\": 1";
    LogCapture log;
    ASSERT_TRUE(Bake(ShippedResources(), {{"LevelsSheet", WrapRemote(wide + "}]")}}));
    EXPECT_TRUE(log.Contains("an object holds more than 256 keys"));
}
