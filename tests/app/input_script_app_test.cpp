/*
 * Plays one input script twice through the headless game and requires the two logs to be equal
 * line by line, measured durations aside.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_run.h"

using namespace tidewind::test;

TEST(InputScriptApp, AHeadlessRunWithAScriptIsAPureFunctionOfItsOptions) {
    auto script = ScratchDir("input_script") / "taps.script";
    {
        FILE* f = fopen(script.c_str(), "w");
        fputs(
            "# taps across the board while the level plays\n"
            "200 tap 0.5 0.5 norm\n"
            "210 tap 394 554\n"  // a carrier of the first level while the board stands unframed
            "230 tap 0.3 0.45 norm\n"
            "260 tap 0.7 0.45 norm\n"
            "5s down 270 400\n"
            "5.1s move 330 400\n"
            "5.2s up 330 400\n"
            "300 wobble 1 2\n",
            f);
        fclose(f);
    }
    std::vector<std::vector<std::string>> runs;
    for (int i = 0; i < 2; ++i) {
        int status = -1;
        // A fresh directory for each run, so the second does not start from progress the first
        // saved.
        auto dir = Fresh("input_script_run");
        runs.push_back(RunLines(
            "--headless --seed 7 --frames 420 --data-dir " + dir + " --input-script " + script.string(),
            status));
        ASSERT_EQ(status, 0);
    }
    // The wobble command stands on the script's ninth line, counting the leading comment; it is
    // reported once and the run still exits with 0.
    EXPECT_EQ(CountContaining(runs[0], "[InputScript] " + script.string() + ":9: "), 1u);
    EXPECT_GT(CountContaining(runs[0], "[GameMachine] Enter GamePlayingState"), 0u);
    // Sizes are compared first because the loop indexes both logs with the same i.
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t i = 0; i < runs[0].size(); ++i) EXPECT_EQ(runs[0][i], runs[1][i]) << "line " << i + 1;
}
