#include "engine/app/command_line.h"

#include <gtest/gtest.h>

using tidewind::engine::CommandLine;

TEST(CommandLineTest, ParsesOptionsAndReportsBadOnes) {
    const char* good[] = {"tidewind", "--headless", "--frames", "60", "--seed", "7", "--data-dir", "/tmp/x",
                          "--size", "540x960"};
    auto cl = CommandLine::Parse(10, good);
    EXPECT_TRUE(cl.headless);
    EXPECT_EQ(cl.frames, 60);
    EXPECT_EQ(cl.seed, 7u);
    EXPECT_EQ(cl.dataDir, "/tmp/x");
    EXPECT_EQ(cl.size, (std::pair<int, int>{540, 960}));
    EXPECT_TRUE(cl.errors.empty());

    const char* bad[] = {"tidewind", "--frames", "ten", "--size", "0x5", "--what", "--seed"};
    auto b = CommandLine::Parse(7, bad);
    EXPECT_FALSE(b.frames);
    EXPECT_EQ(b.errors.size(), 4u);
}
