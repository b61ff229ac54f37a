#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "app_run.h"
#include "screenshot_support.h"

namespace {
using tidewind::test::Angle;
using tidewind::test::Hex;

struct Spot {
    const char* what;
    int x, y;  // from the lower left, canvas 1080x1920 drawn at half size
    unsigned colour;
};

// A player with saved progress (level 5) starts at the home page; the run plays the script, if
// any, and its screenshot is checked at the spots.
void ExpectAtHome(const char* name, const std::string& script, int frames, std::initializer_list<Spot> spots) {
    tidewind::test::Shot shot(name);
    if (auto store = shot.Store()) store->SetInt("Level", 4);
    auto options = "--frames " + std::to_string(frames);
    if (!script.empty()) options += " --input-script " + shot.Write(script);
    shot.Take(options);
    const auto& picture = shot.picture;
    ASSERT_NE(picture.surface, nullptr);
    for (auto spot : spots) {
        auto c = picture.At(spot.x, spot.y);
        EXPECT_LT(Angle(c, Hex(spot.colour)), 0.12f) << spot.what << " at " << spot.x << "," << spot.y
                                                     << " reads " << c[0] << " " << c[1] << " " << c[2];
    }
}
}  // namespace

// Under a display (ctest runs it under xvfb-run): Play, the lives heart and the gold coin are drawn
// where the page puts them.
TEST(HomeScreenshot, TheHomePageShowsPlayLivesAndGold) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    ExpectAtHome("home_shot", "", 240,
                 {Spot{"Play button", 150, 180, 0x06D6A0}, Spot{"gold coin", 284, 905, 0xFFBE0B},
                  Spot{"lives heart", 120, 915, 0xFF4D6D}, Spot{"tab bar", 20, 40, 0x1B2A41}});
}

// The shop as a page keeps the tab bar over it (its home tab can be tapped); opened as a popup at
// home it shows in the middle of the screen with its close button.
TEST(HomeScreenshot, TheShopIsAPageUnderTheTabBarAndAPopupOverTheHome) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    ExpectAtHome("shop_page_shot", "250 tap 0.09 0.057 norm\n", 330, {Spot{"home tab's house", 288, 40, 0xFF6B6B}});
    ExpectAtHome("shop_popup_shot", "250 do open shop\n", 330,
                 {Spot{"shop close button", 40, 910, 0xFF6B6B}, Spot{"free gold Watch button", 420, 800, 0x3BB273}});
}
