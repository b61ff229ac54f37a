#include <gtest/gtest.h>

#include "core/vocabulary/extensions.h"
#include "data/sheets/level_sheets.h"
#include "game/states/flow_states.h"

using namespace tidewind;

TEST(StartStateTest, MechanicsTextSkipsFeaturesWithoutAnalyticsNames) {
    CarrierSheetRow row;
    row.FeatureTypes = {FeatureType::None, FeatureType::Ice, FeatureType::Portal, FeatureType::Tunnel};
    auto [text, count] = GameStartState::MechanicsText(row);
    EXPECT_EQ(text, "[" + Extensions::ToAnalyticsName(FeatureType::Ice) + ",spawner]");
    EXPECT_EQ(count, 2);

    row.FeatureTypes = {FeatureType::None};
    EXPECT_EQ(GameStartState::MechanicsText(row), (std::pair<std::string, int>{"[]", 0}));
}
