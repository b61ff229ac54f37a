/*
 * Checks how Log::ConsoleText treats bold and italic tags: the second argument chooses between
 * terminal escape codes and plain removal, and other text passes through unchanged.
 */
#include "engine/log/log.h"

#include <gtest/gtest.h>

using tidewind::engine::Log;

TEST(LogTest, ConsoleShowsRichTextTagsAsStylesOnATerminalAndDropsThemElsewhere) {
    struct Case {
        const char* text;
        const char* plain;
        const char* styled;
    };
    // Codes 1 and 22 switch bold on and off, 3 and 23 italic. The final "<b" lacks its closing
    // bracket, so it stays as text.
    const Case cases[] = {
        {"<b>Installer Report</b>: 3 ms", "Installer Report: 3 ms", "\033[1mInstaller Report\033[22m: 3 ms"},
        {"  • <i>SdkInstaller</i> 1 ms", "  • SdkInstaller 1 ms", "  • \033[3mSdkInstaller\033[23m 1 ms"},
        // other angle brackets are the text's own
        {"a < b, <color=red>x</color>, <b", "a < b, <color=red>x</color>, <b",
         "a < b, <color=red>x</color>, <b"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Log::ConsoleText(c.text, false), c.plain);
        EXPECT_EQ(Log::ConsoleText(c.text, true), c.styled);
    }
}
