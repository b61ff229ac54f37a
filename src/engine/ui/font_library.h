#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tidewind::engine {

// A glyph's box around the pen on the baseline, in pixels (y up), and how far the pen
// moves after it.
struct GlyphMetrics {
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    float advance = 0;
    bool present = false;  // false: the font has no glyph for it
};

// Where a rasterised glyph sits in its face's atlas, in texels (row 0 at the top).
struct GlyphCell {
    int x = 0, y = 0, width = 0, height = 0;
};

// One font file at one pixel size. Metrics need no window; the atlas is filled only
// when something draws, so a headless run never rasterises.
class FontFace {
public:
    FontFace(void* font, int pixelSize);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    int pixelSize() const { return _pixelSize; }
    // Unique over the run, so a cache keyed by it never mistakes a new face for an old one.
    uint64_t id() const { return _id; }
    float ascent() const { return _ascent; }
    float descent() const { return _descent; }  // below the baseline, negative
    float lineHeight() const { return _lineHeight; }
    const GlyphMetrics& Metrics(uint32_t codepoint);
    float Kerning(uint32_t previous, uint32_t next);

    // Rasterises the glyph into the atlas when it is not there yet. False when it
    // cannot be drawn (no glyph, or the atlas is full).
    bool Cell(uint32_t codepoint, GlyphCell& out);
    // The atlas as one alpha byte per texel; its version grows with every change.
    const std::vector<uint8_t>& atlas() const { return _atlas; }
    int atlasSize() const { return _atlasSize; }
    uint64_t atlasVersion() const { return _atlasVersion; }

private:
    bool Pack(int w, int h, int& x, int& y);

    void* _font;  // TTF_Font
    int _pixelSize;
    uint64_t _id;
    float _ascent = 0, _descent = 0, _lineHeight = 0;
    std::unordered_map<uint32_t, GlyphMetrics> _metrics;
    std::unordered_map<uint32_t, GlyphCell> _cells;
    std::vector<uint32_t> _undrawable;
    std::vector<uint8_t> _atlas;
    int _atlasSize = 0;
    int _shelfX = 0, _shelfY = 0, _shelfHeight = 0;
    uint64_t _atlasVersion = 0;
};

// Font files by name. A name is looked for as <name>.ttf in the resources' "Fonts"
// folder, then in the font folders (the known DejaVu folders unless set), then
// "Default" stands in: DejaVuSans, or the fallback file when one is set. Faces are kept
// per file and size for the run.
namespace Fonts {
// Null when no font file can be had at all (logged once).
FontFace* Get(std::string_view name, int pixelSize);
// The file a name resolves to; empty when none.
std::filesystem::path Resolve(std::string_view name);
void SetSearchFolders(std::vector<std::filesystem::path> folders);
void SetFallbackFile(std::filesystem::path file);
// The fallback fonts by name, tried in order for a text whose own font lacks some of its letters:
// the first that has them all draws the whole text. Localisation moves a language's font forward.
std::vector<std::string>& FallbackFonts();
// A name that stands for a file of its own (a font collection outside the font folders).
void SetFontFile(std::string name, std::filesystem::path file);
// Closes every face and forgets the settings; for tests.
void Reset();
// Grows with every Reset: a layout made before holds faces that are gone.
uint64_t Generation();
}  // namespace Fonts

}  // namespace tidewind::engine
