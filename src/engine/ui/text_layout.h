#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/math.h"

namespace tidewind::engine {

class FontFace;

enum class TextAlignment { Left = 0, Center = 1, Right = 2, Justified = 3 };
enum class TextVerticalAlignment { Top = 0, Middle = 1, Bottom = 2 };

// One character as laid out, in the text rectangle's own units with the origin at the
// rectangle's lower-left corner (y up).
struct TextCharacterInfo {
    uint32_t character = 0;
    int index = 0;  // byte offset of the character in the source text
    bool isVisible = false;
    int lineNumber = 0;
    float baseline = 0;
    // The glyph's box.
    Vector2 bottomLeft, topRight;
    // The pen before and after it.
    float origin = 0, xAdvance = 0;
    // The line's extent above and below the baseline at this character.
    float ascender = 0, descender = 0;
    // First of its four mesh vertices (bottom-left, top-left, top-right, bottom-right);
    // -1 when not visible.
    int vertexIndex = -1;
    int linkIndex = -1;
    Color color = Color::white();
};

struct TextLineInfo {
    int firstCharacterIndex = 0;
    int lastCharacterIndex = -1;
    float ascender = 0, descender = 0;  // absolute heights of the line's top and bottom
    float baseline = 0;
    float width = 0;
};

struct TextLinkInfo {
    std::string id;
    int firstCharacterIndex = 0;
    int characterCount = 0;
};

// What a text lays out from.
struct TextLayoutSettings {
    std::string_view text;
    std::string_view font = "Default";
    float fontSize = 36;
    bool autoSize = false;
    float fontSizeMin = 18, fontSizeMax = 72;
    TextAlignment alignment = TextAlignment::Left;
    TextVerticalAlignment verticalAlignment = TextVerticalAlignment::Middle;
    Vector2 size;  // the rectangle; a zero width never wraps
    bool wrap = true;
    bool richText = true;
};

// The laid-out text: characters, lines, links and one quad of vertices per visible
// character. Vertices may be changed after layout (a curve); drawing uses them as they are.
struct TextInfo {
    std::vector<TextCharacterInfo> characters;
    std::vector<TextLineInfo> lines;
    std::vector<TextLinkInfo> links;
    std::vector<Vector3> vertices;
    std::string font;
    float fontSize = 0;  // the size used (after auto size)
    Vector2 size;        // the rectangle it was laid out in
    Vector2 preferredSize;
    // The face the layout measured with; none when no font could be had.
    FontFace* face = nullptr;

    int characterCount() const { return static_cast<int>(characters.size()); }
    int lineCount() const { return static_cast<int>(lines.size()); }
    void Clear();
};

// Lays the text out into `out`, reusing its storage. Works without a window; with no font
// file at all every character is invisible and the sizes are zero.
void LayoutText(const TextLayoutSettings& settings, TextInfo& out);

// The link whose characters lie under a point in the rectangle's own units, or -1.
int FindIntersectingLink(const TextInfo& info, Vector2 localPoint);

// Decodes one UTF-8 sequence at `i` and moves past it; malformed bytes read as U+FFFD.
uint32_t DecodeUtf8(std::string_view s, size_t& i);

}  // namespace tidewind::engine
