/*
 * Builds a small scene of a red cube, a blue-clearing camera and a canvas with a green image and a
 * text, draws it in a real window and judges the result from a saved PNG. The scene and frame loop
 * are process-wide state, so the test resets both before and after. In between, each frame steps
 * the loop, polls events and draws; the screenshot is taken last and read back pixel by pixel.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/object/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "engine/render/window.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace tidewind::engine {
namespace {

// Reads one pixel of a PNG, origin top-left as image files keep it.
SDL_Color PngPixel(const std::string& path, int x, int y) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    // ASSERT_NE needs a void function, so the failure is recorded here and the next line returns
    // zeroed colour instead of reading a null surface.
    EXPECT_NE(loaded, nullptr) << IMG_GetError();
    if (!loaded) return {};
    // Converting fixes the layout at four bytes a pixel, in R, G, B, A order on a little-endian
    // machine, whatever format the PNG loaded as. Rows are stepped by pitch because they may be
    // padded.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(loaded);
    auto* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
    SDL_Color c{p[0], p[1], p[2], p[3]};
    SDL_FreeSurface(s);
    return c;
}

// Runs under xvfb-run from ctest; skipped where no display exists.
TEST(WindowSmoke, DrawsAColouredCubeAndCanvasIntoTheScreenshot) {
    if (!Window::DisplayAvailable()) GTEST_SKIP() << "no display";
    FrameLoop::Main().Reset();
    SceneManager::Reset();
    {
        // The inner scope destroys the loop before the closing resets run.
        RenderLoop loop;
        ASSERT_TRUE(loop.Create(540, 960, false));
        EXPECT_EQ(Screen::width(), 540);
        EXPECT_EQ(Screen::height(), 960);

        auto* camGo = GameObject::Create("Camera");
        camGo->transform()->SetPosition({0, 0, -5});
        auto* cam = camGo->AddComponent<Camera>();
        cam->backgroundColor = {0, 0, 1, 1};
        auto* cube = GameObject::Create("Cube");
        cube->AddComponent<MeshFilter>()->sharedMesh = Mesh::BuiltIn("Cube");
        auto red = std::make_shared<Material>("Red", Shader::Find("Unlit/Color"));
        red->SetColor({1, 0, 0, 1});
        cube->AddComponent<MeshRenderer>()->SetSharedMaterial(red);

        // A green image in the lower-left corner of an overlay canvas.
        auto* canvas = GameObject::Create<RectTransform>("Canvas");
        auto* crt = static_cast<RectTransform*>(canvas->transform());
        crt->SetPivot({0, 0});
        crt->SetSizeDelta({540, 960});
        canvas->AddComponent<Canvas>();
        auto* icon = GameObject::Create<RectTransform>("Icon");
        auto* irt = static_cast<RectTransform*>(icon->transform());
        irt->SetParent(crt, false);
        // Anchors and pivot all at zero make the position an offset from the canvas's lower-left
        // corner, so the icon covers 0..60 both ways.
        irt->SetAnchorMin({0, 0});
        irt->SetAnchorMax({0, 0});
        irt->SetPivot({0, 0});
        irt->SetSizeDelta({60, 60});
        irt->SetAnchoredPosition({0, 0});
        icon->AddComponent<Image>()->color = {0, 1, 0, 1};
        auto* label = GameObject::Create<RectTransform>("Label");
        static_cast<RectTransform*>(label->transform())->SetParent(crt, false);
        // No check below samples the label; it only sends text through the same draws.
        label->AddComponent<Text>()->text = "Tidewind";

        for (int i = 0; i < 3; ++i) {
            FrameLoop::Main().Step(1.0f / 60);
            EXPECT_FALSE(loop.PollEvents());
            loop.Draw();
        }
        std::string path = (std::filesystem::path(TIDEWIND_TEST_BINARY_DIR) / "window_smoke.png").string();
        // A picture left by an earlier run must not stand in for this one.
        std::filesystem::remove(path);
        ASSERT_TRUE(loop.SaveScreenshot(path));

        SDL_Color centre = PngPixel(path, 270, 480);
        EXPECT_GT(centre.r, 200);
        EXPECT_LT(centre.g, 40);
        EXPECT_LT(centre.b, 40);
        SDL_Color top = PngPixel(path, 270, 20);
        EXPECT_LT(top.r, 40);
        EXPECT_GT(top.b, 200);
        // Files count y from the top: row 940 of 960 is 19 above the bottom row, inside the
        // 60-pixel icon.
        SDL_Color corner = PngPixel(path, 20, 940);
        EXPECT_GT(corner.g, 200);
        EXPECT_LT(corner.r, 40);
    }
    SceneManager::Reset();
    FrameLoop::Main().Reset();
}

}  // namespace
}  // namespace tidewind::engine
