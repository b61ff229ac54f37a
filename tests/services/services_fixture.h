#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "core/bootstrap/bootstrap_scope.h"
#include "core/bootstrap/scene_scope_base.h"
#include "core/bootstrap/scope_h.h"
#include "engine/bus/global_message_pipe.h"
#include "engine/bus/message_bus.h"
#include "engine/di/lifetime_scope.h"
#include "engine/object/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"

namespace tidewind::testing {

// A root scope whose container the test builds itself.
struct TestRootScope : BootstrapScope {
    void Set(std::shared_ptr<engine::LifetimeScope> c) { _container = std::move(c); }

protected:
    void Start() override {}
};
struct TestSceneScope : SceneScopeBase {
    void Set(std::shared_ptr<engine::LifetimeScope> c) { _container = std::move(c); }
};

// Frames, scenes and a bus, fresh for every test. Scenes 4 and 5 each hold a
// scene scope whose container is a child of the root one.
struct ServicesTest : ::testing::Test {
    std::shared_ptr<engine::LifetimeScope> root;
    std::shared_ptr<engine::MessageBus> bus;

    void SetUp() override {
        engine::FrameLoop::Main().Reset();
        engine::SceneManager::Reset();
        engine::Time::SetTimeScale(1);
        ScopeH::ResetCache();
        for (int index : {4, 5})
            engine::SceneManager::Register(index, index == 4 ? "Game" : "MainMenu", [this](engine::Scene) {
                auto* scope = engine::GameObject::Create("SceneScope")->AddComponent<TestSceneScope>();
                if (root) scope->Set(root->CreateChild());
            });
    }
    void TearDown() override {
        if (root) root->Dispose();
        root.reset();
        engine::SceneManager::Reset();
        ScopeH::ResetCache();
        engine::FrameLoop::Main().Reset();
        engine::Time::SetTimeScale(1);
    }
    // Builds the root container; the bus first, then what `configure` adds.
    template <class F>
    void BuildRoot(F configure) {
        engine::ContainerBuilder builder;
        engine::RegisterMessageBus(builder);
        configure(builder);
        root = builder.Build();
        bus = root->Resolve<engine::MessageBus>();
        auto* go = engine::GameObject::Create("Root");
        engine::Object::DontDestroyOnLoad(go);
        go->AddComponent<TestRootScope>()->Set(root);
    }
    void Frames(int n) { engine::FrameLoop::Main().Run(n); }
    template <class T>
    void Finish(const engine::Task<T>& task, int maxFrames = 30) {
        for (int i = 0; i < maxFrames && !task.IsCompleted(); ++i) Frames(1);
        ASSERT_TRUE(task.IsCompleted());
    }
};

}  // namespace tidewind::testing
