#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/object/game_object.h"
#include "engine/render/window.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "support/private_data_dir.h"

namespace tidewind::engine {
namespace {

// A rectangle by its lower-left corner and size, pixels from the parent's lower left.
RectTransform* Box(Transform* parent, const char* name, float x, float y, float w, float h) {
    auto* rt = static_cast<RectTransform*>(GameObject::Create<RectTransform>(name)->transform());
    rt->SetParent(parent, false);
    rt->SetGeometry({{0, 0}, {0, 0}, {0, 0}, {x, y}, {w, h}});
    return rt;
}

// A scroll's rows drawn in the window stay inside the viewport's mask: a white row sticking out
// over the header leaves the header black, and a label half out of view is cut at the edge.
TEST(WindowSmoke, MaskedRowsDrawOnlyInsideTheirViewport) {
    if (!Window::DisplayAvailable()) GTEST_SKIP() << "no display";
    FrameLoop::Main().Reset();
    SceneManager::Reset();
    {
        RenderLoop loop;
        ASSERT_TRUE(loop.Create(540, 960, false));
        auto* canvas = GameObject::Create<RectTransform>("Canvas");
        auto* crt = static_cast<RectTransform*>(canvas->transform());
        crt->SetPivot({0, 0});
        crt->SetSizeDelta({540, 960});
        canvas->AddComponent<Canvas>();
        auto* viewport = Box(crt, "Viewport", 100, 200, 300, 400);  // x 100..400, y 200..600
        viewport->gameObject()->AddComponent<RectMask2D>();
        // A row from y 500 to 800: only 500..600 shows.
        Box(viewport, "Row", -50, 300, 400, 300)->gameObject()->AddComponent<Image>();
        auto* label = Box(viewport, "Label", 0, -60, 300, 120)->gameObject()->AddComponent<StyledText>();
        label->text = "HHHHHH";
        label->fontSize = 100;
        label->horizontalAlignment = TextAlignment::Center;
        for (int i = 0; i < 2; ++i) {
            FrameLoop::Main().Step(1.0f / 60);
            loop.PollEvents();
            loop.Draw();
        }
        std::string path = (std::filesystem::path(test::PrivateDataDir()) / "window_clip.png").string();
        ASSERT_TRUE(loop.SaveScreenshot(path));
        SDL_Surface* loaded = IMG_Load(path.c_str());
        ASSERT_NE(loaded, nullptr);
        SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
        SDL_FreeSurface(loaded);
        std::filesystem::remove(path);
        auto bright = [&](int x, int yFromBottom) {
            int y = s->h - 1 - yFromBottom;
            auto* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
            return p[0] > 128 && p[1] > 128 && p[2] > 128;
        };
        struct Area {
            int x0, y0, x1, y1;
            bool lit;  // every pixel lit, or none
            const char* what;
        };
        for (Area a : {Area{105, 505, 395, 595, true, "row inside the viewport"},
                       Area{60, 505, 95, 595, false, "row left of the viewport"},
                       Area{100, 605, 400, 800, false, "row above the viewport"},
                       Area{100, 140, 400, 198, false, "label below the viewport"}}) {
            int lit = 0, all = 0;
            for (int y = a.y0; y < a.y1; ++y)
                for (int x = a.x0; x < a.x1; ++x) lit += bright(x, y), ++all;
            EXPECT_EQ(lit, a.lit ? all : 0) << a.what;
        }
        // The label's upper half shows.
        int ink = 0;
        for (int y = 202; y < 260; ++y)
            for (int x = 100; x < 400; ++x) ink += bright(x, y);
        EXPECT_GT(ink, 200);
        SDL_FreeSurface(s);
    }
    SceneManager::Reset();
    FrameLoop::Main().Reset();
}

}  // namespace
}  // namespace tidewind::engine
