#include "gameplay/tutorial/tutorial_system.h"

#include <gtest/gtest.h>

#include "data/sheet_test_support.h"
#include "data/sheets/progression_sheets.h"

using namespace tidewind;
using namespace tidewind::test;

TEST(TutorialSystemTest, TheLevelDecidesWhichTutorialIsDue) {
    FreshPrefs prefs;
    auto features = LoadSheet<FeatureSheet>(R"([
        {"Id": "HiddenCube", "UnlockLevel": 7, "Progress": true, "ShowOnStart": true},
        {"Id": "Ice", "UnlockLevel": 8, "Progress": true, "ShowOnStart": true}])");
    using Due = TutorialSystem::Due;
    struct Case {
        int level;  // 0-based, as the preference holds it
        std::optional<Due> due;
    };
    const Case cases[] = {
        {0, Due{"FirstLevelTutorial"}},
        {1, Due{"SecondLevelTutorial"}},
        // the sheet's unlock level is the 1-based number of the level being played
        {6, Due{"FeatureTutorial", FeatureType::HiddenCube}},
        {7, Due{"FeatureTutorial", FeatureType::Ice}},
        {5, std::nullopt},
        {8, std::nullopt},
    };
    for (const auto& c : cases) {
        auto due = TutorialSystem::DueTutorial(c.level, features.get());
        ASSERT_EQ(due.has_value(), c.due.has_value()) << "level " << c.level;
        if (due) {
            EXPECT_EQ(*due, *c.due) << "level " << c.level;
        }
    }
    // without a feature sheet only the guided levels have a tutorial
    EXPECT_FALSE(TutorialSystem::DueTutorial(6, nullptr));
    EXPECT_TRUE(TutorialSystem::DueTutorial(0, nullptr));
}
