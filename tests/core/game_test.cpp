/*
 * Checks how build info text splits into version and number, and that a failed lookup is not
 * cached.
 */
#include "core/game/game.h"

#include <gtest/gtest.h>

#include "engine/resources/resources.h"
#include "support/private_data_dir.h"

using tidewind::Game;

TEST(GameTest, BuildInfoSplitsIntoVersionAndNumber) {
    struct Case {
        const char* info;
        const char* version;
        const char* number;
    };
    // Text without a bracketed part is all version, so "2.0" gives an empty number.
    for (auto c : {Case{"1.4.2 (317)", "1.4.2", "317"}, Case{"", "", ""}, Case{"-", "-", ""},
                   Case{"2.0", "2.0", ""}}) {
        EXPECT_EQ(Game::VersionOf(c.info), c.version) << c.info;
        EXPECT_EQ(Game::NumberOf(c.info), c.number) << c.info;
    }
}

TEST(GameTest, MissingBuildInfoReadsDashAndIsLookedUpAgain) {
    Game::ResetCache();
    tidewind::engine::Resources::SetRoot(tidewind::test::ScratchDir("no_build_info"));
    EXPECT_EQ(Game::GetBuildInfo(), "-");
    EXPECT_EQ(Game::GetBuildNumber(), "");
    tidewind::engine::Resources::Reset();
    EXPECT_EQ(Game::GetBuildInfo(), "0.1.0 (1)");  // found on the next call
    EXPECT_EQ(Game::GetBuildNumber(), "1");
    // The cache outlives the test, so it is cleared to keep this value from later ones.
    Game::ResetCache();
}
