// The ground and its floor grid in the level scene of the whole game booted in this process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/bootstrap/bootstrap_scope.h"
#include "core/bootstrap/scope_h.h"
#include "core/prefs/prefs.h"
#include "core/states/game_machine.h"
#include "engine/ecs/world.h"
#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/prefs/memory_preference_store.h"
#include "engine/prefs/player_prefs.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"
#include "game/game_app.h"
#include "gameplay/carriers/carrier.h"
#include "gameplay/config/gameplay_configs.h"
#include "gameplay/conveyor/conveyor.h"
#include "gameplay/grid/grid.h"
#include "gameplay/level/level_messages.h"
#include "platform/sdk/publisher_sdk.h"
#include "services/scenes/scene_module.h"
#include "support/home_play.h"
#include "ui/world/world_canvas_base.h"

using namespace tidewind;

namespace {

struct LevelFloorTest : test::WholeGameTest {
    // Boots at home on the given level and presses Play until the level is played.
    void Boot(int level) {
        ASSERT_TRUE(test::BootIntoLevel(level)) << test::ActiveGameState();
        // the board is built once the curtain opens on the level
        for (int i = 0; i < 600 && engine::FindObjectsOfType<Carrier>().empty(); ++i)
            engine::FrameLoop::Main().Run(1);
        // the floor is laid when the build completes, two frames after the carriers
        engine::FrameLoop::Main().Run(3);
    }
    engine::LifetimeScope* Root() { return ScopeH::FindScope<BootstrapScope>()->Container(); }
    engine::LifetimeScope* Level() { return Root()->Resolve<SceneModule>()->Container(); }
    static engine::GameObject* Surface() {
        for (auto* root : engine::SceneManager::GetActiveScene().GetRootGameObjects())
            if (root->name() == "Surface") return root;
        return nullptr;
    }
};

// The third level lays its 12 by 6 layout out as tiles under the board, one deck height down;
// the floor takes no entity of the level world, so the carriers keep theirs.
TEST_F(LevelFloorTest, TheFloorLiesUnderTheBoardWithoutLevelWorldEntities) {
    Boot(2);
    auto* surface = Surface();
    ASSERT_NE(surface, nullptr) << "the level environment finds the ground by name";
    auto height = Level()->Resolve<ConveyorConfig>()->ConveyorHeight;
    EXPECT_FLOAT_EQ(surface->transform()->position().y, -height);

    auto* container = surface->GetComponent<GridContainer>();
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(container->GetGrids().size(), 1u);
    auto* grid = container->GetGrids()[0];
    EXPECT_EQ(grid->Size, (engine::Vector2Int{12, 6}));
    ASSERT_EQ(grid->GetCells().size(), 72u);
    for (auto* cell : grid->GetCells()) {
        CellMesh* tile = nullptr;
        ASSERT_TRUE(cell->TryGetElement(tile)) << cell->gameObject()->name();
        EXPECT_NE(tile->GetComponentInChildren<engine::Renderer>(), nullptr);
        EXPECT_EQ(cell->EntityID(), -1);
        EXPECT_EQ(tile->EntityID(), -1);
    }
    EXPECT_EQ(grid->EntityID(), -1);
    EXPECT_EQ(container->EntityID(), -1);

    // Every carrier stands over the floor and keeps the entity it has in a scene without the
    // ground: the carriers hold the level world's first entities after the world canvases'.
    auto carriers = engine::FindObjectsOfType<Carrier>();
    ASSERT_FALSE(carriers.empty());
    auto bounds = grid->Bounds;
    std::vector<int> ids;
    for (auto* carrier : carriers) {
        // in the floor's own axes: a board turned to fit the screen turns its floor with it
        auto p = grid->transform()->rotation().Inverse() * (carrier->transform()->position() - bounds.center);
        EXPECT_LE(std::abs(p.x), bounds.extents.x) << carrier->gameObject()->name();
        EXPECT_LE(std::abs(p.z), bounds.extents.z) << carrier->gameObject()->name();
        ids.push_back(carrier->EntityID());
    }
    std::sort(ids.begin(), ids.end());
    int canvases = static_cast<int>(engine::FindObjectsOfType<WorldCanvasBase>().size());
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], canvases + static_cast<int>(i));

    // the green screen takes the ground and its floor away
    Level()->Resolve<engine::MessageBus>()->Publish(LevelEnvironmentUpdateMessage{true});
    EXPECT_FALSE(surface->activeSelf());
    Level()->Resolve<engine::MessageBus>()->Publish(LevelEnvironmentUpdateMessage{false});
    EXPECT_TRUE(surface->activeSelf());
}

// The floor is laid under the board it belongs to: on the narrow, middle and wide tracks (levels
// 7, 3 and 16; 0-based 6, 2 and 15) it stands out past the track and its carriers (the spares beyond
// the track's far end too, so one switched on stands on it) by as much on the left as on the right,
// and as much at the front as at the back.
struct LevelFloorUnderBoard : LevelFloorTest, ::testing::WithParamInterface<int> {};

TEST_P(LevelFloorUnderBoard, TheFloorIsCentredUnderTheTrack) {
    Boot(GetParam());
    auto* surface = Surface();
    ASSERT_NE(surface, nullptr);
    auto* container = surface->GetComponent<GridContainer>();
    ASSERT_TRUE(container && !container->GetGrids().empty());
    // the floor is built on its first frame; let its bounds follow it once more
    engine::FrameLoop::Main().Run(2);
    auto bounds = container->GetGrids()[0]->Bounds;
    auto* spline = Level()->Resolve<Conveyor>()->GetSpline();
    float left = 1e9f, right = -1e9f, front = 1e9f, back = -1e9f;
    auto take = [&](engine::Vector3 p) {
        left = std::min(left, p.x), right = std::max(right, p.x);
        front = std::min(front, p.z), back = std::max(back, p.z);
    };
    for (const auto& p : spline->GetPoints(engine::SplineSpace::World)) take(p.position);
    for (auto* carrier : engine::FindObjectsOfType<Carrier>(true)) take(carrier->transform()->position());
    float minX = bounds.center.x - bounds.extents.x, maxX = bounds.center.x + bounds.extents.x;
    float minZ = bounds.center.z - bounds.extents.z, maxZ = bounds.center.z + bounds.extents.z;
    EXPECT_NEAR(left - minX, maxX - right, 0.01f);
    EXPECT_NEAR(front - minZ, maxZ - back, 0.01f);
    EXPECT_LE(minX, left);
    EXPECT_GE(maxX, right);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelFloorUnderBoard, ::testing::Values(2, 6, 15));

}  // namespace
