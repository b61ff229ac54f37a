/*
 * Checks three rules of a level: how its palette rotates, in which order its systems are listed
 * and filed, and which levels play a transition. The palette tests read a small carrier sheet and
 * an in-memory preference store set up by the fixture, while the other two need no shared state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/prefs/pref_cache.h"
#include "engine/prefs/memory_preference_store.h"
#include "engine/prefs/player_prefs.h"
#include "gameplay/level/level.h"
#include "gameplay/level/level_systems.h"

using namespace tidewind;

namespace {
class LevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::PlayerPrefs::SetStore(std::make_unique<engine::MemoryPreferenceStore>());
        // Cached preferences are dropped after the store is swapped, so no value from an earlier
        // store is read.
        PrefCaches::ResetCaches();
        // Read column by column, the palette is red, blue, green, grey, at indices 0 to 3. The
        // rotation results below depend on this order.
        SheetJson j = SheetJson::parse(
            R"({"Id": 1, "Colors": {"A": ["R", "B"], "B": ["G", "Grey"]}, "Features": "-"})");
        carriers.Read(j);
        carriers.OnLoaded();
        row.Carriers.Target = &carriers;
    }
    void TearDown() override {
        engine::PlayerPrefs::SetStore(nullptr);
        PrefCaches::ResetCaches();
    }
    CarrierSheetRow carriers;
    LevelSheetLevel row;
};
}  // namespace

TEST_F(LevelTest, ColoursRotateWithLossesAndColorMix) {
    Level level(3, &row);
    const ColorType red{BaseColor::Red}, blue{BaseColor::Blue}, green{BaseColor::Green},
        grey{BaseColor::Grey};
    EXPECT_EQ(level.GetColor(red), red);
    EXPECT_EQ(level.GetColor("Gr"), grey);
    EXPECT_EQ(level.GetColor(ColorType{BaseColor::Pink}), ColorType{BaseColor::Pink})
        << "outside the palette";

    // One loss shifts each colour by one: red goes from 0 to 1, blue, and grey from 3 to 4, which
    // wraps to 0, red.
    Level copy = level;
    copy.LoseCount.Set(1);
    EXPECT_EQ(level.LoseCount.Key(), "level_3_lose_count");
    EXPECT_EQ(level.GetColor(red), blue) << "every copy reads the same key";
    EXPECT_EQ(level.GetColor(grey), red) << "the last wraps to the first";

    // The mix adds to the loss still stored under level 3: 0 + 2 + 1 = 3, grey.
    row.ColorMix = 2;
    EXPECT_EQ(Level(3, &row).GetColor(red), grey);
    // The mix counts as 0 and only the loss shifts, so green goes from 2 to 3, grey.
    row.ColorMix = -5;  // clamped, not wrapped into no colour
    EXPECT_EQ(Level(3, &row).GetColor(green), grey);
}

TEST(LevelSystemsTest, FixedOrderAndFiling) {
    const auto& list = LevelSystems();
    ASSERT_EQ(list.size(), 47u);
    // An unknown name gives 47, the list's size, which matches none of the expected positions.
    auto at = [&](std::string_view name) {
        auto it = std::find_if(list.begin(), list.end(), [&](auto& e) { return e.Name == name; });
        return static_cast<int>(it - list.begin());
    };
    EXPECT_EQ(at("BlockCarrierMeshSystem"), 0);
    EXPECT_EQ(at("CarrierBlockCreateSystem"), 15);
    EXPECT_EQ(at("LevelBuildSystem"), 40) << "wakes 41st";
    EXPECT_EQ(at("BoosterSystem"), 46);

    engine::ecs::SystemGroup group;
    std::vector<std::string_view> fixed;
    for (auto& e : list) {
        auto s = e.Create();
        if (s->Step() == engine::ecs::SystemStep::Fixed) fixed.push_back(e.Name);
        group.Add(s);
    }
    EXPECT_EQ(fixed, (std::vector<std::string_view>{
                         "BlockPhysicsSystem", "BlockTriggerSystem", "ConveyorSlotActivateSystem",
                         "ConveyorSlotCollisionSystem", "ConveyorSlotLinkSystem"}));
    // Five fixed and 42 frame systems add up to the 47 listed, so each system is filed once.
    EXPECT_EQ(group.FixedSystems().size(), 5u);
    EXPECT_EQ(group.FrameSystems().size(), 42u);
    EXPECT_LT(at("LoseSystem"), at("WinSystem")) << "the lose test of a frame runs before its win test";
    EXPECT_LT(at("ConveyorBlockGroupSystem"), at("ConveyorSlotMergeSystem"));
    EXPECT_LT(at("ConveyorSlotMergeSystem"), at("ConveyorSpeedSystem"));
}

TEST(LevelTransitionTest, TransitionLevelsAreZeroAndOne) {
    const std::set<int> transition{0, 1};
    struct Case {
        int index;
        bool enter, exit;
    };
    for (auto c : {Case{0, false, true}, Case{1, true, true}, Case{2, true, false}, Case{3, false, false}}) {
        // A level enters with a transition when the one before it is in the set, and exits with
        // one when it is itself. Level 2 enters because of 1 but has no exit.
        LevelTransitionData d{transition.contains(c.index - 1), transition.contains(c.index)};
        EXPECT_EQ(d.Enter, c.enter) << c.index;
        EXPECT_EQ(d.Exit, c.exit) << c.index;
    }
}
