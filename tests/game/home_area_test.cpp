// The home area as the game boots into it: the area's scene in place of its picture, its car held
// at the start of its entrance until the home sequence lets it drive in, and the decorative carrier
// of the main-menu scene showing through the page with the next level's number.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/object/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/render_pipeline.h"
#include "engine/render/screen.h"
#include "engine/render/window.h"
#include "engine/skeletal/skeleton_graphic.h"
#include "engine/ui/graphic.h"
#include "game/render_probe.h"
#include "gameplay/home/home_area_scene.h"
#include "gameplay/home/main_menu_carrier.h"
#include "level_replay_harness.h"
#include "screens/home/home_monitor.h"

using namespace tidewind;
using namespace tidewind::test;
namespace fs = std::filesystem;

namespace {

// Frames at home before it is looked at: the carrier has driven in and filled, the car has entered.
constexpr int kSettled = 150;

HomeMonitor* Home() {
    return engine::FindObjectOfType<HomeMonitor>();
}

engine::SkeletonGraphic* CarOf(HomeMonitor* home) {
    auto* scene = home ? home->AreaScene() : nullptr;
    auto* area = scene ? scene->GetComponent<HomeAreaScene>() : nullptr;
    return area ? area->Car : nullptr;
}

// Boots level 3 (saved at home) and steps until the home page takes taps, then `frames` more.
void ToHome(LevelRun& run, int frames) {
    while (!run.AtHome() && run.Frame() < 60 * 30) run.Step();
    ASSERT_TRUE(run.AtHome());
    run.Step(frames);
}

}  // namespace

TEST(HomeArea, TheAreaSceneReplacesThePictureAndItsCarDrivesInAtHome) {
    LevelRun run(2, fs::path(TIDEWIND_TEST_DATA_DIR) / "levels" / "level_03_win.txt");
    ToHome(run, 0);
    auto* home = Home();
    ASSERT_NE(home, nullptr);
    ASSERT_NE(home->AreaScene(), nullptr) << "the first area's scene is shown";
    auto* picture = home->AreaScene()->transform()->parent()->gameObject()->GetComponent<engine::Image>();
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->isActiveAndEnabled()) << "the scene draws the area; the picture under it goes";
    auto* car = CarOf(home);
    ASSERT_NE(car, nullptr);
    auto entry = car->State().GetCurrent(0);
    ASSERT_TRUE(entry);
    // The home sequence has let it go: the entrance plays, then the idle repeats.
    EXPECT_FLOAT_EQ(car->State().timeScale, 1);
    run.Step(kSettled);
    entry = car->State().GetCurrent(0);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Animation().name, "idle");
    EXPECT_TRUE(entry->Loop());
    auto* body = car->transform()->Find("Body");
    ASSERT_NE(body, nullptr);
    EXPECT_NEAR(body->localPosition().x, 0, 1e-3f) << "the car stands where its entrance ends";

    auto* carrier = engine::FindObjectOfType<MainMenuCarrier>();
    ASSERT_NE(carrier, nullptr);
    EXPECT_NEAR(carrier->transform()->position().z, 0, 1e-3f) << "the carrier has driven in";
    EXPECT_GE(carrier->EntityID(), 0) << "a view of the main-menu scene's world";
}

// In a window: the car and the carrier are drawn. The probe lists the car's picture and the
// carrier's "Level 3" over the page, and the carrier's label plate shows through the area picture.
TEST(EffectsScreenshot, TheHomeAreaShowsItsCarAndTheCarrier) {
    if (!engine::Window::DisplayAvailable()) GTEST_SKIP() << "no display";
    engine::Window window;
    ASSERT_TRUE(window.Create(540, 960));
    LevelRun run(2, fs::path(TIDEWIND_TEST_DATA_DIR) / "levels" / "level_03_win.txt");
    ToHome(run, kSettled);
    engine::Screen::SetResolution(540, 960);
    engine::RenderFrame frame;
    engine::RenderPipeline::Build(frame);
    window.DrawWhole(frame);
    auto base = (fs::path(TIDEWIND_TEST_BINARY_DIR) / "home_area").string();
    ASSERT_TRUE(window.SaveScreenshot(base + ".png"));
    ASSERT_TRUE(WriteRenderProbe(base + ".txt", frame));

    std::ifstream probe(base + ".txt");
    std::string line;
    bool car = false;
    int levelTexts = 0;
    while (std::getline(probe, line)) {
        std::istringstream in(line);
        std::string kind;
        int x0, y0, x1, y1;
        in >> kind >> x0 >> y0 >> x1 >> y1;
        if (kind == "image" && line.find("Sprites/Home/AreaCar") != std::string::npos)
            car |= x1 > 0 && x0 < 540 && y1 > 0 && y0 < 960;
        if (kind == "text" && line.find("\"Level 3\"") != std::string::npos) ++levelTexts;
    }
    EXPECT_TRUE(car) << "the car's picture is not on screen";
    EXPECT_EQ(levelTexts, 2) << "the level panel's and the carrier's";

    auto* carrier = engine::FindObjectOfType<MainMenuCarrier>();
    ASSERT_NE(carrier, nullptr);
    auto* plate = carrier->transform()->Find("Label/Plate");
    ASSERT_NE(plate, nullptr);
    ASSERT_NE(run.Camera(), nullptr);
    auto at = run.Camera()->WorldToScreenPoint(plate->position() + engine::Vector3{0.8f, 0, 0});
    engine::Color pixel;
    ASSERT_TRUE(window.ReadPixel(static_cast<int>(at.x), static_cast<int>(at.y), pixel));
    // The plate's own dark blue, not the sky of the area picture over it.
    EXPECT_LT(pixel.r, 0.25f);
    EXPECT_LT(pixel.b, 0.4f);
}
