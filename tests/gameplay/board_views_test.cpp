/*
 * Puts shipped prefabs and single views through their motions and pool cycles without building a
 * level. Time passes when a test steps the frame loop, so durations are checked as frame counts at
 * 60 per second. The frame loop, scene manager, scope cache and instance-to-entity map are global,
 * and the fixture resets them around each test. The closing tests rent a clone, change its state,
 * return it and rent it again to show what that cycle resets.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/bootstrap/scope_h.h"
#include "core/data_containers/data_assets.h"
#include "core/util/util_components.h"
#include "data/sheets/sheet.h"
#include "engine/bus/global_message_pipe.h"
#include "engine/di/lifetime_scope.h"
#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/render/engine_components.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_manager.h"
#include "engine/spline/spline.h"
#include "engine/time/frame_loop.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_components.h"
#include "gameplay/blocks/block.h"
#include "gameplay/carriers/carrier.h"
#include "gameplay/config/gameplay_configs.h"
#include "gameplay/conveyor/conveyor_slot.h"
#include "gameplay/level/scene_registry.h"
#include "gameplay/level/scene_scope.h"
#include "services/pools/prefab_module.h"

using namespace tidewind;

namespace {
struct ViewsTest : ::testing::Test {
    // Global state is cleared before the types are registered, so a test doesn't see objects or
    // entity ids left by an earlier one. Templates are built from registered types; without these
    // calls their components would be reported as unknown.
    void SetUp() override {
        engine::FrameLoop::Main().Reset();
        engine::SceneManager::Reset();
        ScopeH::ResetCache();
        GameBehaviourBase::InstanceIDToEntity.clear();
        engine::RegisterEngineComponents();
        engine::RegisterSplineComponents();
        engine::RegisterUiComponentTypes();  // the carriers' world views are canvases
        RegisterUtilComponents();  // the theme registries the templates carry
        RegisterGameplayComponents();
    }
    // The scene goes before the entity map, so entries touched while its objects are torn down are
    // cleared as well.
    void TearDown() override {
        engine::SceneManager::Reset();
        GameBehaviourBase::InstanceIDToEntity.clear();
        engine::FrameLoop::Main().Reset();
    }
    // Clones the template directly, without a pool. Gives null when the template is missing, which
    // the callers assert on before use.
    static Carrier* RentCarrier() {
        auto* original = engine::Resources::LoadTemplate("Prefabs/Carriers/Carrier");
        return original ? engine::Instantiate(original)->GetComponent<Carrier>() : nullptr;
    }
    // Frames until the predicate holds, at 60 per second; -1 when it never does within `limit`.
    template <class F>
    static int FramesUntil(F done, int limit = 300) {
        // The predicate is tested before a step, so a condition that already holds returns 0 and
        // no time passes. The default limit gives up after about five seconds of game time.
        for (int i = 0; i <= limit; ++i) {
            if (done()) return i;
            engine::FrameLoop::Main().Step(1.0f / 60.0f);
        }
        return -1;
    }
};
}  // namespace

TEST_F(ViewsTest, EveryShippedBoardTemplateLoadsWithItsParts) {
    // Opened ahead of the loads so that the final check covers what the asset and map loads below
    // write to the log.
    engine::LogCapture log;
    DataAssets::ResetCache();
    auto blocks = DataAssets::Load<Blocks>("Data/Blocks");
    auto carriers = DataAssets::Load<Carriers>("Data/Carriers");
    auto conveyor = DataAssets::Load<ConveyorConfig>("Data/ConveyorConfig");
    ASSERT_TRUE(blocks && carriers && conveyor);
    ASSERT_FALSE(blocks->Collection.empty());
    for (auto& [feature, entry] : blocks->Collection) {
        auto* prefab = entry.Prefab.Get();
        ASSERT_NE(prefab, nullptr);
        EXPECT_NE(prefab->GetComponent<Block>(), nullptr);
        EXPECT_NE(prefab->GetComponent<engine::MeshFilter>(), nullptr);
        EXPECT_NE(prefab->GetComponent<RendererPropertyRegistry>(), nullptr) << "blocks are painted";
        // loose on the track they are bodies; in a carrier they are carried
        auto* body = prefab->GetComponent<engine::Rigidbody>();
        ASSERT_NE(body, nullptr);
        EXPECT_TRUE(body->isKinematic);
        EXPECT_NE(prefab->GetComponent<engine::SphereCollider>(), nullptr);
    }
    for (auto& [feature, entry] : carriers->Collection) {
        ASSERT_NE(entry.Prefab.Get(), nullptr);
        auto* c = entry.Prefab->GetComponent<Carrier>();
        ASSERT_NE(c, nullptr);
        // Cast to void pointers so that parts of unrelated types can be checked in one loop.
        for (const void* part :
             {static_cast<const void*>(c->ModelParent), static_cast<const void*>(c->BlockParent),
              static_cast<const void*>(c->FrontPoint), static_cast<const void*>(c->TransferProjectPoint),
              static_cast<const void*>(c->HeadRenderer), static_cast<const void*>(c->BackTopRenderer),
              static_cast<const void*>(c->BackRearRenderer), static_cast<const void*>(c->Checkmark),
              static_cast<const void*>(c->Highlight), static_cast<const void*>(c->Pivot)})
            EXPECT_NE(part, nullptr);
        EXPECT_EQ(c->GroupBlocks.size(), 4u) << "one merged mesh per colour group";
    }
    ASSERT_NE(conveyor->SlotPrefab.Get(), nullptr);
    auto* slot = conveyor->SlotPrefab->GetComponent<ConveyorSlot>();
    ASSERT_NE(slot, nullptr);
    EXPECT_NE(conveyor->SlotPrefab->GetComponent<engine::SplineFollower>(), nullptr);
    EXPECT_EQ(blocks->Get(FeatureType::Ice), blocks->Get(FeatureType::None))
        << "a feature without one: None's";
    Carriers::Data unused;
    // Unlike Blocks::Get above, which falls back to the entry for None, TryGet reports a feature
    // without an entry as false.
    EXPECT_FALSE(carriers->TryGet(FeatureType::Crate, unused));
    EXPECT_TRUE(carriers->TryGet(FeatureType::Ice, unused));

    // every map a level names exists
    auto levels = engine::Resources::LoadJson("Sheets/Local/Levels");
    ASSERT_TRUE(levels && levels->is_array());
    for (auto& level : *levels) {
        // A level without a Map value asks for Maps/0.
        std::string path = "Maps/" + std::to_string(level.value("Map", 0));
        EXPECT_NE(engine::Resources::LoadTemplate(path), nullptr) << path;
    }
    // the carriers' world views hold the screens' element trees, which this layer does not know:
    // the screens' tests load those templates with their types
    std::vector<std::string> warnings;
    // Drops the one warning expected at this layer; anything else logged fails the test.
    for (auto& e : log.Entries())
        if (e.text.find("unknown component type \"StatefulComponent\"") == std::string::npos)
            warnings.push_back(e.text);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    DataAssets::ResetCache();
}

TEST_F(ViewsTest, AJumpLastsSevenTenthsTimesItsMultiplierAndArcsOnce) {
    // sin(pi t) * OutQuint(t) * 2 pi M at eased t, with M = 0.5
    struct Case {
        float t, height;
    };
    // At t = 0.5 the height is 1 * (1 - 0.5^5) * pi = 0.96875 * 3.1416 = 3.0434. OutQuint is still
    // rising there, so 0.53 comes out slightly higher, while x runs evenly as 4 * t.
    for (auto c : {Case{0, 0}, Case{0.5f, 3.0434f}, Case{0.53f, 3.0559f}, Case{1, 0}}) {
        auto p = BlockJumpPosition({0, 0, 0}, {4, 0, 0}, c.t, 0.5f);
        EXPECT_NEAR(p.y, c.height, 1e-3f) << c.t;
        EXPECT_NEAR(p.x, 4 * c.t, 1e-5f);
    }
    EXPECT_FLOAT_EQ(BlockJumpDuration(0.5f), 0.35f);

    auto* block = engine::GameObject::Create("Block")->AddComponent<Block>();
    block->SetMotionDurationMultiplier(0.5f);
    auto first = block->ApplyMoveToCarrierMotion({9, 0, 0}, engine::Quaternion::identity());
    engine::FrameLoop::Main().Step(1.0f / 60.0f);
    // A new motion replaces the running one. The old task completes, so code awaiting it is
    // released, and the block ends at the second target.
    auto second = block->ApplyMoveToCarrierMotion({1, 0, 0}, engine::Quaternion::identity());
    EXPECT_TRUE(first.IsCompleted()) << "the running jump is cancelled, not finished";
    // 0.7 * 0.5 = 0.35 s, which is 21 frames at 60 per second.
    int frames = FramesUntil([&] { return second.IsCompleted(); });
    EXPECT_NEAR(frames, 21, 2) << "0.35 s of physics steps";
    EXPECT_NEAR(block->transform()->localPosition().x, 1.0f, 1e-4f);
    EXPECT_NEAR(block->transform()->localPosition().y, 0.0f, 1e-4f);
}

TEST_F(ViewsTest, BackDoorSequencesRunTheirStepsForTheirDurations) {
    auto* carrier = RentCarrier();
    ASSERT_NE(carrier, nullptr);
    auto* rear = carrier->BackRearRenderer;
    auto* top = carrier->BackTopRenderer;
    EXPECT_FALSE(rear->enabled()) << "a rented carrier's back door is open at once";
    EXPECT_FALSE(top->enabled());

    // With false the door is animated: the top shows at once with weight 0, and the rear stays
    // hidden until the fold is done.
    carrier->ApplyCloseBackMotion(false);
    EXPECT_FALSE(rear->enabled());
    EXPECT_TRUE(top->enabled());
    EXPECT_EQ(top->GetBlendShapeWeight(0), 0.0f);
    // top folds down over 0.6 s, then the rear shows and flaps for 0.05 s
    EXPECT_NEAR(FramesUntil([&] { return rear->enabled(); }), 36, 2);
    EXPECT_FLOAT_EQ(top->GetBlendShapeWeight(0), 100.0f);
    // Waits out the short flap, after which weight 2 must be back at 0 and weight 0 left at 100.
    FramesUntil([&] { return !carrier->IsBackMotionPlaying(); });
    EXPECT_FLOAT_EQ(rear->GetBlendShapeWeight(2), 0.0f);
    EXPECT_FLOAT_EQ(rear->GetBlendShapeWeight(0), 100.0f);

    carrier->ApplyOpenBackMotion(false);
    EXPECT_TRUE(rear->enabled());
    // 0.2 + 0.05 + 0.6 s awaited, then both hide
    EXPECT_NEAR(FramesUntil([&] { return !rear->enabled(); }), 51, 3);
    // Opening takes (0.2 + 0.05 + 0.6) * 60 = 51 frames and ends with the top's weight at 0, ready
    // for the next close.
    EXPECT_FALSE(top->enabled());
    EXPECT_FLOAT_EQ(top->GetBlendShapeWeight(0), 0.0f);

    // The closing is broken off after 0.1 s. Left running, it would show the rear 0.6 s in, well
    // within the one-second step, so hidden doors prove that it was cancelled.
    carrier->ApplyCloseBackMotion(false);
    engine::FrameLoop::Main().Step(0.1f);
    carrier->ApplyOpenBackMotion(true);  // cancels the closing first
    engine::FrameLoop::Main().Step(1.0f);
    EXPECT_FALSE(rear->enabled());
    EXPECT_FALSE(top->enabled());
}

TEST_F(ViewsTest, LeanMovesATenthBackAndReturnsUnlessDisabled) {
    auto* carrier = RentCarrier();
    ASSERT_NE(carrier, nullptr);
    auto* tr = carrier->transform();
    tr->SetPosition({1, 0, 1});
    carrier->BeginTransfer();
    EXPECT_TRUE(carrier->IsTransferring());
    // The carrier faces +z, so the lean goes from 1 to 0.9, and 0.2 s is 12 frames.
    EXPECT_NEAR(FramesUntil([&] { return std::fabs(tr->position().z - 0.9f) < 1e-4f; }), 12, 1)
        << "0.2 s against the carrier's forward";
    carrier->EndTransfer();
    FramesUntil([&] { return std::fabs(tr->position().z - 1.0f) < 1e-4f; }, 20);
    EXPECT_NEAR(tr->position().z, 1.0f, 1e-4f);

    // Disabling the motion is checked over half a second, longer than the 0.2 s lean, so a
    // movement that still ran would have finished and been seen.
    carrier->DisableTransferMotion();
    carrier->BeginTransfer();
    engine::FrameLoop::Main().Step(0.5f);
    EXPECT_NEAR(tr->position().z, 1.0f, 1e-5f) << "a tunnel carrier keeps its place";
}

TEST_F(ViewsTest, TheCheckmarkShowsAndSettlesFromDoubleSize) {
    auto* carrier = RentCarrier();
    ASSERT_NE(carrier, nullptr);
    EXPECT_FALSE(carrier->Checkmark->activeSelf());
    carrier->ApplyCheckmarkMotion();
    // The object is active at once, but at scale zero it can't be seen before the tween has set
    // its first value.
    EXPECT_TRUE(carrier->Checkmark->activeSelf());
    EXPECT_EQ(carrier->Checkmark->transform()->localScale(), engine::Vector3::zero())
        << "until the first step";
    engine::FrameLoop::Main().Step(1.0f / 60.0f);
    EXPECT_GT(carrier->Checkmark->transform()->localScale().x, 1.5f);
    // With the step above this makes 32 frames, just past the 30 that 0.5 s take.
    for (int i = 0; i < 31; ++i) engine::FrameLoop::Main().Step(1.0f / 60.0f);
    EXPECT_NEAR(carrier->Checkmark->transform()->localScale().x, 1.0f, 1e-4f) << "0.5 s";
    EXPECT_NEAR(carrier->Checkmark->transform()->localRotation().z, 0.0f, 1e-4f);
}

namespace {
// A base view and one derived from it, the shortest chain on which listing under a base type can
// be seen.
struct PanelView : GameBehaviourBase {};
struct BigPanelView : PanelView {};
}  // namespace

TEST_F(ViewsTest, SceneRegistryFollowsRentsAndReturnsUpTheTypeChain) {
    // The registry learns the inheritance from these declarations: the second type argument names
    // the base under which BigPanelView is also listed.
    SceneRegistry::DeclareType<PanelView>();
    SceneRegistry::DeclareType<BigPanelView, PanelView>();
    engine::ComponentRegistry::Register<PanelView>("PanelView");
    engine::ComponentRegistry::Register<BigPanelView>("BigPanelView");
    // Made without a container, this registry is fed by direct calls; the one called heard,
    // further down, gets its changes from the bus.
    SceneRegistry registry;
    auto* small = engine::GameObject::Create("Small")->AddComponent<PanelView>();
    auto* big = engine::GameObject::Create("Big")->AddComponent<BigPanelView>();
    EXPECT_EQ(registry.CountOf<PanelView>(), 0) << "never rented: nothing";
    EXPECT_EQ(registry.Any<PanelView>(), nullptr);

    registry.OnRented(small);
    registry.OnRented(big);
    EXPECT_EQ(registry.CountOf<PanelView>(), 2) << "the derived view is listed under its base too";
    EXPECT_EQ(registry.CountOf<BigPanelView>(), 1);
    // Deactivating is not returning: the view drops out of the active count but stays listed.
    big->gameObject()->SetActive(false);
    EXPECT_EQ(registry.ActiveCountOf<PanelView>(), 1);
    std::vector<PanelView*> active;
    registry.ActiveOf(active);
    EXPECT_EQ(active, (std::vector<PanelView*>{small}));
    BigPanelView* found = nullptr;
    // The type to search for comes from the argument. big is inactive by now and is still found,
    // so TryAny doesn't ask for an active view.
    EXPECT_TRUE(registry.TryAny(found));
    EXPECT_EQ(found, big);

    // the scene's registry hears the views' own rent and return messages
    engine::ContainerBuilder builder;
    engine::RegisterMessageBus(builder);
    auto container = builder.Build();
    auto bus = container->Resolve<engine::MessageBus>();
    SceneRegistry heard(*container);
    heard.Start();
    bus->Publish(GameBehaviourRentedMessage{big});
    EXPECT_EQ(heard.CountOf<PanelView>(), 1);
    bus->Publish(GameBehaviourReturnedMessage{big});
    EXPECT_EQ(heard.CountOf<PanelView>(), 0);
    heard.Dispose();
    // big is not listed at this point, so a count of 1 would mean that the subscription had
    // outlived Dispose.
    bus->Publish(GameBehaviourRentedMessage{big});
    EXPECT_EQ(heard.CountOf<PanelView>(), 0) << "no longer listening";

    // Takes big out of both sets it was listed in, which leaves small as the one PanelView.
    registry.OnReturned(big);
    EXPECT_EQ(registry.CountOf<BigPanelView>(), 0);
    EXPECT_EQ(registry.CountOf<PanelView>(), 1);
    registry.Dispose();
    EXPECT_EQ(registry.CountOf<PanelView>(), 0) << "disposing empties every set";
}

TEST_F(ViewsTest, ABlockReturnedLooseComesBackCarried) {
    PrefabModule pools;
    auto* original = engine::Resources::LoadTemplate("Prefabs/Blocks/Block");
    ASSERT_NE(original, nullptr);
    auto* block = pools.Rent(original)->GetComponent<Block>();
    auto* body = block->GetComponent<engine::Rigidbody>();
    ASSERT_NE(body, nullptr);
    // A loose, falling body. If the pool cycle left this alone, the next renter would get a block
    // that physics moves instead of its carrier.
    body->isKinematic = false;
    body->SetVelocity({0, -3, 0});

    pools.Return(block->gameObject());
    auto* again = pools.Rent(original)->GetComponent<Block>();
    // Body still points at the right component because the pool hands back the same clone.
    EXPECT_EQ(again, block) << "the same clone";
    EXPECT_TRUE(body->isKinematic);
    EXPECT_EQ(body->velocity(), engine::Vector3::zero());
}

TEST_F(ViewsTest, AReturnedCarrierComesBackFromItsPoolAsNew) {
    PrefabModule pools;
    auto* original = engine::Resources::LoadTemplate("Prefabs/Carriers/Carrier");
    ASSERT_NE(original, nullptr);
    auto* carrier = pools.Rent(original)->GetComponent<Carrier>();
    // Its address serves as the token for who disabled the carrier; the value itself isn't used.
    int source = 0;
    // From here to the return the carrier collects the state the checks below look for. The two
    // disables are not lifted by their source, so the pool cycle itself has to clear them.
    carrier->DisableInteraction(&source);
    carrier->DisableTransfer(&source);
    carrier->SetCustomMaxBlockCount(3);
    carrier->BeginTransfer();
    carrier->SetComplete();
    // With true the door closes at once, so the rear is already showing without a frame step and
    // the next rent has something to undo.
    carrier->ApplyCloseBackMotion(true);
    EXPECT_TRUE(carrier->BackRearRenderer->enabled());

    pools.Return(carrier->gameObject());
    auto* again = pools.Rent(original)->GetComponent<Carrier>();
    EXPECT_EQ(again, carrier) << "the same clone";
    EXPECT_TRUE(again->CanInteract());
    EXPECT_TRUE(again->CanBeginTransfer());
    EXPECT_FALSE(again->IsComplete());
    EXPECT_FALSE(again->IsTransferring());
    // A leftover custom capacity would read as 3 here.
    EXPECT_EQ(again->GetMaxBlockCount(), 0) << "no custom capacity, no level grid";
    EXPECT_FALSE(again->BackRearRenderer->enabled()) << "the back door opens at once on a rent";
    EXPECT_FALSE(again->Checkmark->activeSelf());
}
