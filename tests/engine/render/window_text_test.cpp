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

namespace tidewind::engine {
namespace {

// An overlay canvas over the whole 540 x 960 window, origin at the lower left.
RectTransform* ScreenCanvas() {
    auto* canvas = GameObject::Create<RectTransform>("Canvas");
    auto* crt = static_cast<RectTransform*>(canvas->transform());
    crt->SetPivot({0, 0});
    crt->SetSizeDelta({540, 960});
    canvas->AddComponent<Canvas>();
    return crt;
}

// A rectangle anchored at the canvas's lower-left corner.
RectTransform* CornerRect(RectTransform* canvas, const char* name, Vector2 size) {
    auto* rt = static_cast<RectTransform*>(GameObject::Create<RectTransform>(name)->transform());
    rt->SetParent(canvas, false);
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 0});
    rt->SetPivot({0, 0});
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition({0, 0});
    return rt;
}

// Glyphs, not a box: a white label on black leaves ink inside its rectangle (and the
// rectangle's middle rows have both ink and gaps), and nothing beside it.
TEST(WindowSmoke, TextGlyphsAreDrawnInsideTheirRectangle) {
    if (!Window::DisplayAvailable()) GTEST_SKIP() << "no display";
    FrameLoop::Main().Reset();
    SceneManager::Reset();
    {
        RenderLoop loop;
        ASSERT_TRUE(loop.Create(540, 960, false));
        auto* lrt = CornerRect(ScreenCanvas(), "Label", {400, 120});
        lrt->SetAnchoredPosition({70, 400});  // x 70..470, y 400..520 from the bottom
        auto* label = lrt->gameObject();
        auto* text = label->AddComponent<StyledText>();
        text->text = "Loading 42%";
        text->fontSize = 48;
        text->horizontalAlignment = TextAlignment::Center;
        for (int i = 0; i < 2; ++i) {
            FrameLoop::Main().Step(1.0f / 60);
            loop.PollEvents();
            loop.Draw();
        }
        ASSERT_GT(text->textInfo().vertices.size(), 0u);
        std::string path = (std::filesystem::path(TIDEWIND_TEST_BINARY_DIR) / "window_text.png").string();
        std::filesystem::remove(path);
        ASSERT_TRUE(loop.SaveScreenshot(path));
        SDL_Surface* loaded = IMG_Load(path.c_str());
        ASSERT_NE(loaded, nullptr);
        SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
        SDL_FreeSurface(loaded);
        auto bright = [&](int x, int yFromBottom) {
            int y = s->h - 1 - yFromBottom;
            auto* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
            return p[0] > 128 && p[1] > 128 && p[2] > 128;
        };
        int inside = 0, outside = 0, midRow = 0;
        for (int y = 380; y < 540; ++y)
            for (int x = 40; x < 500; ++x) {
                bool in = x >= 70 && x < 470 && y >= 400 && y < 520;
                (in ? inside : outside) += bright(x, y);
            }
        for (int x = 70; x < 470; ++x) midRow += bright(x, 460);
        SDL_FreeSurface(s);
        EXPECT_GT(inside, 400);
        EXPECT_EQ(outside, 0);
        // Letters with gaps between them, not a filled bar.
        EXPECT_GT(midRow, 10);
        EXPECT_LT(midRow, 300);
    }
    SceneManager::Reset();
    FrameLoop::Main().Reset();
}

}  // namespace
}  // namespace tidewind::engine
