#include "engine/log/log_text.h"

#include <gtest/gtest.h>

using namespace tidewind::engine;

TEST(LogText, ExcerptsAreOneShortLine) {
    EXPECT_EQ(LogExcerpt("plain"), "plain");
    EXPECT_EQ(LogExcerpt("a\nb\rc\x01\x7f"
                         "d"),
              "a b c  d");
    std::string longText(200, 'x');
    EXPECT_EQ(LogExcerpt(longText), std::string(80, 'x') + "...");
}

TEST(LogText, OnceKeysAreFirstOnlyOncePerRun) {
    LogOnce::Reset();
    EXPECT_TRUE(LogOnce::First("a"));
    EXPECT_FALSE(LogOnce::First("a"));
    EXPECT_TRUE(LogOnce::First("b"));
    LogOnce::Reset();
    EXPECT_TRUE(LogOnce::First("a"));
    LogOnce::Reset();
}
