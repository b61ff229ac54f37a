#include "engine/log/log_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tidewind::engine;

TEST(LogText, ExcerptsAreOneShortLine) {
    EXPECT_EQ(LogExcerpt("plain"), "plain");
    EXPECT_EQ(LogExcerpt("a\nb\rc\x01\x7f"
                         "d"),
              "a b c  d");
    std::string longText(200, 'x');
    EXPECT_EQ(LogExcerpt(longText), std::string(80, 'x') + "...");
}

// Outside text can neither forge a line, reach the terminal as a control, nor cut a character.
TEST(LogText, ExcerptsKeepWholeCharactersAndNoLineBreakOfAnyKind) {
    struct Case {
        std::string in, out;
    };
    std::string euros;
    for (int k = 0; k < 30; ++k) euros += "\u20ac";  // 3 bytes each: 80 is not a whole number of them
    std::vector<Case> cases = {
        {"a\u0085b", "a b"},                     // C1 next-line
        {"a\u2028b\u2029c", "a b c"},            // line and paragraph separators
        {"\x1b[31mred", " [31mred"},             // an escape sequence loses its escape
        {"x\u202Eevil", "x evil"},               // a direction override
        {"ok\xC0\x8A", "ok\uFFFD\uFFFD"},        // an overlong line break
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},  // a lone surrogate
        {euros, euros.substr(0, 78) + "..."},    // cut before a character, not inside it
        {"caf\u00e9", "caf\u00e9"},
    };
    for (const auto& c : cases) EXPECT_EQ(LogExcerpt(c.in), c.out) << c.in;
    EXPECT_EQ(LogExcerpt(std::string(100 * 1024, 'x')).size(), 83u);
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
