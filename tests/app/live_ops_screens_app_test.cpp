/*
 * Seeds a preference database for each live-op case, runs the app on it with a generated input
 * script, and checks single pixels of the screenshot that run leaves behind. A table of cases
 * drives one loop: each case gives the event name, the script, the frame count, the extra
 * preferences and the colour probes. Data reaches the app only through files in the case's own
 * directory, so the database and the script must be complete before the run, and the image is read
 * after it.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app_run.h"
#include "engine/prefs/sqlite_preference_store.h"

namespace {

using tidewind::test::Fresh;
using tidewind::test::RunLines;
using Colour = std::array<float, 3>;

// Under a display (ctest runs it under xvfb-run): a live-op's screen opened from home is drawn
// in the window, its own colours where its template puts them.
TEST(LiveOpsScreensApp, TheLavaQuestTheLaddersAndAnOpenedGiftAreDrawn) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    struct Probe {
        // Pixels from the top left of the screenshot; both must fall inside the image, since they
        // are turned straight into a byte offset.
        int x, y;
        std::function<bool(Colour)> ok;
        const char* what;
    };
    auto orange = [](Colour c) { return c[0] > 0.8f && c[1] < 0.5f && c[2] < 0.3f; };
    auto green = [](Colour c) { return c[1] > 0.55f && c[0] < 0.4f; };
    auto navy = [](Colour c) { return c[2] > 0.2f && c[0] < 0.3f && c[1] < 0.35f; };
    struct Case {
        const char* event;
        std::vector<Probe> probes;
        std::string script = "400 do open {}\n";  // after the opening: more lines of the case
        // Has to stay above the number on the script's last line, so cases with later taps raise
        // it: 590 for a last tap at 540.
        int frames = 460;
        std::vector<std::pair<const char*, int>> ints = {};
        std::vector<std::pair<const char*, std::string>> texts = {};
    };
    auto red = [](Colour c) { return c[0] > 0.8f && c[1] < 0.5f; };
    // Holds for any colour that isn't red, even a blank screen, so it proves something only beside
    // the red probe of the same case.
    auto notRed = [&](Colour c) { return !red(c); };
    // a pack with a gift taken, and a mission claimed that reaches the first gift: each box is
    // drawn open, in the red of its point
    const std::string missions =
        R"({"WinCount":0,"WinHardCount":0,"WinSuperHardCount":0,"UseCapacityCount":0,)"
        R"("UseShuffleCount":0,"UseUndoCount":0,"SpendGolds":0,"EarnGolds":0,)"
        R"("ReviveCount":0,"WinStreak":0,"MaxWinStreak":0,"RevealCount":0,)"
        R"("LoginCount":1,"MultiplierCount":0})";
    for (const auto& c :
         {Case{"LavaQuest",
               {{270, 470, orange, "the lava of the join picture"},
                {200, 680, green, "the join button"},
                {480, 212, red, "its close button"}}},
          Case{"GarageSale",
               {{450, 280, green, "the free pack's button"}, {100, 860, navy, "the panel under the ladder"}}},
          Case{"LondonTrip",
               {{230, 520, red, "the open gift box"}, {330, 455, notRed, "no closed lid"}},
               "400 do open {}\n440 tap button Buy\n540 tap button Claim\n",
               590,
               {{"LondonTripProgress", 2}}},
          Case{"WeeklyMissions",
               {{235, 470, red, "the open gift box"}, {318, 410, notRed, "no closed lid"}},
               "400 do open {}\n440 tap button Claim\n540 tap button Open\n",
               600,
               {{"WeeklyMissionsBlockCount", 45}},
               {{"WeeklyMissionsProgress", missions}}}}) {
        auto dir = Fresh(std::string("liveops_shot_") + c.event);
        {
            // The enclosing block destroys the store before the app is started on the same
            // database.
            auto store = tidewind::engine::SqlitePreferenceStore::Open(dir + "/data/prefs.db");
            ASSERT_TRUE(store);
            store->SetInt("Level", 20);
            for (const auto& [key, value] : c.ints) store->SetInt(key, value);
            for (const auto& [key, value] : c.texts) store->SetString(key, value);
        }
        auto script = dir + "/open.txt";
        std::string lines = c.script;
        // Puts the event name in place of each {}, so "400 do open {}" becomes "400 do open
        // GarageSale". The loop ends because no event name contains {} itself.
        for (auto at = lines.find("{}"); at != std::string::npos; at = lines.find("{}"))
            lines.replace(at, 2, c.event);
        // The temporary stream closes at the end of this statement, which flushes the script to
        // disk before the run.
        std::ofstream(script) << lines;
        auto png = dir + "/shot.png";
        int status = 0;
        RunLines("--frames " + std::to_string(c.frames) + " --screenshot " + png + " --data-dir " + dir +
                     "/data --input-script " + script,
                 status);
        // A failed assertion here ends the whole test, so later cases don't run; a failed probe
        // below is reported and the loop goes on.
        ASSERT_EQ(status, 0) << c.event;
        SDL_Surface* loaded = IMG_Load(png.c_str());
        ASSERT_NE(loaded, nullptr) << IMG_GetError();
        // On a little-endian machine this format lays the bytes out as red, green, blue, alpha,
        // the order in which the probes read them.
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
        SDL_FreeSurface(loaded);
        ASSERT_NE(rgba, nullptr);
        for (const auto& p : c.probes) {
            // Rows are pitch bytes apart, which may exceed width times 4; within a row, x = 270
            // starts at byte 1080.
            auto* px = static_cast<const uint8_t*>(rgba->pixels) + p.y * rgba->pitch + p.x * 4;
            Colour colour{px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f};
            EXPECT_TRUE(p.ok(colour)) << c.event << ": " << p.what << " at " << p.x << "," << p.y << " reads "
                                      << colour[0] << " " << colour[1] << " " << colour[2];
        }
        SDL_FreeSurface(rgba);
    }
}

}  // namespace
