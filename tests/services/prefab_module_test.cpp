/*
 * Checks how clones of a template move between rented and idle: by hand, by prewarming, at a scene
 * load and when a clone disables itself. The fixture builds a container with the pool and the
 * scene module, registers the component types and then builds an inert template that the tests
 * rent from. A counting component on the clone shows how often it was told of a rent or a return,
 * so a return handled twice is visible even when the pool's own numbers look right.
 */
#include "services/pools/prefab_module.h"

#include <gtest/gtest.h>

#include "engine/object/component_registry.h"
#include "engine/resources/resources.h"
#include "services/pools/pooled_object.h"
#include "services/pools/prefab_returner_on_disable.h"
#include "services/scenes/scene_module.h"
#include "services_fixture.h"

using namespace tidewind;
using tidewind::testing::ServicesTest;

namespace {
// The counts live on the clone and are not cleared when it is reused, so they tell its whole
// history.
struct Counter : engine::Component, IPooledObject {
    int rents = 0, returns = 0;
    void OnRent() override { ++rents; }
    void OnReturn() override { ++returns; }
};

struct PrefabModuleTest : ServicesTest {
    std::shared_ptr<PrefabModule> pools;
    std::shared_ptr<SceneModule> scenes;
    engine::GameObject* original = nullptr;

    void SetUp() override {
        ServicesTest::SetUp();
        // Called on the class, not on an object, so what it resets is shared between tests. It
        // runs before and after each one, so a returner does not meet the module of an earlier
        // container.
        PrefabReturnerOnDisable::ResetModule();
        BuildRoot([](engine::ContainerBuilder& b) {
            b.Register<PrefabModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
            b.Register<SceneModule>(engine::Lifetime::Singleton).AsSelf();
        });
        pools = root->Resolve<PrefabModule>();
        scenes = root->Resolve<SceneModule>();
        // The template names its components by these strings, so the types must be registered
        // before BuildTemplate runs.
        engine::ComponentRegistry::Register<Counter>("Counter");
        engine::ComponentRegistry::Register<PrefabReturnerOnDisable>("PrefabReturnerOnDisable");
        // Inert, outside every scene, as loaded templates are.
        original = engine::Resources::BuildTemplate(
            nlohmann::json{{"name", "Block"}, {"components", {{{"type", "Counter"}}}}}, "Block");
    }
    void TearDown() override {
        // Lets go of the modules before the base class takes its container down, so the fixture's
        // own pointers do not keep them alive past it.
        pools.reset();
        scenes.reset();
        PrefabReturnerOnDisable::ResetModule();
        ServicesTest::TearDown();
    }
};
}  // namespace

TEST_F(PrefabModuleTest, RentReturnRentGivesTheSameCloneAndADoubleReturnPoolsItOnce) {
    auto* a = pools->Rent(original);
    auto* b = pools->Rent(original);
    EXPECT_NE(a, b);
    EXPECT_TRUE(pools->IsObjectPooled(a));
    pools->Return(a);
    pools->Return(a);
    pools->Return(original);  // never rented: ignored
    // b is still out, and the second return of a adds nothing, so one clone is idle.
    EXPECT_EQ(pools->IdleCount(original), 1u);
    EXPECT_FALSE(pools->IsObjectPooled(a));
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(a->transform()->parent()->gameObject()->name(), "Block - Pool");
    EXPECT_EQ(a->GetComponent<Counter>()->returns, 1);

    EXPECT_EQ(pools->Rent(original), a);
    EXPECT_TRUE(a->activeInHierarchy());
    EXPECT_EQ(a->transform()->parent(), nullptr);  // in the active scene, not under the surviving holder
    EXPECT_EQ(a->scene(), engine::SceneManager::GetActiveScene());
    // The rent before took the one idle clone, so this one has to be created.
    EXPECT_NE(pools->Rent(original), a);  // the pool is empty again
    EXPECT_EQ(a->GetComponent<Counter>()->rents, 2);
    EXPECT_THROW(pools->Rent(nullptr), std::invalid_argument);
}

TEST_F(PrefabModuleTest, PlacementAndPrewarm) {
    auto* parent = engine::GameObject::Create("Parent");
    auto* underParent = pools->Rent(original, parent->transform());
    EXPECT_EQ(underParent->transform()->parent(), parent->transform());
    pools->Return(underParent);
    auto* placed = pools->Rent(original, engine::Vector3{1, 2, 3}, engine::Quaternion::identity());
    // The clone last used under Parent comes back, and a rent with a position must leave it with
    // no parent.
    EXPECT_EQ(placed, underParent);
    EXPECT_EQ(placed->transform()->position(), (engine::Vector3{1, 2, 3}));
    EXPECT_EQ(placed->transform()->parent(), nullptr);

    pools->Prewarm(original, 3);
    // The only clone so far is out as placed, so all three are new. Prewarm fills up to the number
    // given and does not add to it: asking for 2 with 3 idle changes nothing.
    EXPECT_EQ(pools->IdleCount(original), 3u);
    pools->Prewarm(original, 2);  // already enough idle clones
    EXPECT_EQ(pools->IdleCount(original), 3u);
    auto* warm = pools->Rent(original);
    auto* counter = warm->GetComponent<Counter>();
    EXPECT_EQ(counter->returns, 1);  // once when pre-created
    EXPECT_EQ(counter->rents, 1);
}

TEST_F(PrefabModuleTest, EveryRentedCloneIsBackBeforeASceneLoad) {
    Finish(scenes->Load(SceneIndexRefs::Game));
    // Handles instead of plain pointers, because a scene load destroys objects, and only a handle
    // can be asked whether its object is still there.
    std::vector<engine::Handle<engine::GameObject>> rented;
    for (int i = 0; i < 4; ++i) rented.emplace_back(pools->Rent(original));
    pools->Return(rented[1].Get());
    Finish(scenes->Load(SceneIndexRefs::MainMenu));
    EXPECT_EQ(pools->RentedCount(), 0u);
    EXPECT_EQ(pools->IdleCount(original), 4u);
    for (auto& clone : rented) {
        ASSERT_TRUE(clone.IsAlive());  // idle clones survive the load under the holder
        EXPECT_FALSE(clone->activeSelf());
        EXPECT_FALSE(pools->IsObjectPooled(clone.Get()));
        // One clone was returned by hand and three by the load. A count of 1 on each shows that
        // the load did not return the first one again.
        EXPECT_EQ(clone->GetComponent<Counter>()->returns, 1);
    }
}

TEST_F(PrefabModuleTest, ReturnerOnDisableReturnsOneFrameLaterButNeverARentAgain) {
    original = engine::Resources::BuildTemplate(
        nlohmann::json{{"name", "Effect"}, {"components", {{{"type", "PrefabReturnerOnDisable"}}}}},
        "Effect");
    auto* effect = pools->Rent(original);
    effect->SetActive(false);  // the effect ended itself
    // Disabling only asks for the return; within the same frame the clone still counts as rented.
    EXPECT_TRUE(pools->IsObjectPooled(effect));
    Frames(2);
    EXPECT_FALSE(pools->IsObjectPooled(effect));
    EXPECT_EQ(pools->IdleCount(original), 1u);

    // Returned, then rented again in the same frame: the pending return must not take it back.
    auto* again = pools->Rent(original);
    ASSERT_EQ(again, effect);
    // The return switches the clone off, which sets off the same delayed return as before. The
    // clone is rented again before that comes due, and the two frames then give it time to do
    // harm.
    pools->Return(again);
    auto* third = pools->Rent(original);
    ASSERT_EQ(third, effect);
    Frames(2);
    EXPECT_TRUE(pools->IsObjectPooled(effect));
    EXPECT_TRUE(effect->activeSelf());
}
