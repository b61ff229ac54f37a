/*
 * Feeds hand-written JSON rows to the carrier, grid, spline and level sheets and checks the parsed
 * structures, the log lines and the exceptions. Parsing and its warnings happen during the load,
 * so tests that inspect those messages open a log capture first. The level tests instead change
 * the saved level between calls, because the current row and theme are worked out from that
 * preference on each call and not at load time.
 */
#include "data/sheets/level_sheets.h"

#include <gtest/gtest.h>

#include "engine/log/log.h"
#include "sheet_test_support.h"

using namespace tidewind;
using namespace tidewind::test;

namespace {

// Both arguments are pasted in as raw JSON, so features must bring its own quotes. The fixed Id 7
// is what the expected error and warning texts below refer to.
std::shared_ptr<CarrierSheet> Carriers(const std::string& colors, const std::string& features) {
    return LoadSheet<CarrierSheet>(R"([{"Id": 7, "Colors": )" + colors + R"(, "Features": )" + features +
                                   "}]");
}

}  // namespace

TEST(CarrierSheetTest, ColourCellsReadColourFeatureAndData) {
    // A cell reads as colour, feature and data split by underscores: "LRed_Key_2" is light red,
    // Key, "2". A "-" cell is skipped, so four cells give three entries, and the unknown feature
    // in "Blue_X" becomes None with empty data.
    auto sheet = Carriers(R"({"A": ["LRed_Key_2", "Blue_X", "-", "Green_H"], "B": ["-", "-"]})", R"("C-H")");
    const auto& row = sheet->At(0);
    std::vector<CarrierColorArgs> a;
    ASSERT_TRUE(row.TryGetCarrier(CarrierType::A, a));
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0].Color, ColorType(BaseColor::Red, ColorShade::Light));
    EXPECT_EQ(a[0].Feature, FeatureType::Key);
    EXPECT_EQ(a[0].FeatureData, "2");
    EXPECT_EQ(a[1].Color, ColorType(BaseColor::Blue));
    EXPECT_EQ(a[1].Feature, FeatureType::None);
    EXPECT_EQ(a[1].FeatureData, "");
    EXPECT_EQ(a[2].Feature, FeatureType::Hidden);

    std::vector<CarrierColorArgs> b;
    // B holds nothing but "-" cells, so it counts as absent and stays out of CarrierTypes.
    EXPECT_FALSE(row.TryGetCarrier(CarrierType::B, b));
    EXPECT_EQ(row.CarrierTypes, std::vector<CarrierType>{CarrierType::A});
    // a hidden cell records the hidden cube, a hidden feature line the hidden carrier
    EXPECT_EQ(row.FeatureTypes, (std::vector<FeatureType>{FeatureType::Key, FeatureType::HiddenCube,
                                                          FeatureType::HiddenTruck}));
    EXPECT_EQ(row.ColorTypes,
              (std::vector<ColorType>{ColorType(BaseColor::Red, ColorShade::Light),
                                      ColorType(BaseColor::Blue), ColorType(BaseColor::Green)}));
}

TEST(CarrierSheetTest, FeatureLinesFormGroupsAndLaterLinesReplaceThem) {
    auto sheet = Carriers(R"({"A": ["R"], "B": ["R"], "C": ["R"], "D": ["R"]})",
                          R"("A,B-Connected\nB,C-Connected\nd-lock_Y")");
    const auto& row = sheet->At(0);
    std::vector<CarrierType> group;
    ASSERT_TRUE(row.TryGetCarrierGroup(CarrierType::B, FeatureType::Connected, group));
    EXPECT_EQ(group, (std::vector<CarrierType>{CarrierType::B, CarrierType::C}));
    // Groups need not be symmetric. The second line moves B to the group B,C, yet A keeps the
    // group A,B from the first line.
    ASSERT_TRUE(row.TryGetCarrierGroup(CarrierType::A, FeatureType::Connected, group));
    EXPECT_EQ(group, (std::vector<CarrierType>{CarrierType::A, CarrierType::B}));
    CarrierFeatureArgs lock;
    ASSERT_TRUE(row.TryGetCarrierFeature(CarrierType::D, FeatureType::Lock, lock));
    EXPECT_EQ(lock.FeatureData, "Y");
    EXPECT_FALSE(row.HasCarrierFeature(CarrierType::A, FeatureType::Lock));
    std::vector<CarrierFeatureArgs> bFeatures;
    ASSERT_TRUE(row.TryGetCarrierFeatures(CarrierType::B, bFeatures));
    // The feature list keeps both Connected lines of B, while the group lookup above answers with
    // the later one only.
    EXPECT_EQ(bFeatures.size(), 2u);
}

TEST(CarrierSheetTest, UnreadableRowsFailWithTheirId) {
    struct Case {
        const char* colors;
        const char* features;
    } cases[] = {
        {R"({"A": [""]})", R"("-")"},          // empty colour cell
        {R"({"A": ["R"]})", R"("")"},          // empty features
        {R"({"A": ["R"]})", R"("A Lock")"},    // no '-'
        {R"({"A": ["R"]})", R"("A-Wobbly")"},  // no such feature
        {R"({"A": ["R"]})", R"("Q-Lock_R")"},  // no such carrier
    };
    for (const auto& c : cases) {
        engine::LogCapture log;
        EXPECT_THROW(Carriers(c.colors, c.features), std::exception) << c.features;
        // A bad row both logs its Id and throws, so the capture has to be open before the load.
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Error parsing CarrierSheet Id: 7")) << c.features;
    }
    // an unknown feature inside a colour cell is no error
    EXPECT_NO_THROW(Carriers(R"({"A": ["R_Wobbly"]})", R"("-")"));
}

TEST(CarrierSheetTest, ColourDistributionCheckWarnsForOddCounts) {
    // Counts add up over all carriers: R is 3 in A plus 1 in B, which makes 4 and gives no
    // warning. The second sheet has 3 in total and does.
    auto sheet = Carriers(R"({"A": ["R", "R", "R", "B"], "B": ["R", "B", "B", "B"]})", R"("-")");
    engine::LogCapture log;
    sheet->At(0).CheckColorDistribution();
    EXPECT_FALSE(log.Contains("Color Red"));
    auto odd = Carriers(R"({"A": ["R", "R", "R"]})", R"("-")");
    odd->At(0).CheckColorDistribution();
    EXPECT_TRUE(log.Contains("[CarrierSheet] Level 7 Color Red is not correct: 3"));
}

TEST(CarrierSheetTest, FeatureDataThatCannotWorkGivesOneLineAndTheRowStillLoads) {
    // Each faulty row breaks a single link between feature data and carriers. In the first, the
    // key Y does match the lock, so only E, which has no colours, is reported. In the sound row
    // the key finds lock Y, C waits for the R that A holds, and the ice names C, which has
    // colours.
    struct Case {
        const char* what;
        const char* colors;
        const char* features;
        const char* line;  // none: no warning
    } cases[] = {
        {"a lock line letter without colours", R"({"A": ["R", "B_Key_Y"], "C": ["Y"]})", R"("C,E-Lock_Y")",
         "the Lock line names carrier E, which has no colours"},
        {"a key without a lock", R"({"A": ["R", "B_Key_G"], "C": ["Y"]})", R"("C-Lock_Y")",
         "a key of carrier A opens \"G\", and no lock has that colour"},
        {"a hidden carrier colour no carrier holds", R"({"A": ["R", "B"], "C": ["Y"]})", R"("C-Hidden_M")",
         "hidden carrier C waits for \"M\""},
        {"a hidden carrier colour that is no colour", R"({"A": ["R", "B"], "C": ["Y"]})", R"("C-Hidden_zz")",
         "hidden carrier C waits for \"zz\""},
        {"an ice letter without colours", R"({"A": ["R"], "C": ["Y"]})", R"("C-Ice_Q")",
         "ice carrier C waits for carrier \"Q\""},
        {"sound data", R"({"A": ["R", "B_Key_Y"], "C": ["Y"]})", R"("C-Lock_Y\nC-Hidden_R\nA-Ice_C")", nullptr},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine::LogCapture log;
        auto sheet = Carriers(c.colors, c.features);
        ASSERT_TRUE(sheet) << "the row loads";
        if (c.line) {
            EXPECT_TRUE(log.Contains(c.line));
            // Counts entries of every level, so a fault that triggers a second message also fails
            // here.
            EXPECT_EQ(log.Entries().size(), 1u) << "one line";
        } else {
            EXPECT_TRUE(log.Entries().empty());
        }
    }
}

TEST(GridSheetTest, ColumnsRunFromTheBottomUp) {
    std::string letters;
    // All five letters are filled because a sheet with a letter missing does not load.
    for (const char* l : {"A", "B", "C", "D", "E"})
        letters += std::string(",\"") + l + R"(": {"0": ["x", "y", "z"], "1": ["p", "q", "r", "s"]})";
    auto sheet = LoadSheet<GridSheet>(R"([{"Id": 1)" + letters + "}]");
    const auto* cells = sheet->At(0).GetLayout(GridLayoutType::A);
    ASSERT_NE(cells, nullptr);
    ASSERT_EQ(cells->size(), 2u);
    EXPECT_EQ((*cells)[0][0].Data, "z");
    EXPECT_EQ((*cells)[0][2].Data, "x");
    ASSERT_EQ((*cells)[1].size(), 3u);  // cut to column 0's length
    // The column is turned over before it is cut: p,q,r,s becomes s,r,q,p and loses p. Cutting
    // first would leave "r" at the bottom.
    EXPECT_EQ((*cells)[1][0].Data, "s");
    EXPECT_EQ(sheet->At(0).GetLayout(static_cast<GridLayoutType>(5)), nullptr);
}

TEST(GridSheetTest, BrokenLayoutsFailTheSheet) {
    // Column keys must start at 0 and have no gaps. A later column may be longer than column 0,
    // and is then cut, but a shorter one such as ["x"] beside ["x", "y"] fails the load.
    const char* bad[] = {
        R"([{"Id": 1, "A": {"0": ["x"]}}])",  // letters missing
        R"([{"Id": 1, "A": {"1": ["x"]}, "B": {"0": ["x"]}, "C": {"0": ["x"]}, "D": {"0": ["x"]}, "E": {"0": ["x"]}}])",
        R"([{"Id": 1, "A": {"0": ["x"], "2": ["x"]}, "B": {"0": ["x"]}, "C": {"0": ["x"]}, "D": {"0": ["x"]}, "E": {"0": ["x"]}}])",
        R"([{"Id": 1, "A": {"0": ["x", "y"], "1": ["x"]}, "B": {"0": ["x"]}, "C": {"0": ["x"]}, "D": {"0": ["x"]}, "E": {"0": ["x"]}}])",
    };
    for (const char* json : bad) EXPECT_THROW(LoadSheet<GridSheet>(json), std::exception) << json;
}

TEST(SplineSheetTest, PathCellsAndActiveCells) {
    // Cells are split by ":" and their fields by ";" as data, X, Y. All three cells form the path,
    // but those with "-" as data are not active.
    auto sheet = LoadSheet<SplineSheet>(
        R"([{"Id": 3, "CameraOffset": {"X": 1.5, "Y": -2}, "Closed": true, "Spline": "-;0;0:A;1;0:-;2;0"}])");
    const auto& layout = sheet->At(0);
    EXPECT_EQ(layout.Data.Cells.size(), 3u);
    ASSERT_EQ(layout.Data.ActiveCells.size(), 1u);
    EXPECT_EQ(layout.Data.ActiveCells[0].Data, "A");
    EXPECT_EQ(layout.Data.ActiveCells[0].X, 1);
    EXPECT_EQ(layout.Data.ActiveCells[0].Y, 0);
    EXPECT_FLOAT_EQ(layout.CameraOffset.X, 1.5f);
    EXPECT_TRUE(layout.Closed);

    for (const char* bad : {"A;1", "A;x;0"}) {
        engine::LogCapture log;
        EXPECT_THROW(LoadSheet<SplineSheet>(std::string(R"([{"Id": 4, "Spline": ")") + bad + "\"}]"),
                     std::exception);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Error parsing SplineSheet Id: 4"));
    }
}

TEST(LevelSheetTest, CurrentLevelCyclesThroughTheTail) {
    FreshPrefs prefs;
    std::string rows = "[";
    for (int i = 0; i < 100; ++i)
        rows += (i ? "," : "") + std::string("{\"Id\": ") + std::to_string(i + 1) + "}";
    auto sheet = LoadSheet<LevelSheet>(rows + "]");
    // Below 100 the saved level is the row index. From there on the row is offset + (saved - 100)
    // % (100 - offset): 179 gives 20 + 79 = 99 and 180 wraps to 20. With offset 99 the tail is one
    // row, so the answer stays 99.
    struct {
        int saved, offset, row;
    } cases[] = {{0, 20, 0}, {99, 20, 99}, {100, 20, 20}, {179, 20, 99}, {180, 20, 20}, {150, 99, 99}};
    for (const auto& c : cases) {
        Prefs::Level.Set(c.saved);
        EXPECT_EQ(sheet->GetCurrent(c.offset, 0).Index, c.row) << c.saved;
    }
    Prefs::Level.Set(250);
    EXPECT_EQ(sheet->GetLoopCount(), 3);
}

TEST(LevelSheetTest, ThemeFollowsTheFrequency) {
    FreshPrefs prefs;
    auto sheet = LoadSheet<LevelSheet>(R"([{"Id": 1}])");
    // The cases fit (level + 1) / 10 in whole numbers: 9 and 18 give 1, Blue, while 19 and 28 give
    // 2, Default again.
    struct {
        int level;
        ThemeType theme;
    } cases[] = {{0, ThemeType::Default}, {8, ThemeType::Default},  {9, ThemeType::Blue},
                 {18, ThemeType::Blue},   {19, ThemeType::Default}, {28, ThemeType::Default}};
    for (const auto& c : cases) {
        Prefs::Level.Set(c.level);
        EXPECT_EQ(sheet->GetNextTheme(10), c.theme) << c.level;
    }
    // A frequency of 0 yields Default and must never reach a division.
    EXPECT_EQ(sheet->GetNextTheme(0), ThemeType::Default);
}
