#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app_run.h"
#include "engine/prefs/sqlite_preference_store.h"
#include "screenshot_support.h"

namespace {
namespace fs = std::filesystem;
using tidewind::test::Angle;
using tidewind::test::Picture;

std::array<float, 3> Hex(unsigned rgb) {
    return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f};
}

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
        // per process: ctest may run this test and its own run under a virtual display at once
        auto dir = fs::path(testing::TempDir()) /
                   (std::string("liveops_shot_") + c.event + "_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        {
            auto store = tidewind::engine::SqlitePreferenceStore::Open((dir / "data" / "prefs.db").string());
            ASSERT_TRUE(store);
            store->SetInt("Level", 20);
            if (c.dailyOn) store->SetString("InstallTimestamp", "2020-01-01T00:00:00.0000000+00:00");
        }
        std::string options =
            "--frames 420 --data-dir " + (dir / "data").string() + " --deep-link tidewind://event/" + c.event;
        if (c.dailyOn) {
            std::ofstream(dir / "remote.json") << R"({"items": {"DailyRewardsConfig": {"Active": true}}})";
            options += " --remote-config " + (dir / "remote.json").string();
        }
        auto png = (dir / "shot.png").string();
        Picture picture;
        tidewind::test::Shoot(options + " --screenshot " + png, png, picture);
        ASSERT_NE(picture.surface, nullptr) << c.event;
        for (const auto& spot : c.spots) {
            auto colour = picture.At(spot.x, 959 - spot.yFromTop);
            EXPECT_LT(Angle(colour, Hex(spot.colour)), 0.12f)
                << c.event << ": " << spot.what << " reads " << colour[0] << " " << colour[1] << " "
                << colour[2];
        }
        fs::remove_all(dir);
    }
}
