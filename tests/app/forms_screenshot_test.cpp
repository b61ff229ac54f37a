#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "screenshot_support.h"

namespace {
namespace fs = std::filesystem;
using tidewind::test::Angle;

struct Box {
    int x0, y0, x1, y1;
};

// The box the render probe gives a drawn text, found by its whole text.
std::optional<Box> TextBox(const fs::path& probe, const std::string& text) {
    std::ifstream in(probe);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        Box b{};
        words >> kind >> b.x0 >> b.y0 >> b.x1 >> b.y1;
        if (kind == "text" && line.ends_with("\"" + text + "\"")) return b;
    }
    return std::nullopt;
}
}  // namespace

// Under a display (ctest runs it under xvfb-run): what a script types into the support form is
// drawn in its fields, and the caret stands after the text of the field being edited.
TEST(FormsScreenshot, TypedTextIsDrawnInTheFieldsWithTheCaretAfterIt) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    tidewind::test::Shot shot("forms_shot");
    if (auto store = shot.Store()) store->SetInt("Level", 4);
    shot.Take("--frames 216 --input-script " + shot.Write("200 do open support\n"
                                                          "204 tap field Email\n"
                                                          "204 type \"kim@example.org\"\n"
                                                          "206 key Tab\n"
                                                          "206 type \"Belt stops\"\n"));
    const auto& picture = shot.picture;
    const fs::path probe = shot.probe;
    ASSERT_NE(picture.surface, nullptr);

    // canvas 1080x1920 drawn at half size: the e-mail field spans x 80..460 and y 630..680, the
    // message field x 80..460 and y 360..580
    auto email = TextBox(probe, "kim@example.org");
    ASSERT_TRUE(email) << "the typed address is drawn";
    EXPECT_GE(email->x0, 80);
    EXPECT_LE(email->x1, 460);
    EXPECT_GE(email->y0, 630);
    EXPECT_LE(email->y1, 680);
    auto message = TextBox(probe, "Belt stops");
    ASSERT_TRUE(message) << "the typed message is drawn";
    EXPECT_GE(message->x0, 80);
    EXPECT_LE(message->y1, 580);

    const std::array<float, 3> ink{0.106f, 0.165f, 0.255f};
    auto inked = [&](int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y) n += Angle(picture.At(x, y), ink) < 0.15f ? 1 : 0;
        return n;
    };
    EXPECT_GT(inked(email->x0, email->x1, email->y0, email->y1), 30) << "the address's glyphs are on screen";
    // the caret: a thin bar in the text's colour just after "Belt stops", as tall as its line
    int mid = (message->y0 + message->y1) / 2;
    EXPECT_GE(inked(message->x1 + 1, message->x1 + 6, mid - 4, mid + 4), 6)
        << "the caret stands after the text";
    EXPECT_EQ(inked(message->x1 + 12, message->x1 + 60, mid - 4, mid + 4), 0) << "and nothing beyond it";
}
