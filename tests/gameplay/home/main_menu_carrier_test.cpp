/*
 * Builds a MainMenuCarrier from a JSON template, steps a manual frame clock and checks the label,
 * the drive along z and the way the blocks fly in. Each test calls Spawn, then Frames, and reads
 * the result from the scene objects. The frame loop, scenes, resources, preferences and tweens are
 * shared by the whole process, so the fixture clears them around the tests.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/prefs/pref_cache.h"
#include "core/prefs/prefs.h"
#include "engine/object/game_object.h"
#include "engine/prefs/memory_preference_store.h"
#include "engine/prefs/player_prefs.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_components.h"
#include "gameplay/home/main_menu_carrier.h"

using namespace tidewind;

namespace {
struct MainMenuCarrierTest : ::testing::Test {
    void SetUp() override {
        engine::FrameLoop::Main().Reset();
        engine::SceneManager::Reset();
        engine::Resources::Reset();
        engine::PlayerPrefs::SetStore(std::make_unique<engine::MemoryPreferenceStore>());
        PrefCaches::ResetCaches();
        // The component types have to be registered before Spawn, because its template names them
        // by string.
        engine::RegisterUiComponentTypes();
        RegisterHomeCarrierTypes();
    }
    void TearDown() override {
        engine::Tween::CancelAll();
        engine::SceneManager::Reset();
        engine::FrameLoop::Main().Reset();
        engine::PlayerPrefs::SetStore(nullptr);
        PrefCaches::ResetCaches();
    }
    // The ref entries name the carrier's own children. Block number i sits at x = i, so a block's
    // landing place follows from its name. With zero blocks the parent still exists but is empty.
    MainMenuCarrier* Spawn(int blocks) {
        nlohmann::json children = nlohmann::json::array();
        for (int i = 0; i < blocks; ++i)
            children.push_back({{"name", "B" + std::to_string(i)}, {"transform", {{"position", {i, 0, 0}}}}});
        nlohmann::json node = {
            {"name", "Carrier"},
            {"components",
             {{{"type", "MainMenuCarrier"},
               {"BlockParent", {{"ref", "Blocks"}}},
               {"BlockPoint", {{"ref", "Point"}}},
               {"View", {{"ref", "View"}}}}}},
            {"children",
             {{{"name", "Blocks"}, {"children", children}},
              {{"name", "Point"}, {"transform", {{"position", {0, 5, 0}}}}},
              {{"name", "View"}, {"components", {{{"type", "StyledText"}, {"text", "Level {0}"}}}}}}}};
        auto* tpl = engine::Resources::BuildTemplate(node, "test");
        return engine::Instantiate(tpl)->GetComponent<MainMenuCarrier>();
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::FrameLoop::Main().Step(1.0f / 60);
    }
};
}  // namespace

TEST_F(MainMenuCarrierTest, ShowsTheNextLevelOnTwoLines) {
    // The stored level counts from zero, so 0 shows as 1 and 41 as 42. The template text has a
    // space where the expected text has a line break.
    for (auto [level, text] : {std::pair{0, "Level\n1"}, std::pair{41, "Level\n42"}}) {
        Prefs::Level.Set(level);
        auto* carrier = Spawn(0);
        Frames(1);
        EXPECT_EQ(carrier->View.Get()->GetComponent<engine::StyledText>()->text, text);
        EXPECT_FLOAT_EQ(carrier->transform()->position().z, MainMenuCarrier::StartZ);
        Frames(5 + 90);
        EXPECT_NEAR(carrier->transform()->position().z, 0, 1e-4) << "driven in, even without blocks";
    }
}

TEST_F(MainMenuCarrierTest, BlocksFlyInFromTheLastChildToTheFirstSeveralAtOnce) {
    auto* carrier = Spawn(3);
    Frames(1);
    ASSERT_EQ(carrier->Blocks().size(), 3u);
    std::vector<std::string> order;
    for (auto& b : carrier->Blocks()) order.push_back(b.Get()->gameObject()->name());
    EXPECT_EQ(order, (std::vector<std::string>{"B2", "B1", "B0"}));
    for (auto& b : carrier->Blocks()) EXPECT_FALSE(b.Get()->gameObject()->activeSelf());
    std::vector<std::string> shown;
    // Names are collected as their objects become active. The limit of 140 frames, about 2.3 s,
    // makes a block that never shows fail the comparison below instead of hanging the test.
    for (int i = 0; i < 140 && shown.size() < 3; ++i) {
        Frames(1);
        for (auto& b : carrier->Blocks())
            if (b.Get()->gameObject()->activeSelf() &&
                std::find(shown.begin(), shown.end(), b.Get()->gameObject()->name()) == shown.end())
                shown.push_back(b.Get()->gameObject()->name());
    }
    EXPECT_EQ(shown, order);
    Frames(2);
    EXPECT_GT(carrier->Blocks()[0].Get()->localPosition().y, 0.5f) << "the first is still in flight when the last starts";
    Frames(60);
    // Blocks() is in reverse child order, so entry 0 is B2 with home x = 2 and entry 2 is B0 with
    // home x = 0.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(carrier->Blocks()[static_cast<size_t>(i)].Get()->localPosition().x, 2 - i, 1e-3) << "landed on its place";
}
