/*
 * Builds a small level in a test world and checks what the gameplay systems make of it, next to a
 * few checks of the shipped configs and the slot layout. A board test changes configs or sheet
 * rows first, adds the systems it needs and calls Start, then drives them by stepping
 * FrameLoop::Main or publishing on the bus. Results come back through the fixture's shared
 * conveyor and world and through subscribed messages. Frame counts are part of what is checked, so
 * a new wait in a system shifts the expected numbers.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/bootstrap/scene_scope_base.h"
#include "core/bootstrap/scope_h.h"
#include "core/data_containers/data_assets.h"
#include "core/prefs/pref_cache.h"
#include "core/util/util_components.h"
#include "core/vocabulary/enum_names.h"
#include "engine/bus/global_message_pipe.h"
#include "engine/di/lifetime_scope.h"
#include "engine/log/log.h"
#include "engine/prefs/memory_preference_store.h"
#include "engine/prefs/player_prefs.h"
#include "engine/render/camera.h"
#include "engine/render/engine_components.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_manager.h"
#include "engine/spline/spline.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"
#include "engine/ui/ui_components.h"
#include "gameplay/blocks/block.h"
#include "gameplay/camera/camera_systems.h"
#include "gameplay/carriers/carrier.h"
#include "gameplay/carriers/carrier_messages.h"
#include "gameplay/carriers/carrier_systems.h"
#include "gameplay/config/gameplay_configs.h"
#include "gameplay/conveyor/conveyor.h"
#include "gameplay/conveyor/conveyor_messages.h"
#include "gameplay/conveyor/conveyor_slot.h"
#include "gameplay/conveyor/conveyor_systems.h"
#include "gameplay/level/level.h"
#include "gameplay/level/level_build_system.h"
#include "gameplay/level/level_messages.h"
#include "gameplay/level/scene_scope.h"
#include "gameplay/level_world_fixture.h"
#include "services/pools/prefab_module.h"

using namespace tidewind;

// Component types are registered before the loads because the prefabs the configs refer to are
// built from them.
TEST(GameplayConfigsTest, ShippedAssetsLoadWithEveryPhysicsType) {
    engine::RegisterEngineComponents();
    engine::RegisterSplineComponents();
    engine::RegisterUiComponentTypes();  // the colour-blind shape is a canvas image
    RegisterUtilComponents();  // the theme registries the templates carry
    RegisterGameplayComponents();
    // Emptied first so that the loads below really happen under the log capture, and again at the
    // end so that later tests don't share these instances.
    DataAssets::ResetCache();
    engine::LogCapture log;
    auto carriers = DataAssets::Load<CarrierConfig>("Data/CarrierConfig");
    auto conveyor = DataAssets::Load<ConveyorConfig>("Data/ConveyorConfig");
    auto blocks = DataAssets::Load<BlockConfig>("Data/BlockConfig");
    ASSERT_TRUE(carriers && conveyor && blocks);
    EXPECT_EQ(carriers->Sizes.size(), 8u);
    const auto* free = carriers->GetSize(PhysicsType::FreeAdaptive);
    ASSERT_NE(free, nullptr);
    EXPECT_EQ(free->SingleColorMultiplier, 3);
    EXPECT_FLOAT_EQ(free->ContainerOffset.x, -0.4f);
    EXPECT_FLOAT_EQ(conveyor->Speed, 1.6f);
    EXPECT_EQ(conveyor->LoanSystemSlotCount, 1);
    EXPECT_TRUE(blocks->BeveledMesh && blocks->SphereMesh);
    EXPECT_EQ(blocks->BakeSampleCount, 256);
    // gtest evaluates the streamed text only when the check fails, so front() isn't called on an
    // empty list.
    EXPECT_TRUE(log.Entries().empty()) << log.Entries().front().text;
    DataAssets::ResetCache();
}

// One bad key must not cost the asset: the unknown Warp entry is logged and dropped while the None
// entry beside it is kept. A type without an entry reads as null, with an error that names its
// number.
TEST(GameplayConfigsTest, UnknownPhysicsTypesAreSkippedAndMissingOnesRejected) {
    RegisterGameplayDataAssets();
    engine::LogCapture log;
    auto asset = std::dynamic_pointer_cast<CarrierConfig>(DataAssets::Build(
        nlohmann::json::parse(
            R"({"type": "CarrierConfig", "Sizes": {"Warp": {}, "None": {"SlotElementCount": 2}}})"),
        "test", "CarrierConfig"));
    ASSERT_TRUE(asset);
    EXPECT_TRUE(log.Contains("\"Warp\" skipped"));
    EXPECT_EQ(asset->GetSize(PhysicsType::None)->SlotElementCount, 2);
    EXPECT_EQ(asset->GetSize(PhysicsType::SandLoop), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "No sizes for physics type 4"));
}

// The expected x values follow (index - (count - 1) / 2) * size: two blocks of size 1 stand at (0
// - 0.5) * 1 = -0.5 and (1 - 0.5) * 1 = 0.5, and a single block stands at 0.
TEST(ConveyorSlotTest, BlocksStandInACentredRow) {
    auto a = SlotElementPosition(0, 2, 1), b = SlotElementPosition(1, 2, 1);
    EXPECT_FLOAT_EQ(a.x, -0.5f);
    EXPECT_FLOAT_EQ(b.x, 0.5f);
    EXPECT_FLOAT_EQ(a.y, 0.5f);
    EXPECT_FLOAT_EQ(SlotElementPosition(0, 1, 0.3f).x, 0.0f);
}

using BoardTest = test::LevelWorldTest;

TEST_F(BoardTest, BuildRunsOverSixFramesAndAnnouncesInOrder) {
    Add<CarrierBlockCreateSystem>();
    Add<CarrierVisibilitySystem>();
    Add<ConveyorSlotCreateSystem>();
    Add<ConveyorSpeedSystem>();
    auto* build = Add<LevelBuildSystem>();
    Start();
    engine::FrameLoop::Main().Run(1);  // the systems wake and the build starts
    // Read after the waking frame, so the differences below count from the frame in which the
    // build began.
    int64_t start = Frame();
    std::vector<std::pair<std::string, int64_t>> seen;
    // Declared after seen, so it is destroyed first and the subscriptions end before the vector
    // their lambdas refer to.
    engine::DisposableBag subs;
    subs += bus->Subscribe<LevelBuildCompleteMessage>([&](auto&) {
        seen.emplace_back("build", Frame());
        // the slot system heard it first and its slots already exist
        EXPECT_EQ(conveyor->GetTotalSlotCount(true), 6 * 2);
        EXPECT_FALSE(conveyor->AreAllSlotsOccupied(true)) << "an empty conveyor never reads as full";
    });
    subs += bus->Subscribe<CarrierBlockCreateMessage>([&](auto&) { seen.emplace_back("fill", Frame()); });
    subs += bus->Subscribe<CarrierBlockCreateCompleteMessage>(
        [&](auto&) { seen.emplace_back("filled", Frame()); });
    subs += bus->Subscribe<SlotCreateCompleteMessage>([&](auto&) { seen.emplace_back("slots", Frame()); });
    subs += bus->Subscribe<CameraUpdateBoundsMessage>([&](auto&) { seen.emplace_back("camera", Frame()); });

    engine::FrameLoop::Main().Run(10);

    ASSERT_EQ(seen.size(), 6u);
    std::vector<std::string> order;
    for (auto& [name, frame] : seen) order.push_back(name);
    // Three carriers are made but fill comes twice, because the spare one has no colour column.
    // The blocks are in place before the build is announced; slots and camera follow one frame
    // later.
    EXPECT_EQ(order, (std::vector<std::string>{"fill", "fill", "filled", "build", "slots", "camera"}));
    EXPECT_EQ(seen[3].second - start, 5) << "path, rebuild, grid, carriers, two frames";
    EXPECT_EQ(seen[4].second, seen[3].second + 1);
    EXPECT_EQ(seen[5].second, seen[3].second + 1);

    // L = 24, N = 2: budget 12 -> (4,3); groups of 12 blocks, 6 slots each
    EXPECT_EQ(conveyor->Numbers.Size, (BlockSize{4, 3, 4}));
    // A group is one 4 x 3 layer of 12 blocks, and at two blocks to a slot that takes 12 / 2 = 6
    // slots.
    EXPECT_EQ(conveyor->Numbers.GroupSlotCount, 6);
    ASSERT_NE(build->Root(), nullptr);
    EXPECT_EQ(conveyor->transform()->parent(), build->Root());

    auto& views = world->GetPool<CarrierView>();
    ASSERT_EQ(views.Count(), 3);
    // Keyed by type because the pool's order doesn't tell which carrier is which. operator[] adds
    // a null for an absent type, so the lookups below depend on A, B and Y having been built.
    std::map<CarrierType, Carrier*> byType;
    for (int i = 0; i < views.Count(); ++i) {
        auto* c = views.Get(views.EntityAt(i)).Behaviour;
        byType[c->Type] = c;
    }
    auto* a = byType[CarrierType::A];
    ASSERT_EQ(a->GetBlocks().size(), 24u) << "two entries of one group each";
    EXPECT_EQ(a->GetNextColorType(), ColorType{BaseColor::Blue}) << "the last entry forms the top run";
    EXPECT_FLOAT_EQ(a->transform()->position().x, 2.0f);
    EXPECT_NEAR(byType[CarrierType::B]->transform()->eulerAngles().y, 90.0f, 1e-3f);
    EXPECT_FALSE(byType[CarrierType::Y]->gameObject()->activeSelf()) << "a spare without a column";
    EXPECT_EQ(world->GetPool<FeatureContainer>().Count(), 48);
}

// Checks the slot arithmetic without a level build: grid and path are set by hand and the build
// message is published directly. The path has to be complete before that message, since the slots
// exist as soon as Publish returns.
TEST_F(BoardTest, SlotsSpreadOverTheTrackAndTheEmptyConveyorCrawls) {
    Add<ConveyorSlotCreateSystem>();
    auto* speed = Add<ConveyorSpeedSystem>();
    Start();
    engine::FrameLoop::Main().Run(1);
    EXPECT_FLOAT_EQ(conveyor->SpeedScale, 0.2f) << "no slot occupied, slower when empty";
    // Two groups of 4 * 3 = 12 blocks, so 6 slots per group and 12 in total.
    conveyor->SetCarrierBlockArgs({{4, 3, 4}, 2});
    auto* path = conveyor->GetSpline();
    path->SetPoints({{{0, 0, 0}}, {{10, 0, 0}}});
    path->SetType(engine::SplineType::Linear);
    bus->Publish(LevelBuildCompleteMessage{});
    ASSERT_EQ(conveyor->GetTotalSlotCount(false), 12);
    // k = 10 brought to 12 (6 per group): speed = 1.1 * (2 + (2 * 12 / 12 - 2) / 2)
    EXPECT_NEAR(conveyor->UnscaledSpeed, 2.2f, 1e-4f);
    // The unscaled 2.2 times the empty-conveyor scale of 0.2.
    EXPECT_NEAR(conveyor->Speed, 0.44f, 1e-4f);
    engine::FrameLoop::Main().Run(1);
    EXPECT_NEAR(conveyor->SlotCollisionDistance, 10.0f / 12.0f, 1e-4f) << "adaptive: spread over the track";
    EXPECT_FALSE(speed->IsLastCarrier());
}

// Both zeros could end up as divisors: the element count divides a group's blocks into slots, and
// the collision distance divides the track. Counts must come out as 0 and the speed finite.
TEST_F(BoardTest, ZeroSizesGiveNoSlotsAndNoDivisionByZero) {
    carrierConfig->Sizes[PhysicsType::FreeAdaptive].SlotElementCount = 0;
    conveyorConfig->SlotCollisionDistance = 0;
    Add<ConveyorSlotCreateSystem>();
    Add<ConveyorSpeedSystem>();
    Start();
    engine::LogCapture log;
    conveyor->SetCarrierBlockArgs({{3, 3, 4}, 2});
    EXPECT_EQ(conveyor->Numbers.GroupSlotCount, 0);
    bus->Publish(LevelBuildCompleteMessage{});
    engine::FrameLoop::Main().Run(2);
    EXPECT_EQ(conveyor->GetTotalSlotCount(false), 0);
    EXPECT_EQ(conveyor->GetOccupiedSlotRatio01(true), 0.0f);
    EXPECT_FALSE(conveyor->AreAllSlotsOccupied(true)) << "no slots is not a full conveyor";
    EXPECT_TRUE(std::isfinite(conveyor->Speed));
    EXPECT_TRUE(log.Contains("SlotElementCount 0 is below 1"));
}

TEST_F(BoardTest, MissingSizesForThePhysicsTypeLeaveAnEmptyGrid) {
    carrierConfig->Sizes.clear();
    // Opened before Start, because the missing sizes are already reported while the fixture
    // starts.
    engine::LogCapture log;
    Start();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "No sizes for physics type 2"));
    conveyor->SetCarrierBlockArgs({{3, 3, 4}, 2});
    EXPECT_EQ(conveyor->Numbers.MaxBlockCount, 0);
    EXPECT_EQ(conveyor->Numbers.GroupSlotCount, 0);
}

// A board without blocks would be cleared from its first frame: the build stops with one line.
TEST_F(BoardTest, ALevelThatWouldHaveNoBlocksIsNotBuilt) {
    // set spoils the fixture in one way, and line is a fragment the error must contain, here the
    // chosen grid. 0x0x0 means no grid could be picked, while 4x3x4 is a usable grid with no
    // colours to fill it.
    struct Case {
        const char* name;
        std::function<void(BoardTest&)> set;
        const char* line;
    };
    const Case cases[] = {
        {"no grid for the physics type", [](BoardTest& t) { t.carrierConfig->Sizes.clear(); }, "grid 0x0x0"},
        {"no colour entries",
         [](BoardTest& t) {
             t.carriers = CarrierSheetRow{};
             t.carriers.Read(SheetJson::parse(R"({"Id": 1, "Colors": {}, "Features": "-"})"));
             t.carriers.OnLoaded();
         },
         "grid 4x3x4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // gtest calls SetUp and TearDown once per test, so the loop rebuilds the fixture by hand
        // for each case. c.set comes after SetUp so that SetUp can't overwrite the changed value.
        // The final case is torn down by gtest itself.
        TearDown();
        world = std::make_shared<engine::ecs::World>();
        systems.clear();
        carriers = CarrierSheetRow{};
        SetUp();
        c.set(*this);
        Add<CarrierBlockCreateSystem>();
        Add<ConveyorSlotCreateSystem>();
        Add<LevelBuildSystem>();
        Start();
        engine::LogCapture log;
        int built = 0;
        engine::DisposableBag subs;
        subs += bus->Subscribe<LevelBuildCompleteMessage>([&](auto&) { ++built; });
        // A successful build is announced after five frames, so after ten a count of 0 means
        // stopped, not late. The single log line also shows that the system doesn't retry frame by
        // frame.
        engine::FrameLoop::Main().Run(10);
        EXPECT_EQ(built, 0);
        EXPECT_EQ(log.Count("[LevelBuildSystem] The level is not built: it would have no blocks"), 1u);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.line));
    }
}

TEST_F(BoardTest, ABlockRidesIntoItsSlotAndSettles) {
    auto* slots = Add<ConveyorSlotCreateSystem>();
    Start();
    engine::FrameLoop::Main().Run(1);
    conveyor->SetCarrierBlockArgs({{2, 1, 4}, 1});  // one slot of two blocks
    conveyor->GetSpline()->SetPoints({{{0, 0, 0}}, {{10, 0, 0}}});
    bus->Publish(LevelBuildCompleteMessage{});
    ASSERT_EQ(slots->Slots().size(), 1u);
    auto* slot = slots->Slots()[0]->gameObject()->GetComponent<ConveyorSlot>();

    auto* block = engine::GameObject::Create("Block")->AddComponent<Block>();
    ASSERT_GE(block->Entity(), 0) << "a block placed in the scene is rented at once";
    std::vector<ConveyorSlotAddBlockMessage> added;
    engine::DisposableBag subs;
    subs += bus->Subscribe<ConveyorSlotAddBlockMessage>([&](auto& m) { added.push_back(m); });

    // The block belongs to the slot from the moment of the call, although the ride is still to
    // come: container, modified flag and physics component are set by the time the task is
    // returned.
    auto task = slot->AddBlock(block, 0.1f, true);
    EXPECT_EQ(block->Container(), slot);
    EXPECT_TRUE(block->IsContainerModified());
    EXPECT_TRUE(world->GetPool<BlockPhysicsActive>().Has(block->Entity()));
    EXPECT_TRUE(slot->IsElementBeingAdded());
    EXPECT_TRUE(slot->HasSpace()) << "one of two places taken";
    // During the ride the two figures differ: the slot already counts as occupied, yet the ratio
    // is still 0.
    EXPECT_FLOAT_EQ(conveyor->GetOccupiedSlotRatio01(true), 0.0f);
    EXPECT_EQ(conveyor->GetOccupiedSlotCount(true), 1);
    // Bounded at 120 frames, about two seconds, so a ride that doesn't end fails the assertion
    // below instead of hanging the run.
    for (int i = 0; i < 120 && !task.IsCompleted(); ++i) engine::FrameLoop::Main().Run(1);
    ASSERT_TRUE(task.IsCompleted());
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].block, block);
    EXPECT_FALSE(slot->IsElementBeingAdded());
    EXPECT_FALSE(block->IsContainerModified());

    slot->RemoveBlock(block);
    EXPECT_EQ(block->Container(), nullptr);
    EXPECT_FALSE(slot->HasElement());
}

// A follower takes the conveyor's speed and spline at once when added, while later scale changes
// reach it through a one-second ease.
TEST_F(BoardTest, ASpeedChangeEasesEveryRegisteredFollower) {
    Start();
    conveyor->SetSpeed(2);
    auto* arrow = engine::GameObject::Create("Arrow")->AddComponent<engine::SplineFollower>();
    conveyor->AddFollower(arrow);
    EXPECT_FLOAT_EQ(arrow->followSpeed, 2.0f);
    EXPECT_EQ(arrow->GetSpline(), conveyor->GetSpline());
    // The target is 2 * 0.5 = 1, so after 30 of 60 frames the speed lies between 2 and 1. The open
    // bounds leave the shape of the curve free.
    conveyor->SetSpeedScale(0.5f);
    engine::FrameLoop::Main().Run(30);
    EXPECT_GT(arrow->followSpeed, 1.0f) << "half way through a one-second ease";
    EXPECT_LT(arrow->followSpeed, 2.0f);
    conveyor->SetSpeedScale(2.0f);  // cancels the running ease and starts from where it was
    // The new target is 2 * 2 = 4, and 70 frames outlast the ease.
    engine::FrameLoop::Main().Run(70);
    EXPECT_NEAR(arrow->followSpeed, 4.0f, 1e-4f);
}

TEST_F(BoardTest, FramingSetsTheTargetsAtOnceThenGlides) {
    cameraConfig->TopOffset = 1;
    cameraConfig->BottomOffset = 2;
    auto* camera = Add<CameraBoundsSystem>();
    Start();
    engine::FrameLoop::Main().Run(1);
    auto* path = conveyor->GetSpline();
    path->SetType(engine::SplineType::Linear);
    // The path spans x 0 to 10 and z 0 to 4. With the offsets, Top lies at z = 4 + 1 = 5 and
    // Bottom at 0 - 2 = -2, and the middle of the x range is 5.
    path->SetPoints({{{0, 0, 0}}, {{10, 0, 0}}, {{10, 0, 4}}});
    std::vector<CameraUpdateCompleteMessage> framed;
    engine::DisposableBag subs;
    subs += bus->Subscribe<CameraUpdateCompleteMessage>([&](auto& m) { framed.push_back(m); });

    bus->Publish(CameraUpdateBoundsMessage{});
    ASSERT_EQ(framed.size(), 1u);
    EXPECT_NEAR(framed[0].Top.z, 5.0f, 1e-4f);
    EXPECT_NEAR(framed[0].Bottom.z, -2.0f, 1e-4f);
    EXPECT_NEAR(framed[0].Center.x, 5.0f, 1e-4f);
    EXPECT_NEAR(camera->Target(0)->position().z, 5.0f, 1e-4f) << "the first framing places at once";

    path->SetPoints({{{0, 0, 0}}, {{20, 0, 0}}, {{20, 0, 4}}});
    bus->Publish(CameraUpdateBoundsMessage{});
    ASSERT_EQ(framed.size(), 2u);
    // Center reflects where the targets stand now, Top where they are heading: the new x range 0
    // to 20 has its middle at 10, but the centre still reads 5.
    EXPECT_NEAR(framed[1].Center.x, 5.0f, 1e-4f) << "the targets have only begun to glide";
    EXPECT_NEAR(framed[1].Top.x, 10.0f, 1e-4f);
    engine::FrameLoop::Main().Run(30);
    EXPECT_NEAR(camera->Target(0)->position().x, 10.0f, 1e-3f);
}

// Carrier A gets four red entries of 12 blocks, which fill its 4 * 3 * 4 = 48 places with one
// colour, so it completes during the fill. B has two colours and stays incomplete.
TEST_F(BoardTest, ACarrierFilledWithOneColourCompletesBeforeItsFillIsAnnounced) {
    carriers = CarrierSheetRow{};
    carriers.Read(SheetJson::parse(R"({"Id": 1, "Colors": {"A": ["R", "R", "R", "R"], "B": ["G", "R"]},
                                       "Features": "-"})"));
    carriers.OnLoaded();
    Add<CarrierBlockCreateSystem>();
    Add<ConveyorSlotCreateSystem>();
    Add<LevelBuildSystem>();
    Start();
    std::vector<std::string> seen;
    Carrier* complete = nullptr;
    engine::DisposableBag subs;
    subs += bus->Subscribe<CarrierCompleteMessage>([&](auto& m) {
        complete = m.carrier;
        seen.push_back("complete " + EnumName(m.carrier->Type));
    });
    subs += bus->Subscribe<CarrierBlockCreateMessage>(
        [&](auto& m) { seen.push_back("fill " + EnumName(m.carrier->Type)); });
    // Starts as true so that a message that doesn't arrive fails the check too: the handler has to
    // run and find the checkmark still hidden.
    bool checkmarkAtOnce = true;
    subs += bus->Subscribe<CarrierBlockCreateCompleteMessage>(
        [&](auto&) { checkmarkAtOnce = complete && complete->Checkmark->activeSelf(); });
    engine::FrameLoop::Main().Run(7);
    ASSERT_NE(complete, nullptr) << ::testing::PrintToString(seen) << conveyor->Numbers.MaxBlockCount;
    EXPECT_EQ(seen, (std::vector<std::string>{"complete A", "fill A", "fill B"}));
    EXPECT_FALSE(checkmarkAtOnce) << "the checkmark waits for the filling block to land";
    EXPECT_TRUE(complete->Checkmark->activeSelf());
    EXPECT_EQ(complete->GetBlocks().size(), 48u);
    EXPECT_EQ(complete->GetBlocks()[0]->transform()->parent(), complete->BlockParent);
}

// With 0 slot groups the grid choice gives 0x0x0 and the level would not be built, hence the raise
// to 1.
TEST_F(BoardTest, ASlotCountBelowOneIsRaisedToOneWithALogLine) {
    row->SlotCount = 0;
    auto* build = Add<LevelBuildSystem>();
    Start();
    engine::LogCapture log;
    engine::FrameLoop::Main().Run(1);
    conveyor->GetSpline()->SetPoints({{{0, 0, 0}}, {{12, 0, 0}}});
    build->SetCarrierBlockArgs();
    EXPECT_EQ(conveyor->Numbers.SlotCount, 1);
    EXPECT_GT(conveyor->Numbers.MaxBlockCount, 0);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "SlotCount 0; 1 is used"));
}

TEST_F(BoardTest, TheEnvironmentPlacesOneShineAndSwitchesTheGreenScreen) {
    auto* surface = engine::GameObject::Create("Surface");
    auto* cameraObject = engine::GameObject::Create("Camera");
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    camera->backgroundColor = {0.1f, 0.2f, 0.3f, 1};
    conveyorConfig->ShinePrefab =
        engine::Resources::BuildTemplate(nlohmann::json{{"name", "Shine"}}, "Shine");
    conveyorConfig->ConveyorHeight = 0.25f;
    auto* environment = Add<LevelEnvironmentSystem>();
    cameraForScope = camera;
    Start();
    engine::FrameLoop::Main().Run(1);
    CameraUpdateCompleteMessage framed;
    framed.Center = {2, 0, 3};
    bus->Publish(framed);
    auto* shine = environment->Shine();
    ASSERT_NE(shine, nullptr);
    // The conveyor height taken downwards plus 0.01: -0.25 + 0.01 = -0.24.
    EXPECT_NEAR(shine->transform()->position().y, -0.24f, 1e-5f);
    framed.Center = {5, 0, 5};
    bus->Publish(framed);
    EXPECT_EQ(environment->Shine(), shine) << "one shine however often the camera frames";

    // Switching on hides the surface and the shine and turns the background green. The system has
    // to remember the camera's own colour here, because switching off must bring it back.
    bus->Publish(LevelEnvironmentUpdateMessage{true});
    EXPECT_FALSE(surface->activeSelf());
    EXPECT_FALSE(shine->activeSelf());
    EXPECT_EQ(camera->backgroundColor, (engine::Color{0, 1, 0, 1}));
    bus->Publish(LevelEnvironmentUpdateMessage{false});
    EXPECT_TRUE(surface->activeSelf());
    EXPECT_EQ(camera->backgroundColor, (engine::Color{0.1f, 0.2f, 0.3f, 1})) << "the colour from before";
}
