#include <gtest/gtest.h>

#include <filesystem>

#include "engine/object/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/font_library.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text_layout.h"

namespace tidewind::engine {
namespace {

bool HaveFont() {
    return !Fonts::Resolve("Default").empty();
}

TextLayoutSettings Settings(std::string_view text, Vector2 size, float fontSize = 20) {
    TextLayoutSettings s;
    s.text = text;
    s.size = size;
    s.fontSize = fontSize;
    return s;
}

std::string Visible(const TextInfo& info, int line) {
    std::string out;
    for (auto& c : info.characters)
        if (c.lineNumber == line && c.character < 128 && c.character != '\n')
            out += static_cast<char>(c.character);
    return out;
}

struct TextLayoutTest : ::testing::Test {
    void SetUp() override {
        Fonts::Reset();
        if (!HaveFont()) GTEST_SKIP() << "no DejaVu font installed";
    }
    void TearDown() override { Fonts::Reset(); }
};

// Layout needs no window: metrics of the font file give every character its box.
TEST_F(TextLayoutTest, CharactersGetBoxesOnTheirBaselineWithoutAWindow) {
    TextInfo info;
    LayoutText(Settings("Ab c", {400, 100}), info);
    ASSERT_EQ(info.characterCount(), 4);
    ASSERT_EQ(info.lineCount(), 1);
    EXPECT_FLOAT_EQ(info.fontSize, 20);
    const auto &a = info.characters[0], &b = info.characters[1], &space = info.characters[2];
    EXPECT_TRUE(a.isVisible);
    EXPECT_FALSE(space.isVisible);
    EXPECT_EQ(space.vertexIndex, -1);
    EXPECT_EQ(info.vertices.size(), 12u);  // three visible quads
    EXPECT_LT(a.xAdvance, b.xAdvance);
    EXPECT_LE(a.xAdvance, b.origin + 0.01f + 2);  // kerning may pull a little closer
    // Capitals reach well above the baseline, and the box sits in the rectangle.
    EXPECT_GT(a.topRight.y - a.baseline, 10);
    EXPECT_LE(a.topRight.y, 100);
    EXPECT_GE(a.bottomLeft.x, 0);
    // Vertices: bottom-left, top-left, top-right, bottom-right of the glyph box.
    EXPECT_EQ(info.vertices[a.vertexIndex + 2].x, a.topRight.x);
    EXPECT_EQ(info.vertices[a.vertexIndex + 0].y, a.bottomLeft.y);
    EXPECT_GT(info.preferredSize.x, 20);
    EXPECT_LT(info.preferredSize.x, 400);
    // Centred vertically by default: the block's middle is the rectangle's.
    const auto& line = info.lines[0];
    EXPECT_NEAR((line.ascender + line.descender) * 0.5f, 50, 0.6f);
}

// World canvases size texts in world units: a size of 0.45 lays out as a hundredth of 45.
TEST_F(TextLayoutTest, WorldSizedTextsScaleWithTheirSize) {
    TextInfo small, large;
    auto s = Settings("Level 12", {0, 0}, 0.45f);
    LayoutText(s, small);
    s.fontSize = 45;
    LayoutText(s, large);
    ASSERT_GT(large.preferredSize.x, 0);
    EXPECT_NEAR(small.preferredSize.x * 100, large.preferredSize.x, large.preferredSize.x * 0.02f);
    EXPECT_NEAR(small.preferredSize.y * 100, large.preferredSize.y, large.preferredSize.y * 0.02f);
    EXPECT_EQ(small.lineCount(), 1);
}

TEST_F(TextLayoutTest, WrapsAtSpacesBreaksAtNewlinesAndAligns) {
    TextInfo info;
    auto s = Settings("one two three\nfour", {80, 200});
    LayoutText(s, info);
    ASSERT_GE(info.lineCount(), 3);
    EXPECT_EQ(Visible(info, 0), "one two ");
    EXPECT_EQ(Visible(info, 1), "three");
    EXPECT_EQ(Visible(info, info.lineCount() - 1), "four");
    for (auto& l : info.lines) EXPECT_LE(l.width, 80.01f);
    EXPECT_GT(info.lines[0].baseline, info.lines[1].baseline);
    EXPECT_FLOAT_EQ(info.characters[0].origin, 0);  // left aligned

    s.alignment = TextAlignment::Right;
    LayoutText(s, info);
    const auto& firstOfLine1 = info.characters[info.lines[1].firstCharacterIndex];
    EXPECT_NEAR(firstOfLine1.origin + info.lines[1].width, 80, 0.01f);
    s.alignment = TextAlignment::Center;
    LayoutText(s, info);
    EXPECT_NEAR(info.characters[info.lines[1].firstCharacterIndex].origin, (80 - info.lines[1].width) / 2,
                0.01f);

    // Without wrapping the first line keeps all three words.
    s.wrap = false;
    LayoutText(s, info);
    EXPECT_EQ(info.lineCount(), 2);
    EXPECT_GT(info.lines[0].width, 80);

    // A word longer than the line breaks inside it instead of spilling over.
    LayoutText(Settings("WWWWWWWWWWWW", {60, 200}), info);
    EXPECT_GT(info.lineCount(), 1);
    for (auto& l : info.lines) EXPECT_LE(l.width, 60.01f);

    // A word a little too wide for its line (a longer translation) shrinks whole instead.
    LayoutText(Settings("Ansehen", {1000, 200}), info);
    float whole = info.lines[0].width;
    LayoutText(Settings("Ansehen", {whole * 0.85f, 200}), info);
    EXPECT_EQ(info.lineCount(), 1);
    EXPECT_LT(info.fontSize, 20);
    EXPECT_LE(info.lines[0].width, whole * 0.85f + 0.01f);
}

TEST_F(TextLayoutTest, AutoSizeTakesTheLargestSizeThatFits) {
    TextInfo info;
    auto s = Settings("Level Complete", {200, 40});
    s.autoSize = true;
    s.fontSizeMin = 10;
    s.fontSizeMax = 72;
    s.wrap = false;
    LayoutText(s, info);
    EXPECT_GE(info.fontSize, 10);
    EXPECT_LT(info.fontSize, 72);
    EXPECT_LE(info.preferredSize.x, 200.01f);
    EXPECT_LE(info.preferredSize.y, 40.01f);
    TextInfo bigger;
    s.fontSize = info.fontSize + 1;
    s.autoSize = false;
    LayoutText(s, bigger);
    EXPECT_TRUE(bigger.preferredSize.x > 200 || bigger.preferredSize.y > 40);
    // A short text in a roomy box stops at the largest size.
    auto roomy = Settings("Hi", {500, 500});
    roomy.autoSize = true;
    roomy.fontSizeMax = 40;
    LayoutText(roomy, info);
    EXPECT_FLOAT_EQ(info.fontSize, 40);
}

TEST_F(TextLayoutTest, RichTextTagsBecomeLinksAndColoursAndUnknownTagsStay) {
    TextInfo info;
    LayoutText(Settings("Read <link=\"https://example.org/terms\">terms</link> <color=#FF0000>now</color> <3",
                        {1000, 100}),
               info);
    ASSERT_EQ(info.links.size(), 1u);
    EXPECT_EQ(info.links[0].id, "https://example.org/terms");
    EXPECT_EQ(info.links[0].characterCount, 5);
    const auto& t = info.characters[info.links[0].firstCharacterIndex];
    EXPECT_EQ(t.character, 't');
    EXPECT_EQ(t.linkIndex, 0);
    // Hit inside the link's characters, miss beside them.
    Vector2 inside{(t.origin + t.xAdvance) / 2, t.baseline + 3};
    EXPECT_EQ(FindIntersectingLink(info, inside), 0);
    EXPECT_EQ(FindIntersectingLink(info, {info.characters[0].origin + 1, t.baseline + 3}), -1);
    auto red = std::find_if(info.characters.begin(), info.characters.end(),
                            [](auto& c) { return c.character == 'n'; });
    EXPECT_EQ(red->color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(info.characters.back().character, '3');
    EXPECT_EQ(info.characters[info.characterCount() - 2].character, '<');
}

TEST_F(TextLayoutTest, MalformedUtf8ReadsAsReplacementCharacters) {
    std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\x89z\xC3";  // a é € 🎉 z, then a cut sequence
    std::vector<uint32_t> decoded;
    for (size_t i = 0; i < text.size();) decoded.push_back(DecodeUtf8(text, i));
    EXPECT_EQ(decoded, (std::vector<uint32_t>{'a', 0xE9, 0x20AC, 0x1F389, 'z', 0xFFFD}));
    TextInfo info;
    LayoutText(Settings(text, {400, 100}), info);
    EXPECT_EQ(info.characterCount(), 6);
}

// Overlong forms, surrogates and values past U+10FFFF are malformed for every reader alike: shown,
// typed and stored as the same U+FFFD characters, never as a line break or a glyph of their own.
TEST_F(TextLayoutTest, OverlongFormsAndSurrogatesAreMalformedForEveryReader) {
    struct Case {
        std::string bytes;
        size_t characters;
    } cases[] = {
        {"\xC0\x8A", 2},          // an overlong line break
        {"\xED\xA0\x80", 3},      // a lone surrogate
        {"\xE0\x80\xAF", 3},      // an overlong '/'
        {"\xF0\x82\x82\xAC", 4},  // an overlong euro sign
        {"\xF4\x90\x80\x80", 4},  // past U+10FFFF
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> decoded;
        for (size_t i = 0; i < c.bytes.size();) decoded.push_back(DecodeUtf8(c.bytes, i));
        EXPECT_EQ(decoded, std::vector<uint32_t>(c.characters, 0xFFFD)) << c.bytes.size();
        std::string replacements;
        for (size_t k = 0; k < c.characters; ++k) replacements += "\xEF\xBF\xBD";
        EXPECT_EQ(InputFieldBase::CleanTyped(c.bytes, true), replacements);
        TextInfo info;
        LayoutText(Settings(c.bytes, {400, 100}), info);
        EXPECT_EQ(info.characterCount(), static_cast<int>(c.characters));
        EXPECT_EQ(info.lines.size(), 1u);
    }
}

// The component lays out only when something it depends on changed, and hands the fresh
// layout to its listeners before it is drawn.
TEST_F(TextLayoutTest, TextComponentLaysOutAgainOnlyAfterAChange) {
    SceneManager::Reset();
    auto* go = GameObject::Create<RectTransform>("Label");
    auto* rt = static_cast<RectTransform*>(go->transform());
    rt->SetSizeDelta({300, 60});
    auto* text = go->AddComponent<StyledText>();
    text->text = "Play";
    int layouts = 0;
    int id = text->AddPreRenderListener([&](TextInfo& info) {
        ++layouts;
        EXPECT_EQ(info.characterCount(), static_cast<int>(text->text.size()));
    });
    const TextInfo* first = &text->textInfo();
    text->textInfo();
    EXPECT_EQ(layouts, 1);
    EXPECT_EQ(first->characterCount(), 4);
    EXPECT_FLOAT_EQ(first->size.x, 300);
    text->text = "Play!";
    EXPECT_EQ(text->textInfo().characterCount(), 5);
    rt->SetSizeDelta({200, 60});
    text->textInfo();
    text->ForceMeshUpdate();
    text->textInfo();
    EXPECT_EQ(layouts, 4);
    EXPECT_TRUE(text->HasCharacter('P'));
    EXPECT_TRUE(text->HasCharacter(0xE9));      // é
    EXPECT_FALSE(text->HasCharacter(0x1F389));  // the party emoji is not in DejaVuSans
    text->RemovePreRenderListener(id);
    text->fontSize = 50;
    EXPECT_FLOAT_EQ(text->textInfo().fontSize, 50);
    EXPECT_EQ(layouts, 4);
    SceneManager::Reset();
}

TEST(FontsTest, UnknownAndUnsafeNamesFallBackToTheDefaultFont) {
    Fonts::Reset();
    if (!HaveFont()) GTEST_SKIP() << "no DejaVu font installed";
    auto fallback = Fonts::Resolve("Default");
    EXPECT_EQ(fallback.filename(), "DejaVuSans.ttf");
    EXPECT_EQ(Fonts::Resolve("DejaVuSans-Bold").filename(), "DejaVuSans-Bold.ttf");
    EXPECT_EQ(Fonts::Resolve("../../etc/passwd"), fallback);
    EXPECT_EQ(Fonts::Resolve("NoSuchFont"), fallback);
    // Without the system folder the fallback setting serves.
    Fonts::SetSearchFolders({});
    Fonts::SetFallbackFile(fallback);
    EXPECT_EQ(Fonts::Resolve("Default"), fallback);
    FontFace* face = Fonts::Get("Default", 24);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(Fonts::Get("Default", 24), face);  // one face per file and size
    // Rasterising fills the atlas once per glyph.
    GlyphCell cell;
    ASSERT_TRUE(face->Cell('A', cell));
    uint64_t version = face->atlasVersion();
    ASSERT_TRUE(face->Cell('A', cell));
    EXPECT_EQ(face->atlasVersion(), version);
    int inked = 0;
    for (int y = 0; y < cell.height; ++y)
        for (int x = 0; x < cell.width; ++x)
            inked += face->atlas()[static_cast<size_t>(cell.y + y) * face->atlasSize() + cell.x + x] > 128;
    EXPECT_GT(inked, cell.width * cell.height / 8);
    Fonts::Reset();
}

}  // namespace
}  // namespace tidewind::engine
