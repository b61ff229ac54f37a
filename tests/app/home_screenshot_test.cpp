#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app_run.h"
#include "screenshot_support.h"

namespace {
using tidewind::test::Angle;
using tidewind::test::Hex;
}  // namespace

// Under a display (ctest runs it under xvfb-run): a player with saved progress lands on the home
// page, and its Play button, lives heart and gold coin are drawn where the page puts them.
TEST(HomeScreenshot, TheHomePageShowsPlayLivesAndGold) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    tidewind::test::Shot shot("home_shot");
    if (auto store = shot.Store()) store->SetInt("Level", 4);
    shot.Take("--frames 240");
    const auto& picture = shot.picture;
    ASSERT_NE(picture.surface, nullptr);
    struct Spot {
        const char* what;
        int x, y;
        unsigned colour;
    };
    // canvas 1080x1920 drawn at half size
    for (auto spot : {Spot{"Play button", 150, 180, 0x06D6A0}, Spot{"gold coin", 284, 905, 0xFFBE0B},
                      Spot{"lives heart", 92, 915, 0xFF4D6D}, Spot{"tab bar", 20, 40, 0x1B2A41}}) {
        auto c = picture.At(spot.x, spot.y);
        EXPECT_LT(Angle(c, Hex(spot.colour)), 0.12f) << spot.what << " at " << spot.x << "," << spot.y
                                                     << " reads " << c[0] << " " << c[1] << " " << c[2];
    }
}
