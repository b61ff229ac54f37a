#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app_run.h"
#include "screenshot_support.h"

namespace {
using tidewind::test::Angle;
using tidewind::test::Hex;

struct Spot {
    const char* what;
    int x, yFromTop;
    unsigned colour;
};

struct Case {
    const char* event;
    bool dailyOn;  // the remote switch of the daily boxes, and an install two days back
    std::vector<Spot> spots;
};

}  // namespace

// Under a display (ctest runs it under xvfb-run): a link opens each event's screen over the
// home page, drawn with its art, its texts and the store's price on its button.
TEST(LiveOpsScreenshot, ALinkOpensTheEventsScreenOverTheHome) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const Case cases[] = {
        {"CoinRush", false, {{"buy button", 200, 724, 0x3BB373}, {"first step's coin", 336, 368, 0xF4B41A}}},
        {"DailyRewards", true, {{"first box", 100, 525, 0xB5651D}, {"its lid", 100, 462, 0xD98E3A}}},
        {"StarterBundleOffer", false, {{"gift", 230, 440, 0xE76F51}, {"buy button", 200, 690, 0x3BB373}}},
    };
    for (const auto& c : cases) {
        tidewind::test::Shot shot(std::string("liveops_shot_") + c.event);
        if (auto store = shot.Store()) {
            store->SetInt("Level", 20);
            if (c.dailyOn) store->SetString("InstallTimestamp", "2020-01-01T00:00:00.0000000+00:00");
        }
        std::string options = std::string("--frames 420 --deep-link tidewind://event/") + c.event;
        if (c.dailyOn)
            options += " --remote-config " +
                       shot.Write(R"({"items": {"DailyRewardsConfig": {"Active": true}}})", "remote.json");
        shot.Take(options);
        const auto& picture = shot.picture;
        ASSERT_NE(picture.surface, nullptr) << c.event;
        for (const auto& spot : c.spots) {
            auto colour = picture.At(spot.x, 959 - spot.yFromTop);
            EXPECT_LT(Angle(colour, Hex(spot.colour)), 0.12f)
                << c.event << ": " << spot.what << " reads " << colour[0] << " " << colour[1] << " "
                << colour[2];
        }
    }
}
