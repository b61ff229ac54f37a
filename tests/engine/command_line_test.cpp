/*
 * Feeds argument lists to the command line parser and checks the parsed fields and the collected
 * errors. Problems do not throw: each adds a text to the error list, and parsing goes on to the
 * next argument.
 */
#include "engine/app/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using tidewind::engine::CommandLine;

TEST(CommandLineTest, ParsesOptionsAndReportsBadOnes) {
    const char* good[] = {"tidewind",   "--headless", "--frames", "60",      "--seed",     "7",
                          "--data-dir", "/tmp/x",     "--size",   "540x960", "--language", "German"};
    // The count includes the program name: 1 name, 1 flag and 5 options with a value make 12.
    auto cl = CommandLine::Parse(12, good);
    EXPECT_TRUE(cl.headless);
    EXPECT_EQ(cl.frames, 60);
    EXPECT_EQ(cl.seed, 7u);
    EXPECT_EQ(cl.dataDir, "/tmp/x");
    EXPECT_EQ(cl.size, (std::pair<int, int>{540, 960}));
    EXPECT_EQ(cl.language, "German");
    EXPECT_TRUE(cl.errors.empty());
    EXPECT_NE(std::string(CommandLine::Usage()).find("--language NAME"), std::string::npos);

    // Four mistakes give four errors: a frame count that is no number, a size with a zero side, an
    // unknown option, and a seed without its value.
    const char* bad[] = {"tidewind", "--frames", "ten", "--size", "0x5", "--what", "--seed"};
    auto b = CommandLine::Parse(7, bad);
    // A rejected value leaves the field unset rather than at some number.
    EXPECT_FALSE(b.frames);
    EXPECT_EQ(b.errors.size(), 4u);
    // the name is checked when the game starts: an unknown one is English with a line, not a refusal
    const char* noName[] = {"tidewind", "--language"};
    EXPECT_EQ(CommandLine::Parse(2, noName).errors.size(), 1u);
    const char* tapped[] = {"tidewind", "--notification", "3"};
    EXPECT_EQ(CommandLine::Parse(3, tapped).notification, 3);
    // A negative number and a word are each refused, and the repeated option is checked both
    // times.
    const char* badTap[] = {"tidewind", "--notification", "-1", "--notification", "x"};
    EXPECT_EQ(CommandLine::Parse(5, badTap).errors.size(), 2u);
}

TEST(CommandLineTest, OptionsThatCannotBeRunAsWrittenAreErrors) {
    auto dir = std::filesystem::path(testing::TempDir());
    struct Case {
        std::vector<std::string> args;
        const char* error;  // none: the line is fine
    };
    const Case cases[] = {
        {{"--render-probe", "p.json"}, "--render-probe needs --screenshot"},
        {{"--headless", "--screenshot", "s.png", "--render-probe", "p.json"},
         "--render-probe needs a window"},
        {{"--screenshot", "s.png", "--render-probe", "p.json"}, nullptr},
        {{"--data-dir", ""}, "--data-dir needs a folder, not an empty text"},
        {{"--input-script", dir.string()}, "is a folder, not a script file"},
        {{"--input-script", (dir / "missing.txt").string()}, nullptr},  // reported when it is read
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv{"tidewind"};
        // Taken by reference, because the stored pointers must point into the case's own strings
        // and not into a copy that ends with each pass.
        for (auto& a : c.args) argv.push_back(a.c_str());
        auto cl = CommandLine::Parse(static_cast<int>(argv.size()), argv.data());
        if (!c.error) {
            EXPECT_TRUE(cl.errors.empty()) << c.args[0];
            continue;
        }
        // Stops here unless there is exactly one error, since the next line reads the first entry.
        ASSERT_EQ(cl.errors.size(), 1u) << c.args[0];
        EXPECT_NE(cl.errors[0].find(c.error), std::string::npos) << cl.errors[0];
    }
}
