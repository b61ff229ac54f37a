#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "engine/render/mesh.h"
#include "gameplay/config/gameplay_configs.h"
#include "gameplay/visuals/block_visual_systems.h"
#include "gameplay/visuals/conveyor_visual_systems.h"

using namespace tidewind;
using engine::Color;
using engine::Vector3Int;

namespace {

void ExpectColorNear(Color a, Color b) {
    EXPECT_NEAR(a.r, b.r, 1e-3f);
    EXPECT_NEAR(a.g, b.g, 1e-3f);
    EXPECT_NEAR(a.b, b.b, 1e-3f);
    EXPECT_NEAR(a.a, b.a, 1e-3f);
}

TEST(ConveyorArrows, AreSpreadEvenlyAtLeastTheirSpacingApart) {
    struct Case {
        float length, per;
        std::vector<float> at;
    } cases[] = {
        {10, 3, {0, 3.3333f, 6.6667f}},
        {2, 3, {}},  // shorter than the spacing: none
        {9, 3, {0, 3, 6}},
        {10, 0, {}},  // no spacing: none rather than endless
    };
    for (const auto& c : cases) {
        int n = ArrowCount(c.length, c.per);
        ASSERT_EQ(n, static_cast<int>(c.at.size())) << c.length << " / " << c.per;
        for (int i = 0; i < n; ++i) EXPECT_NEAR(ArrowDistance(c.length, n, i), c.at[i], 1e-3f);
    }
}

TEST(ConveyorWarning, PulsesFromTheDefaultWhileNearlyFullAndGlidesBackAfter) {
    ConveyorConfig config;
    config.RedRatio = 0.8f;
    config.ColorPingPongModifier = 1;
    config.ColorLerpModifier = 6;
    config.SideRedColor = {1, 0, 0, 1};
    Color normal{0.2f, 0.2f, 0.3f, 1};
    ConveyorWarningState state{normal, normal, 0};
    // below the ratio the start of the pulse keeps moving with the clock
    ConveyorWarningColor(state, config, 0.5f, 3.0f, 1.0f / 60);
    ExpectColorNear(ConveyorWarningColor(state, config, 0.8f, 3.0f, 1.0f / 60), normal);
    ExpectColorNear(ConveyorWarningColor(state, config, 0.9f, 4.0f, 1.0f / 60), config.SideRedColor);
    ExpectColorNear(ConveyorWarningColor(state, config, 0.9f, 5.0f, 1.0f / 60), normal);
    Color half = ConveyorWarningColor(state, config, 1.0f, 5.5f, 1.0f / 60);
    EXPECT_NEAR(half.r, 0.6f, 1e-3f);
    // back under the ratio: a step toward normal by lerp * dt, never a jump
    Color back = ConveyorWarningColor(state, config, 0.1f, 5.6f, 0.05f);
    EXPECT_NEAR(back.r, half.r + (normal.r - half.r) * 0.3f, 1e-3f);
}

struct PieceTest : ::testing::Test {
    BlockConfig config;
    std::vector<BlockPieceRule> rules;
    void SetUp() override {
        config.CornerMesh = std::make_shared<engine::Mesh>("Corner");
        config.MiddleMesh = std::make_shared<engine::Mesh>("Middle");
        config.FlatMesh = std::make_shared<engine::Mesh>("Flat");
        rules = BlockPieceRules(config);
    }
    // The piece of a block whose neighbours on the given sides are compatible.
    const BlockPieceRule* Pick(std::set<std::tuple<int, int, int>> covered) {
        return ChooseBlockPiece(rules, [&](Vector3Int d) { return covered.count({d.x, d.y, d.z}) > 0; });
    }
};

TEST_F(PieceTest, OnlyTheOuterEdgesOfARegionAreBevelled) {
    ASSERT_EQ(rules.size(), 21u);
    // a lone block: rule 1, a corner turned 90 degrees about the vertical
    auto* lone = Pick({});
    ASSERT_NE(lone, nullptr);
    EXPECT_EQ(lone->Mesh, config.CornerMesh);
    EXPECT_NEAR(engine::Quaternion::Angle(lone->Rotation, engine::Quaternion::Euler(0, 90, 0)), 0, 1e-3f);
    // every side covered: the flat piece
    auto* inner = Pick({{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}});
    EXPECT_EQ(inner, &rules.back());
    EXPECT_EQ(inner->Mesh, config.FlatMesh);
    // open above, to the right and behind: rule 2's corner, unturned
    auto* corner = Pick({{0, -1, 0}, {-1, 0, 0}, {0, 0, 1}});
    EXPECT_EQ(corner, &rules[1]);
    // open above and to the left only: the edge of rule 9
    auto* edge = Pick({{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, -1}});
    EXPECT_EQ(edge, &rules[8]);
    EXPECT_EQ(edge->Mesh, config.MiddleMesh);
}

}  // namespace
