#include "engine/render/sprite_decoder.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/render/shelf_packer.h"
#include "support/private_data_dir.h"

namespace tidewind::engine {
namespace {

using Rgba = std::array<uint8_t, 4>;

// A PNG whose pixel (x, y), y from the top as files keep it, has colour `at(x, y)`.
template <class At>
std::string WritePng(const std::filesystem::path& dir, const std::string& name, int w, int h, At at) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgba c = at(x, y);
            std::memcpy(static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4, c.data(), 4);
        }
    std::string path = (dir / (name + ".png")).string();
    EXPECT_EQ(IMG_SavePNG(s, path.c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(s);
    return path;
}

Rgba PixelOf(const SpriteDecoder::Picture& p, int x, int y) {
    const uint8_t* at = &p.rgba[(static_cast<size_t>(y) * p.stride() + x) * 4];
    return {at[0], at[1], at[2], at[3]};
}

// Rectangles placed in a page never overlap and stay inside it; one that no longer fits, or never
// could, is refused.
TEST(ShelfPacker, PlacesWithoutOverlapUntilThePageIsFull) {
    ShelfPacker packer(256);
    std::mt19937 random(7);
    struct Box {
        int x, y, w, h;
    };
    std::vector<Box> placed;
    int refused = 0;
    for (int i = 0; i < 400; ++i) {
        int w = 4 + static_cast<int>(random() % 60), h = 4 + static_cast<int>(random() % 60);
        Box b{0, 0, w, h};
        if (!packer.Place(w, h, b.x, b.y)) {
            ++refused;
            continue;
        }
        ASSERT_GE(b.x, 0);
        ASSERT_GE(b.y, 0);
        ASSERT_LE(b.x + w, 256);
        ASSERT_LE(b.y + h, 256);
        for (const Box& o : placed)
            ASSERT_FALSE(b.x < o.x + o.w && o.x < b.x + b.w && b.y < o.y + o.h && o.y < b.y + b.h)
                << "box " << i << " overlaps";
        placed.push_back(b);
    }
    EXPECT_GT(placed.size(), 20u);
    EXPECT_GT(refused, 0);
    int x = 0, y = 0;
    EXPECT_FALSE(ShelfPacker(64).Place(65, 8, x, y));
    EXPECT_FALSE(ShelfPacker(64).Place(0, 8, x, y));
    // the first place is the corner: every page keeps its white block there
    EXPECT_TRUE(ShelfPacker(64).Place(4, 4, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

// A picture comes back bottom row first, inside a border that repeats its edge pixels; a file
// that is no picture comes back failed with the reason; the thread finishes everything asked for.
TEST(SpriteDecoder, DecodesOnItsThreadIntoBorderedRowsInGlOrder) {
    auto dir = test::ScratchDir("sprite_decoder");
    // 3 x 2: a red, green, blue top row over a white, black, grey bottom row
    const Rgba top[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 128}};
    const Rgba bottom[3] = {{255, 255, 255, 255}, {0, 0, 0, 255}, {90, 90, 90, 10}};
    std::string png = WritePng(dir, "Strip", 3, 2, [&](int x, int y) { return y == 0 ? top[x] : bottom[x]; });
    std::string broken = (dir / "Broken.png").string();
    std::ofstream(broken) << "not a picture";

    SpriteDecoder decoder;
    decoder.Request("Strip", png, false);
    decoder.Request("Broken", broken, true);
    decoder.Request("Gone", (dir / "Gone.png").string(), false);
    EXPECT_GT(decoder.Outstanding(), 0);
    decoder.WaitIdle();
    std::vector<SpriteDecoder::Picture> done;
    decoder.TakeFinished(done);
    ASSERT_EQ(done.size(), 3u);
    EXPECT_EQ(decoder.Outstanding(), 0);

    for (const auto& p : done) {
        SCOPED_TRACE(p.name);
        if (p.name != "Strip") {
            EXPECT_TRUE(p.failed);
            EXPECT_FALSE(p.error.empty());
            continue;
        }
        ASSERT_FALSE(p.failed) << p.error;
        ASSERT_EQ(p.width, 3);
        ASSERT_EQ(p.height, 2);
        ASSERT_EQ(p.stride(), 3 + 2 * SpriteDecoder::kBorder);
        ASSERT_EQ(p.rgba.size(), static_cast<size_t>(p.stride()) * (2 + 2 * SpriteDecoder::kBorder) * 4);
        const int b = SpriteDecoder::kBorder;
        // every bordered pixel is the picture's pixel nearest to it; GL's row 0 is the file's last
        for (int y = 0; y < 2 + 2 * b; ++y)
            for (int x = 0; x < p.stride(); ++x) {
                int px = std::clamp(x - b, 0, 2), py = std::clamp(y - b, 0, 1);
                Rgba want = py == 0 ? bottom[px] : top[px];
                EXPECT_EQ(PixelOf(p, x, y), want) << "at " << x << "," << y;
            }
    }
    // nothing left to take
    decoder.TakeFinished(done);
    EXPECT_TRUE(done.empty());
}

}  // namespace
}  // namespace tidewind::engine
