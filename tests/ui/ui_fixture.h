#pragma once
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/object/game_object.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"
#include "engine/ui/animation_curve.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_assets.h"
#include "ui/stateful/localization.h"
#include "ui/stateful/role_utils.h"
#include "ui/stateful/stateful_component.h"
#include "ui/stateful/stateful_templates.h"

namespace tidewind {

// A clean scene, clock and phrase lookup per test; views come from template JSON.
struct UiFixture : ::testing::Test {
    void SetUp() override {
        engine::FrameLoop::Main().Reset();
        engine::SceneManager::Reset();
        engine::Resources::Reset();
        engine::Sprites::Reset();
        engine::AnimationClips::Reset();
        LocalizationUtils::Reset();
        RegisterStatefulComponentTypes();
    }
    void TearDown() override {
        engine::SceneManager::Reset();
        engine::FrameLoop::Main().Reset();
        engine::Time::Reset();
        LocalizationUtils::Reset();
    }

    // The template built from JSON, then copied live under a root named "Canvas".
    static engine::GameObject* Spawn(const nlohmann::json& node) {
        engine::GameObject* tpl = engine::Resources::BuildTemplate(node, "test");
        auto* canvas = engine::GameObject::Create<engine::RectTransform>("Canvas");
        auto* go = engine::Instantiate(tpl, canvas->transform());
        go->SetName(tpl->name());
        return go;
    }
    static StatefulComponent* SpawnView(const nlohmann::json& node) {
        return Spawn(node)->GetComponent<StatefulComponent>();
    }
    static void Step(float seconds) { engine::FrameLoop::Main().Step(seconds); }
    // Frames of at most 0.1 s; one frame never advances more than a third of a second.
    static void Advance(float seconds) {
        for (; seconds > 1e-6f; seconds -= 0.1f) Step(std::min(seconds, 0.1f));
    }
};

}  // namespace tidewind
