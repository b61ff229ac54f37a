/*
 * Runs the block physics, trigger and collider systems against the engine's own physics, on a
 * track whose positions can be worked out by hand. Start chooses the physics type through the
 * remote config, builds the scope and wakes the systems; Build then announces the finished level,
 * after which the baked points, trigger boxes and track collider can be read. Blocks are put on
 * the conveyor and taken off it by publishing the slot messages directly. Frame loop, scenes and
 * physics are global, so the fixture resets them around each test, and one test may run several
 * levels by pairing Start with EndLevel.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/views/entity_components.h"
#include "data/remote/remote_config_module.h"
#include "engine/bus/global_message_pipe.h"
#include "engine/di/lifetime_scope.h"
#include "engine/object/game_object.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene_manager.h"
#include "engine/spline/spline.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"
#include "gameplay/blocks/block.h"
#include "gameplay/carriers/carrier.h"
#include "gameplay/conveyor/conveyor.h"
#include "gameplay/conveyor/conveyor_messages.h"
#include "gameplay/conveyor/conveyor_slot.h"
#include "gameplay/level/level_messages.h"
#include "gameplay/physics/block_physics_systems.h"
#include "gameplay/transfer/carrier_intake.h"
#include "support/loose_blocks.h"

using namespace tidewind;
using engine::Vector3;
using Type = BlockPhysicsConfig::PhysicsType;

namespace {

// Answers for the physics setting only. Other names come back as missing, so nothing else is
// configured remotely. Start must fill the text before it creates the config module.
struct FixedRemoteConfig : IRemoteConfigProvider {
    std::string physics;
    engine::Task<> Fetch() override { return engine::CompletedTask(); }
    std::optional<std::string> GetItem(const std::string& name) override {
        if (name == "BlockPhysicsConfig") return physics;
        return std::nullopt;
    }
    std::vector<std::string> GetActiveCohortNames() override { return {}; }
};

// Takes the place of the transfer system. It notes what the trigger boxes hand over and moves
// nothing, so the blocks keep the containers the test gave them.
struct RecordingIntake : ICarrierIntake {
    std::vector<std::pair<Carrier*, std::vector<Block*>>> calls;
    void HandleCarrierTrigger(Carrier* carrier, const std::vector<Block*>& blocks) override {
        calls.emplace_back(carrier, blocks);
    }
};

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// A level world holding the three physics systems over a straight open track from
// (0, 0, 0) to (10, 0, 0).
struct BlockPhysicsTest : ::testing::Test {
    std::shared_ptr<engine::ecs::World> world;
    std::shared_ptr<engine::LifetimeScope> scope;
    std::shared_ptr<engine::MessageBus> bus;
    std::shared_ptr<BlockConfig> blockConfig = std::make_shared<BlockConfig>();
    std::shared_ptr<ConveyorConfig> conveyorConfig = std::make_shared<ConveyorConfig>();
    std::shared_ptr<RecordingIntake> intake = std::make_shared<RecordingIntake>();
    FixedRemoteConfig remote;
    Conveyor* conveyor = nullptr;
    std::shared_ptr<BlockPhysicsSystem> physics;
    std::shared_ptr<BlockTriggerSystem> triggers;
    std::shared_ptr<ConveyorColliderSystem> collider;

    void SetUp() override {
        Reset();
        // Round values keep the arithmetic short: an impulse of 1 on a mass of 0.5 gives a speed
        // of 2. With no drag and a high speed limit nothing else alters that result.
        blockConfig->Mass = 0.5f;
        blockConfig->Drag = 0;
        blockConfig->AngularDrag = 0;
        blockConfig->MaxLinearVelocity = 100;
        blockConfig->InitialImpulseForce = 1;
        blockConfig->ConveyorForce = 2;
        blockConfig->ForceDirectionOffset = 0.5f;
        // Eleven samples over ten units put one on each whole unit, so index 3 lies at x = 3.
        blockConfig->BakeSampleCount = 11;
        blockConfig->CellSize = 1;
        blockConfig->MaxSearchRadius = 2;
        conveyorConfig->CarrierTriggerOffset = 1;
    }
    // The world is disposed of while the engine state it was built on still exists; the global
    // reset comes last.
    void TearDown() override {
        EndLevel();
        Reset();
    }
    static void Reset() {
        engine::FrameLoop::Main().Reset();
        engine::SceneManager::Reset();
        engine::Physics::Reset();
    }
    // Tests call this themselves and TearDown calls it again. The second call finds no world and
    // does nothing more.
    void EndLevel() {
        if (world) world->Dispose();
        world.reset();
        scope.reset();
    }

    void Start(Type type) {
        remote.physics = "{\"Type\": " + std::to_string(static_cast<int>(type)) + "}";
        world = std::make_shared<engine::ecs::World>();
        auto* go = engine::GameObject::Create("Conveyor");
        go->AddComponent<engine::Spline>()->SetPoints({{{0, 0, 0}}, {{10, 0, 0}}});
        go->GetComponent<engine::Spline>()->SetType(engine::SplineType::Linear);
        conveyor = go->AddComponent<Conveyor>();
        engine::ContainerBuilder builder;
        engine::RegisterMessageBus(builder);
        builder.RegisterInstance(world).AsSelf();
        builder.RegisterInstance(blockConfig).AsSelf();
        builder.RegisterInstance(conveyorConfig).AsSelf();
        builder.RegisterInstance(std::make_shared<RemoteConfigModule>(&remote)).AsSelf();
        builder.RegisterInstance(std::static_pointer_cast<ICarrierIntake>(intake)).AsSelf();
        builder.RegisterComponent(conveyor).AsSelf();
        scope = builder.Build();
        bus = scope->Resolve<engine::MessageBus>();
        conveyor->Inject(*scope);
        conveyor->Speed = 1;
        physics = std::make_shared<BlockPhysicsSystem>();
        triggers = std::make_shared<BlockTriggerSystem>();
        collider = std::make_shared<ConveyorColliderSystem>();
        auto group = std::make_shared<engine::ecs::SystemGroup>();
        for (std::shared_ptr<SystemBase> s :
             std::vector<std::shared_ptr<SystemBase>>{physics, triggers, collider}) {
            // A system needs its resolver before the group runs, because it wakes in the first
            // frame after the world is attached to the loop.
            s->SetResolver(scope.get());
            group->Add(s);
        }
        world->AddGroup(group, 0);
        world->AttachToLoop();
        engine::FrameLoop::Main().Run(1);  // the systems wake
        // Without gravity the speeds measured in the tests come from the pushes alone.
        engine::Physics::SetGravity(Vector3::zero());
    }
    void Build() { bus->Publish(LevelBuildCompleteMessage{}); }

    // A loose-ready block: kinematic body and sphere, in the world with the physics tags.
    Block* MakeBlock(Vector3 at) { return test::MakeLooseReadyBlock(world, at, 0.1f); }
    static engine::Rigidbody* Body(Block* b) { return b->GetComponent<engine::Rigidbody>(); }
    // One physics step as the frame loop runs it: the fixed systems, then the simulation.
    void FixedStep(float dt = 0.02f) {
        physics->OnUpdate(dt);
        engine::Physics::Simulate(dt);
    }
};

TEST_F(BlockPhysicsTest, EachTypeSetsItsTimeStepsForTheLevelOnly) {
    struct Case {
        Type type;
        float fixed, maximum;
    };
    // Read before the first Start, so these are the values that each level has to give back.
    const float fixed = engine::Time::fixedDeltaTime(), maximum = engine::Time::maximumDeltaTime();
    for (auto c : {Case{Type::None, fixed, maximum}, Case{Type::Free, fixed, 0.018f},
                   Case{Type::FreeAdaptive, fixed, maximum}, Case{Type::SandLoop, 0.01f, 0.04f},
                   Case{Type::SandLoopLite, 0.01f, 0.04f}, Case{Type::FlatCubes, fixed, maximum}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // The steps change as soon as the systems have woken, without a Build. Free lowers only
        // the maximum, the two sand types set both values, and the other three leave both alone.
        Start(c.type);
        EXPECT_FLOAT_EQ(engine::Time::fixedDeltaTime(), c.fixed);
        EXPECT_FLOAT_EQ(engine::Time::maximumDeltaTime(), c.maximum);
        EndLevel();
        EXPECT_FLOAT_EQ(engine::Time::fixedDeltaTime(), fixed) << "restored when the level ends";
        EXPECT_FLOAT_EQ(engine::Time::maximumDeltaTime(), maximum);
    }
}

// A target lies half a unit further along the track than its sample, so sample 3 aims at 3.5,
// while sample 10 is held at the end. In the hash check -0.5 falls in cell -1, which is all 21
// bits set, shifted to bit 42, and 2.5 falls in cell 2 at bit 21.
TEST_F(BlockPhysicsTest, BakedTargetsLieAheadAndTheSearchFallsBackToDown) {
    Start(Type::FreeAdaptive);
    Build();
    ASSERT_EQ(physics->BakedPositions().size(), 11u);
    ExpectNear(physics->BakedPositions()[3], {3, 0, 0});
    ExpectNear(physics->BakedTargetPositions()[3], {3.5f, 0, 0});
    ExpectNear(physics->BakedTargetPositions()[10], {10, 0, 0});  // an open track stops at its end

    ExpectNear(physics->GetTargetForcePosition({3.2f, 0.5f, 0.3f}), {3.5f, 0, 0});
    ExpectNear(physics->GetTargetForcePosition({3.2f, 1.5f, 0}), {3.5f, 0, 0});  // two cells up
    // The deck is five units below and the search reaches two cells, so the answer is the position
    // itself lowered by one unit.
    ExpectNear(physics->GetTargetForcePosition({3.2f, 5, 0}), {3.2f, 4, 0});  // out of reach: straight down
    blockConfig->MaxSearchRadius = 0;
    // With a radius of 0 not even a sample in the block's own cell is found, so this point on the
    // track also gets the downward answer.
    ExpectNear(physics->GetTargetForcePosition({3.2f, 0, 0}), {3.2f, -1, 0});

    // Cells hold 21 bits per axis, two's complement for negative ones.
    EXPECT_EQ(physics->HashPosition({-0.5f, 2.5f, 3}), (uint64_t{0x1FFFFF} << 42) | (uint64_t{2} << 21) | 3);
    // Converting an infinite value to an integer is undefined in C++, so such a coordinate needs a
    // fixed cell instead of a cast.
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(physics->HashPosition({inf, 0, -inf}), physics->HashPosition({0, 0, 0}))
        << "an infinite cell is cell 0";
}

TEST_F(BlockPhysicsTest, LandingLoosensTheBlockAndItIsPushedAlongTheTrack) {
    Start(Type::FreeAdaptive);
    Build();
    auto* block = MakeBlock({3, 0.5f, 0});
    bus->Publish(ConveyorSlotAddBlockMessage{nullptr, block});
    auto* body = Body(block);
    EXPECT_FALSE(body->isKinematic);
    EXPECT_FLOAT_EQ(body->mass, 0.5f);
    // impulse 1 toward the target (3.5, 0, 0) on a mass of 0.5
    Vector3 u = Vector3{0.5f, -0.5f, 0}.normalized();
    // 1 / 0.5 = 2 units per second.
    ExpectNear(body->velocity(), u * 2.0f);

    // Stops the block, so that the speed after the next step comes from the steady push and not
    // from the landing impulse.
    body->SetVelocity(Vector3::zero());
    FixedStep();
    // force 2 * speed 1 for 0.02 s on 0.5 kg
    Vector3 p = block->transform()->position();
    // The direction is taken from where the block was before the step, because the system picks
    // its target before the simulation moves the body.
    Vector3 expected =
        (physics->GetTargetForcePosition(Vector3{3, 0.5f, 0}) - Vector3{3, 0.5f, 0}).normalized();
    // 2 * 1 * 0.02 / 0.5 = 0.08 units per second.
    ExpectNear(body->velocity(), expected * 0.08f, 1e-4f);
    EXPECT_GT(p.x, 3.0f);

    bus->Publish(ConveyorSlotRemoveBlockMessage{nullptr, block});
    EXPECT_TRUE(body->isKinematic);
    Vector3 before = block->transform()->position();
    FixedStep();
    ExpectNear(block->transform()->position(), before);
}

TEST_F(BlockPhysicsTest, SandPushesWithALighterForceAndFloatingSmallerBlocks) {
    // Index 0 holds the free adaptive speed and index 1 the sand speed. Mass, step length and
    // direction are the same in both runs, so the ratio at the end leaves only the difference in
    // force. The sand type also sets the sphere to 0.25, while the other keeps the 0.1 it was made
    // with.
    float pushed[2];
    int i = 0;
    for (Type type : {Type::FreeAdaptive, Type::SandLoop}) {
        Start(type);
        Build();
        auto* block = MakeBlock({3, 0.5f, 0.1f});
        bus->Publish(ConveyorSlotAddBlockMessage{nullptr, block});
        Body(block)->SetVelocity(Vector3::zero());
        FixedStep();
        pushed[i++] = Body(block)->velocity().magnitude();
        EXPECT_EQ(Body(block)->useGravity, type != Type::SandLoop);
        EXPECT_FLOAT_EQ(block->GetComponent<engine::SphereCollider>()->radius,
                        type == Type::SandLoop ? 0.25f : 0.1f);
        EndLevel();
    }
    EXPECT_NEAR(pushed[1] / pushed[0], 0.38f, 1e-3f);
}

// The limit is strict: a height of -0.01 is put back and a height of 0 is left alone. Both blocks
// start with the same downward speed, so losing it marks the one that was reset.
TEST_F(BlockPhysicsTest, ABlockBelowTheDeckIsPutBackAtRestOnABakedTarget) {
    Start(Type::FreeAdaptive);
    Build();
    auto* fallen = MakeBlock({3, -0.01f, 0});
    auto* level = MakeBlock({6, 0, 0});
    for (auto* b : {fallen, level}) {
        bus->Publish(ConveyorSlotAddBlockMessage{nullptr, b});
        Body(b)->SetVelocity({0, -3, 0});
    }
    // No simulation follows, so a change of position can only come from the system itself.
    physics->OnUpdate(0.02f);
    auto& targets = physics->BakedTargetPositions();
    Vector3 at = fallen->transform()->position();
    // Which target is used is left open; it only has to be one of the baked ones.
    EXPECT_TRUE(
        std::any_of(targets.begin(), targets.end(), [&](Vector3 t) { return (t - at).magnitude() < 1e-5f; }));
    ExpectNear(Body(fallen)->velocity(), Vector3::zero());
    ExpectNear(level->transform()->position(), {6, 0, 0});  // height 0 is still on the track
    EXPECT_NEAR(Body(level)->velocity().y, -3.0f, 1e-4f);
}

TEST_F(BlockPhysicsTest, TriggerBoxesOfferOnlyConveyorBlocksToTheirCarrier) {
    Start(Type::FreeAdaptive);
    auto* carrierObject = engine::GameObject::Create("Carrier");
    carrierObject->transform()->SetPosition({5, 0, 2});
    auto* carrier = carrierObject->AddComponent<Carrier>();
    // This carrier is not rented, so it gets its entity and view by hand. That has to happen
    // before Build, which makes one box for each carrier it finds.
    int e = world->NewEntity();
    world->GetPool<CarrierView>().Ensure(e).Behaviour = carrier;
    Build();
    ASSERT_EQ(triggers->Triggers().size(), 1u);
    auto* box = triggers->Triggers()[0]->transform();
    // The carrier at x = 5 projects onto the track at 5, and the trigger offset of 1 moves the box
    // back to 4.
    ExpectNear(box->position(), {4, 1, 0});  // one unit upstream, one up
    ExpectNear(box->localScale(), {2, 2, 0.2f});

    auto* slot = engine::GameObject::Create("Slot")->AddComponent<ConveyorSlot>();
    auto* riding = MakeBlock({4, 1, 0});
    // All three blocks lie within 0.2 of the box's centre, so only their containers tell them
    // apart: one has landed in a slot, one belongs to a carrier and one has not completed its
    // move.
    riding->SetContainer(slot);
    riding->CompleteContainer();  // landed
    auto* held = MakeBlock({4, 1.2f, 0});
    held->SetContainer(carrier);
    // still jumping into its slot: taking it would cut the slot's jump short
    auto* arriving = MakeBlock({4, 0.8f, 0});
    arriving->SetContainer(slot);
    engine::Physics::Simulate(0.02f);
    ASSERT_EQ(intake->calls.size(), 1u);
    EXPECT_EQ(intake->calls[0].first, carrier);
    EXPECT_EQ(intake->calls[0].second, std::vector<Block*>{riding});
}

// Without block physics nothing needs pushing, so no points are baked and no boxes are made, even
// though a carrier is present. The deck is still built as a child of the conveyor, and a downward
// ray finds it at height 0.
TEST_F(BlockPhysicsTest, NoneBuildsTheTrackColliderButNoTriggersOrBake) {
    Start(Type::None);
    auto* carrier = engine::GameObject::Create("Carrier")->AddComponent<Carrier>();
    world->GetPool<CarrierView>().Ensure(world->NewEntity()).Behaviour = carrier;
    Build();
    EXPECT_TRUE(triggers->Triggers().empty());
    EXPECT_TRUE(physics->BakedPositions().empty());
    ASSERT_NE(collider->ColliderObject(), nullptr);
    EXPECT_EQ(collider->ColliderObject()->transform()->parent(), conveyor->transform());
    engine::RaycastHit hit;
    ASSERT_TRUE(engine::Physics::Raycast(engine::Ray({5, 3, 0}, {0, -1, 0}), hit, 10, ~0));
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f) << "the deck lies on the spline";
}

}  // namespace
