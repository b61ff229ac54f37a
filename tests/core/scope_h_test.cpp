/*
 * Checks how ScopeH finds a scene's scope and injects through its container. Two registered scenes
 * each create a BuiltScope when loaded, but its container stays empty until a test calls Build.
 * Scope lookups are cached across calls, so the fixture clears that cache together with the scenes
 * and the frame loop, before and after each test.
 */
#include "core/bootstrap/scope_h.h"

#include <gtest/gtest.h>

#include "core/bootstrap/scene_scope_base.h"
#include "engine/di/container_builder.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"

using namespace tidewind;

namespace {
struct Needy : engine::Component, engine::IInjectable {
    void Inject(engine::IObjectResolver& r) override { value = r.Resolve<int>(); }
    std::shared_ptr<int> value;
};

struct BuiltScope : SceneScopeBase {
    void Build(int v) {
        engine::ContainerBuilder b;
        b.RegisterInstance(std::make_shared<int>(v));
        _container = b.Build();
    }
};

struct ScopeHTest : ::testing::Test {
    void SetUp() override {
        engine::SceneManager::Reset();
        engine::FrameLoop::Main().Reset();
        ScopeH::ResetCache();
        for (int i = 0; i < 2; ++i)
            engine::SceneManager::Register(i, "S" + std::to_string(i), [](engine::Scene) {
                engine::GameObject::Create("Scope")->AddComponent<BuiltScope>();
            });
    }
    void TearDown() override {
        engine::SceneManager::Reset();
        engine::FrameLoop::Main().Reset();
        ScopeH::ResetCache();
    }
};
}  // namespace

TEST_F(ScopeHTest, FindsTheScopeAgainAfterItsSceneIsGone) {
    engine::SceneManager::LoadScene(0);
    auto* first = ScopeH::FindScope<BuiltScope>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ScopeH::FindScope<BuiltScope>(), first);
    engine::SceneManager::LoadScene(1);
    engine::FrameLoop::Main().Run(1);  // the old scene's objects are freed at the frame's end
    auto* second = ScopeH::FindScope<BuiltScope>();
    ASSERT_NE(second, nullptr);
    // The build index is compared, not the pointers: first is already freed here, and a new scope
    // could get the same address.
    EXPECT_NE(second->gameObject()->scene().buildIndex, 0);
}

TEST_F(ScopeHTest, InjectsOnlyOnceTheContainerExists) {
    engine::SceneManager::LoadScene(0);
    auto* target = engine::GameObject::Create("Target");
    auto* child = engine::GameObject::Create("Child");
    child->transform()->SetParent(target->transform(), false);
    auto* needy = child->AddComponent<Needy>();
    child->SetActive(false);
    // The scope exists but Build hasn't run, so there is nothing to resolve from. The call reports
    // false and leaves the field null, which lets a caller try again later, as the second call
    // does.
    EXPECT_FALSE(ScopeH::InjectIfNotScoped<BuiltScope>(*target));
    EXPECT_EQ(needy->value, nullptr);
    ScopeH::FindScope<BuiltScope>()->Build(7);
    EXPECT_TRUE(ScopeH::InjectIfNotScoped<BuiltScope>(*target));
    ASSERT_NE(needy->value, nullptr);  // inactive children too
    EXPECT_EQ(*needy->value, 7);
}
