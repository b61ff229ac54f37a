#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/object/game_object.h"
#include "engine/render/gl_backend.h"
#include "engine/render/window.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "support/private_data_dir.h"

namespace tidewind::engine {
namespace {

using Rgb = std::array<int, 3>;

void SolidPng(const std::filesystem::path& dir, const std::string& name, Rgb c) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ABGR8888);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c[0], c[1], c[2], 255));
    EXPECT_EQ(IMG_SavePNG(s, (dir / (name + ".png")).string().c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(s);
}

RectTransform* Box(Transform* parent, const char* name, float x, float y, float w, float h) {
    auto* rt = static_cast<RectTransform*>(GameObject::Create<RectTransform>(name)->transform());
    rt->SetParent(parent, false);
    rt->SetGeometry({{0, 0}, {0, 0}, {0, 0}, {x, y}, {w, h}});
    return rt;
}

Image* Picture(Transform* parent, const char* sprite, float x, float y, Color tint = Color::white()) {
    auto* image = Box(parent, sprite, x, y, 96, 96)->gameObject()->AddComponent<Image>();
    if (*sprite) {
        auto s = std::make_shared<Sprite>();
        s->name = sprite;
        image->sprite = s;
    }
    image->color = tint;
    return image;
}

struct Png {
    SDL_Surface* s = nullptr;
    explicit Png(const std::string& path) {
        if (SDL_Surface* loaded = IMG_Load(path.c_str())) {
            s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
            SDL_FreeSurface(loaded);
        }
    }
    ~Png() {
        if (s) SDL_FreeSurface(s);
    }
    // from the lower left
    Rgb At(int x, int y) const {
        auto* p = static_cast<const uint8_t*>(s->pixels) + (s->h - 1 - y) * s->pitch + x * 4;
        return {p[0], p[1], p[2]};
    }
    // How many pixels of the 96-pixel box at (x, y) are not exactly `c`, edges included.
    int Off(int x, int y, Rgb c) const {
        int off = 0;
        for (int j = y; j < y + 96; ++j)
            for (int i = x; i < x + 96; ++i) off += At(i, j) != c;
        return off;
    }
};

// Sprite pictures come from the decoding thread, never from the frame that first shows them: that
// frame leaves them out and goes on. A screenshot waits for them and shows them whole, each from its
// place in a shared page without its neighbours bleeding in at its edges, and images of different
// sprites, plain ones and texts of two sizes between them are drawn in one call.
TEST(WindowSmoke, SpritesDecodeOffTheFrameAndDrawFromOnePage) {
    if (!Window::DisplayAvailable()) GTEST_SKIP() << "no display";
    auto dir = test::ScratchDir("window_sprite");
    SolidPng(dir, "Red", {255, 0, 0});
    SolidPng(dir, "Blue", {0, 0, 255});
    SolidPng(dir, "Green", {0, 255, 0});
    FrameLoop::Main().Reset();
    SceneManager::Reset();
    Resources::SetRoot(dir);
    {
        RenderLoop loop;
        ASSERT_TRUE(loop.Create(540, 960, false));
        auto* canvas = GameObject::Create<RectTransform>("Canvas");
        auto* crt = static_cast<RectTransform*>(canvas->transform());
        crt->SetPivot({0, 0});
        crt->SetSizeDelta({540, 960});
        canvas->AddComponent<Canvas>();
        // decoded in this order, so they lie side by side in the page
        Picture(crt, "Red", 20, 20);
        auto* label = Box(crt, "Label", 20, 300, 400, 100)->gameObject()->AddComponent<StyledText>();
        label->text = "HHH";
        label->fontSize = 60;
        Picture(crt, "Blue", 140, 20);
        Picture(crt, "Green", 260, 20);
        // another size is another face's atlas: the run draws from both
        auto* small = Box(crt, "Small", 20, 420, 400, 60)->gameObject()->AddComponent<StyledText>();
        small->text = "hhh";
        small->fontSize = 24;
        Picture(crt, "", 380, 20, {1, 1, 0, 1});         // plain: a yellow quad
        Picture(crt, "Nowhere", 20, 140, {1, 0, 1, 1});  // no such file: a plain magenta quad
        Picture(crt, "Red", 140, 140);

        FrameLoop::Main().Step(1.0f / 60);
        loop.Draw();
        const GLRenderBackend& backend = *loop.window()->backend();
        EXPECT_EQ(backend.SpritesWaiting(), 4) << "the first frame asks for the pictures and goes on";
        Color c;
        ASSERT_TRUE(loop.window()->ReadPixel(60, 60, c));
        EXPECT_EQ(c.r, 0) << "a picture not decoded yet is left out";
        ASSERT_TRUE(loop.window()->ReadPixel(420, 60, c));
        EXPECT_EQ(c.r, 1) << "a plain quad needs no picture";
        ASSERT_TRUE(loop.window()->ReadPixel(60, 180, c));
        EXPECT_EQ(c.b, 1) << "a sprite without a file is a plain quad";

        std::string path = (dir / "shot.png").string();
        ASSERT_TRUE(loop.SaveScreenshot(path));
        Png shot(path);
        ASSERT_NE(shot.s, nullptr) << IMG_GetError();
        EXPECT_EQ(shot.Off(20, 20, {255, 0, 0}), 0);
        EXPECT_EQ(shot.Off(140, 20, {0, 0, 255}), 0);
        EXPECT_EQ(shot.Off(260, 20, {0, 255, 0}), 0);
        EXPECT_EQ(shot.Off(380, 20, {255, 255, 0}), 0);
        EXPECT_EQ(shot.Off(20, 140, {255, 0, 255}), 0);
        EXPECT_EQ(shot.Off(140, 140, {255, 0, 0}), 0);

        FrameLoop::Main().Step(1.0f / 60);
        loop.Draw();
        EXPECT_EQ(backend.SpritesWaiting(), 0);
        EXPECT_EQ(backend.LastUiDrawCounts().drawCalls, 1);
        EXPECT_EQ(backend.LastUiDrawCounts().bufferUploads, 1);
        EXPECT_EQ(backend.SpriteCounts().gameThreadDecodes, 0);
    }
    Resources::Reset();
    SceneManager::Reset();
    FrameLoop::Main().Reset();
}

}  // namespace
}  // namespace tidewind::engine
