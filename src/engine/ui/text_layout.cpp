#include "engine/ui/text_layout.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/font_library.h"
#include "engine/ui/utf8.h"

namespace tidewind::engine {
namespace {

bool IsSpace(uint32_t c) {
    return c == ' ' || c == '\t' || c == 0x3000 || c == 0xA0;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ParseHexColor(std::string_view v, Color& out) {
    if (v.size() != 7 && v.size() != 9) return false;
    if (v[0] != '#') return false;
    float ch[4] = {1, 1, 1, 1};
    for (size_t k = 0; k * 2 + 1 < v.size(); ++k) {
        int hi = HexDigit(v[1 + k * 2]), lo = HexDigit(v[2 + k * 2]);
        if (hi < 0 || lo < 0) return false;
        ch[k] = (hi * 16 + lo) / 255.0f;
    }
    out = {ch[0], ch[1], ch[2], ch[3]};
    return true;
}

std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

struct Style {
    Color color = Color::white();
    std::vector<Color> colors;
    int link = -1;
};

// A tag at s[i] ('<'): applies it and returns its length, or 0 when it is not one we
// know (then it is shown as written).
size_t ApplyTag(std::string_view s, size_t i, Style& style, TextInfo& out, bool& lineBreak) {
    size_t close = s.find('>', i);
    if (close == std::string_view::npos) return 0;
    std::string_view tag = s.substr(i + 1, close - i - 1);
    size_t len = close - i + 1;
    auto is = [&](std::string_view name) { return tag == name; };
    if (is("b") || is("/b") || is("i") || is("/i") || is("u") || is("/u") || is("s") || is("/s") ||
        is("/size") || tag.rfind("size=", 0) == 0)
        return len;
    if (is("br")) {
        lineBreak = true;
        return len;
    }
    if (tag.rfind("color=", 0) == 0) {
        Color c;
        if (!ParseHexColor(Unquote(tag.substr(6)), c)) return 0;
        style.colors.push_back(style.color);
        style.color = c;
        return len;
    }
    if (is("/color")) {
        if (!style.colors.empty()) {
            style.color = style.colors.back();
            style.colors.pop_back();
        } else {
            style.color = Color::white();
        }
        return len;
    }
    if (tag.rfind("link=", 0) == 0) {
        TextLinkInfo link;
        link.id = std::string(Unquote(tag.substr(5)));
        link.firstCharacterIndex = out.characterCount();
        out.links.push_back(std::move(link));
        style.link = static_cast<int>(out.links.size()) - 1;
        return len;
    }
    if (is("/link")) {
        if (style.link >= 0)
            out.links[style.link].characterCount =
                out.characterCount() - out.links[style.link].firstCharacterIndex;
        style.link = -1;
        return len;
    }
    return 0;
}

// The characters of the source, tags taken out.
void Parse(const TextLayoutSettings& settings, TextInfo& out) {
    std::string_view s = settings.text;
    Style style;
    for (size_t i = 0; i < s.size();) {
        if (settings.richText && s[i] == '<') {
            bool lineBreak = false;
            if (size_t n = ApplyTag(s, i, style, out, lineBreak)) {
                if (lineBreak) {
                    TextCharacterInfo c;
                    c.character = '\n';
                    c.index = static_cast<int>(i);
                    out.characters.push_back(c);
                }
                i += n;
                continue;
            }
        }
        TextCharacterInfo c;
        c.index = static_cast<int>(i);
        c.character = DecodeUtf8(s, i);
        c.color = style.color;
        c.linkIndex = style.link;
        if (c.character == '\r') continue;
        out.characters.push_back(c);
    }
    if (style.link >= 0)
        out.links[style.link].characterCount =
            out.characterCount() - out.links[style.link].firstCharacterIndex;
}

// How many of the text's letters the face lacks.
int MissingLetters(FontFace& face, const std::vector<TextCharacterInfo>& chars) {
    int missing = 0;
    for (const auto& c : chars)
        if (c.character != '\n' && !IsSpace(c.character) && !face.Metrics(c.character).present) ++missing;
    return missing;
}

// The text's own face, or, when that lacks some of its letters, the first fallback face that
// has them all (else the one that lacks the fewest): one face draws the whole text.
FontFace* FaceFor(std::string_view font, int px, const std::vector<TextCharacterInfo>& chars) {
    FontFace* face = Fonts::Get(font, px);
    int missing = face ? MissingLetters(*face, chars) : 0;
    if (!face || missing == 0) return face;
    for (const auto& name : Fonts::FallbackFonts()) {
        FontFace* other = Fonts::Get(name, px);
        if (!other || other == face) continue;
        int lacking = MissingLetters(*other, chars);
        if (lacking < missing) {
            face = other;
            missing = lacking;
        }
        if (missing == 0) break;
    }
    return face;
}

// Places the parsed characters at one size; the result's preferred size says whether it fits.
// Answers whether a word was too long for a line and had to break inside.
bool Place(const TextLayoutSettings& settings, float size, TextInfo& out) {
    out.lines.clear();
    out.vertices.clear();
    out.fontSize = size;
    out.preferredSize = {};
    // Tiny sizes (world canvases are sized in world units) measure on a face big enough for
    // its whole-pixel metrics to hold, scaled down; pixel sizes measure on their own face,
    // whose glyphs then land exactly in their boxes.
    constexpr float kSmallestPixelSize = 8;
    constexpr int kMeasuringSize = 32;
    int px = size >= kSmallestPixelSize ? static_cast<int>(std::lround(size)) : kMeasuringSize;
    FontFace* face = FaceFor(settings.font, px, out.characters);
    out.face = face;
    auto& chars = out.characters;
    if (!face) {
        for (auto& c : chars)
            c = {c.character, c.index, false, 0, 0, {}, {}, 0, 0, 0, 0, -1, c.linkIndex, c.color};
        if (!chars.empty()) out.lines.push_back({0, out.characterCount() - 1});
        return false;
    }
    float scale = size / static_cast<float>(px);
    float ascent = face->ascent() * scale, descent = face->descent() * scale;
    float lineHeight = face->lineHeight() * scale;
    bool wrap = settings.wrap && settings.size.x > 0;

    // Pass 1: pen positions along each line, breaking at newlines and, when wrapping,
    // at the last space before the edge (or before the character when a word is longer).
    int lineStart = 0, lastSpace = -1, line = 0;
    bool splitWord = false;
    float pen = 0;
    uint32_t previous = 0;
    auto newLine = [&](int first) {
        ++line;
        lineStart = first;
        lastSpace = -1;
        pen = 0;
        previous = 0;
    };
    for (int i = 0; i < out.characterCount(); ++i) {
        auto& c = chars[i];
        c.lineNumber = line;
        if (c.character == '\n') {
            c.origin = c.xAdvance = pen;
            newLine(i + 1);
            continue;
        }
        const GlyphMetrics& m = face->Metrics(c.character);
        float kern = previous ? face->Kerning(previous, c.character) * scale : 0;
        float advance = m.advance * scale;
        if (wrap && !IsSpace(c.character) && pen + kern + advance > settings.size.x && i > lineStart) {
            if (lastSpace >= lineStart) {
                // The word moves down whole; the space stays at the end of the line before.
                int first = lastSpace + 1;
                newLine(first);
                for (int k = first; k < i; ++k) {
                    auto& w = chars[k];
                    const GlyphMetrics& wm = face->Metrics(w.character);
                    float wk = previous ? face->Kerning(previous, w.character) * scale : 0;
                    w.lineNumber = line;
                    w.origin = pen + wk;
                    pen = w.xAdvance = w.origin + wm.advance * scale;
                    previous = w.character;
                }
            } else {
                newLine(i);
                splitWord = true;
            }
            c.lineNumber = line;
            kern = previous ? face->Kerning(previous, c.character) * scale : 0;
        }
        c.origin = pen + kern;
        c.xAdvance = c.origin + advance;
        pen = c.xAdvance;
        previous = c.character;
        if (IsSpace(c.character)) lastSpace = i;
    }

    // Pass 2: lines, their widths (trailing spaces left out) and the block's height.
    int lineCount = line + 1;
    out.lines.resize(lineCount);
    for (auto& l : out.lines) l = {};
    for (int k = 0; k < lineCount; ++k) out.lines[k].firstCharacterIndex = -1;
    for (int i = 0; i < out.characterCount(); ++i) {
        auto& c = chars[i];
        auto& l = out.lines[c.lineNumber];
        if (l.firstCharacterIndex < 0) l.firstCharacterIndex = i;
        l.lastCharacterIndex = i;
        if (!IsSpace(c.character) && c.character != '\n') l.width = std::max(l.width, c.xAdvance);
    }
    int at = 0;
    for (auto& l : out.lines) {
        if (l.firstCharacterIndex < 0) l.firstCharacterIndex = at, l.lastCharacterIndex = at - 1;
        at = l.lastCharacterIndex + 1;
    }
    float blockHeight = ascent - descent + (lineCount - 1) * lineHeight;
    float maxWidth = 0;
    for (auto& l : out.lines) maxWidth = std::max(maxWidth, l.width);
    out.preferredSize = {maxWidth, chars.empty() ? 0 : blockHeight};
    float top = settings.verticalAlignment == TextVerticalAlignment::Top ? settings.size.y
                : settings.verticalAlignment == TextVerticalAlignment::Bottom
                    ? blockHeight
                    : (settings.size.y + blockHeight) * 0.5f;
    for (int k = 0; k < lineCount; ++k) {
        auto& l = out.lines[k];
        l.baseline = top - ascent - k * lineHeight;
        l.ascender = l.baseline + ascent;
        l.descender = l.baseline + descent;
    }

    // Pass 3: boxes and vertices.
    for (int i = 0; i < out.characterCount(); ++i) {
        auto& c = chars[i];
        auto& l = out.lines[c.lineNumber];
        float x0 = settings.alignment == TextAlignment::Center  ? (settings.size.x - l.width) * 0.5f
                   : settings.alignment == TextAlignment::Right ? settings.size.x - l.width
                                                                : 0;
        c.origin += x0;
        c.xAdvance += x0;
        c.baseline = l.baseline;
        c.ascender = l.ascender;
        c.descender = l.descender;
        c.vertexIndex = -1;
        const GlyphMetrics& m = c.character == '\n' ? GlyphMetrics{} : face->Metrics(c.character);
        c.isVisible = m.present && m.maxX > m.minX && m.maxY > m.minY && !IsSpace(c.character);
        if (!c.isVisible) {
            c.bottomLeft = {c.origin, l.descender};
            c.topRight = {c.xAdvance, l.ascender};
            continue;
        }
        c.bottomLeft = {c.origin + m.minX * scale, c.baseline + m.minY * scale};
        c.topRight = {c.origin + m.maxX * scale, c.baseline + m.maxY * scale};
        c.vertexIndex = static_cast<int>(out.vertices.size());
        out.vertices.push_back({c.bottomLeft.x, c.bottomLeft.y, 0});
        out.vertices.push_back({c.bottomLeft.x, c.topRight.y, 0});
        out.vertices.push_back({c.topRight.x, c.topRight.y, 0});
        out.vertices.push_back({c.topRight.x, c.bottomLeft.y, 0});
    }
    return splitWord;
}

bool Fits(const TextInfo& info, Vector2 size) {
    const float slack = 0.01f;
    return (size.x <= 0 || info.preferredSize.x <= size.x + slack) &&
           (size.y <= 0 || info.preferredSize.y <= size.y + slack);
}

}  // namespace

void TextInfo::Clear() {
    characters.clear();
    lines.clear();
    links.clear();
    vertices.clear();
    fontSize = 0;
    preferredSize = {};
    face = nullptr;
}

uint32_t DecodeUtf8(std::string_view s, size_t& i) {
    char32_t cp;
    size_t length;
    bool ok = DecodeUtf8At(s, i, cp, length);
    i += length;
    return ok ? cp : 0xFFFD;
}

namespace {
// The largest whole size in [lo, hi] at which `good` (laying out at that size) holds, or
// `none` when it holds at none of them.
template <class Good>
int LargestSize(int lo, int hi, int none, Good good) {
    int best = none;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (good(static_cast<float>(mid))) {
            best = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return best;
}
}  // namespace

void LayoutText(const TextLayoutSettings& settings, TextInfo& out) {
    out.Clear();
    out.font.assign(settings.font);
    out.size = settings.size;
    Parse(settings, out);
    if (!settings.autoSize) {
        if (!Place(settings, settings.fontSize, out) || settings.fontSize < 12) return;
        // A word wider than its line reads better a little smaller than cut in two (a
        // translation longer than the label was drawn for): the largest whole size down to
        // two thirds that keeps every word whole, else the cut at the given size. World-unit
        // sizes are left as they are.
        int lo = std::max(1, static_cast<int>(std::ceil(settings.fontSize * 2 / 3)));
        int hi = static_cast<int>(std::ceil(settings.fontSize)) - 1;
        int best = LargestSize(lo, hi, 0, [&](float size) { return !Place(settings, size, out); });
        Place(settings, best > 0 ? static_cast<float>(best) : settings.fontSize, out);
        return;
    }
    // The largest whole size between the bounds that fits the rectangle.
    int lo = std::max(1, static_cast<int>(std::floor(settings.fontSizeMin)));
    int hi = std::max(lo, static_cast<int>(std::floor(settings.fontSizeMax)));
    Place(settings, static_cast<float>(hi), out);
    if (Fits(out, settings.size) || out.face == nullptr) return;
    int best = LargestSize(lo, hi, lo, [&](float size) {
        Place(settings, size, out);
        return Fits(out, settings.size);
    });
    Place(settings, static_cast<float>(best), out);
}

int FindIntersectingLink(const TextInfo& info, Vector2 p) {
    for (const auto& c : info.characters) {
        if (c.linkIndex < 0 || c.character == '\n') continue;
        if (p.x >= c.origin && p.x <= c.xAdvance && p.y >= c.descender && p.y <= c.ascender)
            return c.linkIndex;
    }
    return -1;
}

}  // namespace tidewind::engine
