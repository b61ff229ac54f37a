#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "core/vocabulary/extensions.h"
#include "data/sheets/level_sheets.h"
#include "engine/di/lifetime_scope.h"
#include "engine/object/game_object.h"
#include "engine/prefs/data_paths.h"
#include "game/level_replay_harness.h"
#include "game/states/flow_states.h"
#include "gameplay/level/scene_scope.h"
#include "gameplay/outcome/outcome_systems.h"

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

namespace {
// The objectives count ("numberOfObjectives") of the run's last game-start report, or -1 before one is sent.
int ReportedObjectives() {
    std::ifstream in(std::filesystem::path(engine::DataPaths::DataDir()) / "analytics.jsonl");
    int found = -1;
    for (std::string line; std::getline(in, line);) {
        auto event = nlohmann::json::parse(line, nullptr, false);
        if (event.is_object() && event.value("event", "") == "game_started")
            found = static_cast<int>(event["params"].value("numberOfObjectives", -1.0));
    }
    return found;
}
}  // namespace

// The start report counts what the win and lose reports count: carriers' worth of blocks still
// to fill once the board is built (a carrier complete from the start, or a spare, is none).
TEST(StartStateTest, TheStartReportCountsTheCarriersStillToFill) {
    for (int level = 0; level < 24; ++level) {
        SCOPED_TRACE(level + 1);
        test::LevelRun run(level, std::nullopt);
        int reported = -1;
        for (int frame = 0; frame < 900 && reported < 0; ++frame) {
            run.Step();
            reported = ReportedObjectives();
        }
        auto* scope = engine::FindObjectOfType<SceneScope>(false);
        ASSERT_TRUE(scope && scope->Container());
        auto win = scope->Container()->TryResolve<WinSystem>();
        ASSERT_TRUE(win);
        EXPECT_GT(win->RemainingCarrierCount(), 0);
        EXPECT_EQ(reported, win->RemainingCarrierCount());
    }
}
