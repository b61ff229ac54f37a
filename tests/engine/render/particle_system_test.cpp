#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/object/game_object.h"
#include "engine/random/random.h"
#include "engine/render/camera.h"
#include "engine/render/engine_components.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_pipeline.h"
#include "engine/render/screen.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"
#include "engine/ui/animator.h"
#include "engine/ui/ui_components.h"

namespace tidewind::engine {
namespace {

constexpr float kFrame = 1.0f / 60;

struct ParticleTest : ::testing::Test {
    void SetUp() override {
        FrameLoop::Main().Reset();
        SceneManager::Reset();
        Screen::SetResolution(540, 960);
        RegisterEngineComponents();
        RegisterUiComponentTypes();
        auto* go = GameObject::Create("Camera");
        go->transform()->SetPosition({0, 0, -10});
        camera = go->AddComponent<Camera>();
    }
    void TearDown() override {
        SceneManager::Reset();
        FrameLoop::Main().Reset();
        Random::InitState(Random::DefaultSeed);
    }
    // A clone of a template built from JSON, switched on where it is put.
    static GameObject* Spawn(const char* json, Vector3 at = {}) {
        auto* tmpl = Resources::BuildTemplate(nlohmann::json::parse(json), "Test/Effect");
        tmpl->SetActive(false);
        auto* clone = Instantiate(tmpl, at, Quaternion::identity());
        clone->SetActive(true);
        return clone;
    }
    static void Run(float seconds) {
        for (float t = 0; t < seconds; t += kFrame) FrameLoop::Main().Step(kFrame);
    }
    const RenderFrame& Draw() {
        RenderPipeline::Build(frame);
        backend.Render(frame);
        return backend.lastFrame();
    }

    Camera* camera = nullptr;
    RenderFrame frame;
    NullRenderBackend backend;
};

constexpr const char* kBurst = R"({
    "name": "Burst",
    "components": [{"type": "ParticleSystem", "burstCount": 24, "startLifetime": [0.4, 0.5],
        "startSpeed": [1, 2], "startSize": [0.2, 0.2], "shape": 0, "shapeRadius": 0.5,
        "startColor": [1, 0, 0, 1], "endColor": [1, 1, 1, 0], "duration": 0.1, "stopAction": 1,
        "sprite": "Sprites/Particles/Spark", "additive": true}]})";

// A one-shot burst is born where its clone was put, is drawn (recorded by the null backend, far
// to near, fading), and switches its object off once its last particle has gone.
TEST_F(ParticleTest, BurstIsDrawnFadesAndSwitchesItselfOff) {
    auto* go = Spawn(kBurst, {2, 1, 0});
    auto* system = go->GetComponent<ParticleSystem>();
    ASSERT_NE(system, nullptr);
    Run(0.1f);
    ASSERT_EQ(system->particleCount(), 24);
    const auto& f = Draw();
    ASSERT_EQ(f.cameras.size(), 1u);
    const auto& pass = f.cameras[0];
    ASSERT_EQ(pass.particleCount, 24);
    float lastDepth = 1e9f;
    for (int i = 0; i < pass.particleCount; ++i) {
        const auto& p = f.particles[pass.firstParticle + i];
        EXPECT_EQ(p.system, system);
        EXPECT_EQ(p.sprite, "Sprites/Particles/Spark");
        EXPECT_TRUE(p.additive);
        // born within the shape around the clone's place, moving at most 2 units a second since
        EXPECT_LT(Vector3::Distance(p.position, {2, 1, 0}), 0.5f + 2 * 0.12f);
        EXPECT_LT(p.color.a, 1.0f);
        EXPECT_GT(p.color.a, 0.5f);
        EXPECT_FLOAT_EQ(p.color.g, 0);
        // the camera looks along +z
        float depth = p.position.z - camera->transform()->position().z;
        EXPECT_LE(depth, lastDepth + 1e-4f) << "far to near";
        lastDepth = depth;
    }
    Run(0.6f);
    EXPECT_EQ(system->particleCount(), 0);
    EXPECT_FALSE(go->activeSelf());
    EXPECT_EQ(Draw().particles.size(), 0u);

    // Switched on again, it plays again.
    go->SetActive(true);
    Run(0.05f);
    EXPECT_EQ(system->particleCount(), 24);
    // A camera that does not draw the effect's layer gets none of it.
    camera->cullingMask = 0;
    EXPECT_EQ(Draw().cameras.at(0).particleCount, 0);
}

// A world-space trail sheds particles only as it moves, along the way it went, and leaves them
// behind; its plays draw from their own generator, so the game's shared one is untouched and two
// equal runs are equal.
TEST_F(ParticleTest, TrailShedsAlongItsWayFromItsOwnGenerator) {
    constexpr const char* kTrail = R"({
        "name": "Trail",
        "components": [{"type": "ParticleSystem", "looping": true, "simulationSpace": 1,
            "rateOverDistance": 10, "startLifetime": [5, 5], "startSpeed": [0, 0]}]})";
    Random::InitState(7);
    float expected = Random::Range(0.0f, 1.0f);
    Random::InitState(7);
    std::vector<std::vector<Vector3>> runs;
    for (int run = 0; run < 2; ++run) {
        auto* go = Spawn(kTrail);
        auto* system = go->GetComponent<ParticleSystem>();
        Run(0.5f);
        EXPECT_EQ(system->particleCount(), 0) << "standing still sheds nothing";
        for (int i = 1; i <= 30; ++i) {
            go->transform()->SetPosition({i * 0.1f, 0, 0});
            FrameLoop::Main().Step(kFrame);
        }
        EXPECT_NEAR(system->particleCount(), 30, 1);
        go->transform()->SetPosition({0, 5, 0});
        FrameLoop::Main().Step(kFrame);
        std::vector<Vector3> positions;
        for (const auto& p : system->particles()) {
            if (p.position.y > 0.5f) continue;  // shed on the jump
            EXPECT_GE(p.position.x, 0.0f);
            EXPECT_LE(p.position.x, 3.0f + 1e-4f);
            positions.push_back(p.position);
        }
        EXPECT_GE(positions.size(), 29u);
        runs.push_back(positions);
        Object::DestroyImmediate(go);
    }
    EXPECT_EQ(runs[0].size(), runs[1].size());
    for (size_t i = 0; i < std::min(runs[0].size(), runs[1].size()); ++i)
        EXPECT_NEAR(Vector3::Distance(runs[0][i], runs[1][i]), 0, 1e-5f);
    EXPECT_FLOAT_EQ(Random::Range(0.0f, 1.0f), expected);
}

// An animator's state plays on its trigger: curves over its duration, switches at its end; a state
// of no duration lands at once, even on an object that is switched off; a trigger no state names
// stays readable as before.
TEST_F(ParticleTest, AnimatorStatesPlayOnTheirTriggers) {
    auto* go = Spawn(R"({
        "name": "Box",
        "components": [{"type": "Animator", "states": [
            {"name": "Reveal", "duration": 0.5,
             "curves": [{"path": "Cover", "property": "localScale", "from": [1, 1, 1], "to": [0, 0, 0]},
                        {"path": "Cover", "property": "localPosition", "from": [0, 0, 0], "to": [0, 2, 0],
                         "ease": "OutQuad"}],
             "switches": [{"path": "Cover", "active": false, "atEnd": true}]},
            {"name": "Reset", "duration": 0,
             "curves": [{"path": "Cover", "property": "localScale", "from": [1, 1, 1], "to": [1, 1, 1]}],
             "switches": [{"path": "Cover", "active": true, "atEnd": false}]}]}],
        "children": [{"name": "Cover"}]})");
    auto* animator = go->GetComponent<Animator>();
    auto* cover = go->transform()->Find("Cover");
    ASSERT_NE(animator, nullptr);
    ASSERT_NE(cover, nullptr);
    ASSERT_EQ(animator->states.size(), 2u);

    animator->SetTrigger("Reveal");
    EXPECT_FALSE(animator->GetTrigger("Reveal")) << "taken by its state";
    Run(0.25f);
    EXPECT_NEAR(cover->localScale().x, 0.5f, 0.05f);
    EXPECT_GT(cover->localPosition().y, 1.0f) << "eased out: past half way at half time";
    EXPECT_TRUE(cover->gameObject()->activeSelf());
    Run(0.3f);
    EXPECT_FALSE(cover->gameObject()->activeSelf());
    EXPECT_EQ(animator->currentState(), nullptr);

    go->SetActive(false);
    animator->SetTrigger("Reset");
    EXPECT_TRUE(cover->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(cover->localScale().x, 1);

    animator->SetTrigger("Jump");
    EXPECT_TRUE(animator->GetTrigger("Jump"));
}

}  // namespace
}  // namespace tidewind::engine
