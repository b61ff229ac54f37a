/*
 * Loads font files through SDL_ttf and turns a font name and pixel size into a shared face that
 * measures glyphs and packs their pixels into one growing atlas. A request passes through Get,
 * Open and Resolve, each backed by its own cache in the single Library object, so a repeated
 * request ends at the first lookup. Faces are owned there and handed out as plain pointers, which
 * stay valid until Reset destroys them. Settings that change which file a name means drop the name
 * caches but keep the faces.
 */
#include "engine/ui/font_library.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "engine/log/log.h"
#include "engine/resources/resources.h"

namespace tidewind::engine {
namespace {

constexpr int kFirstAtlasSize = 256;
constexpr int kLargestAtlasSize = 2048;
// One texel of space around each glyph, so linear filtering never bleeds a neighbour in.
constexpr int kGlyphPadding = 1;

TTF_Font* AsFont(void* f) {
    return static_cast<TTF_Font*>(f);
}

}  // namespace

// Takes over the open font and closes it in the destructor. Ids start at 1, so 0 is never the id
// of a face.
FontFace::FontFace(void* font, int pixelSize) : _font(font), _pixelSize(pixelSize) {
    static uint64_t nextId = 0;
    _id = ++nextId;
    _ascent = static_cast<float>(TTF_FontAscent(AsFont(font)));
    _descent = static_cast<float>(TTF_FontDescent(AsFont(font)));
    _lineHeight = static_cast<float>(TTF_FontLineSkip(AsFont(font)));
}

FontFace::~FontFace() {
    // The check matters at shutdown: once SDL_ttf has quit, closing a font would reach into a
    // library that is gone.
    if (_font && TTF_WasInit()) TTF_CloseFont(AsFont(_font));
}

// A missing glyph is remembered too, as zeros with present false, so the font is asked once per
// codepoint. The returned reference survives later insertions, because an unordered_map does not
// move its elements.
const GlyphMetrics& FontFace::Metrics(uint32_t codepoint) {
    if (auto it = _metrics.find(codepoint); it != _metrics.end()) return it->second;
    GlyphMetrics m;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphIsProvided32(AsFont(_font), codepoint) &&
        TTF_GlyphMetrics32(AsFont(_font), codepoint, &minx, &maxx, &miny, &maxy, &advance) == 0) {
        m = {static_cast<float>(minx), static_cast<float>(maxx),    static_cast<float>(miny),
             static_cast<float>(maxy), static_cast<float>(advance), true};
    }
    return _metrics.emplace(codepoint, m).first->second;
}

float FontFace::Kerning(uint32_t previous, uint32_t next) {
    return static_cast<float>(TTF_GetFontKerningSizeGlyphs32(AsFont(_font), previous, next));
}

// Fills the atlas in shelves: cells go left to right, a shelf is as high as its tallest cell, and
// the next shelf starts below it. In a 256 atlas with the shelf at x 250, a cell 12 wide does not
// fit (262 > 256), so it opens a new shelf at x 0. When the height runs out too, the side doubles:
// 256, 512, 1024, 2048, then false.
bool FontFace::Pack(int w, int h, int& x, int& y) {
    if (_atlasSize == 0) {
        _atlasSize = kFirstAtlasSize;
        _atlas.assign(static_cast<size_t>(_atlasSize) * _atlasSize, 0);
    }
    for (;;) {
        if (_shelfX + w > _atlasSize) {
            _shelfY += _shelfHeight;
            _shelfX = 0;
            _shelfHeight = 0;
        }
        if (w <= _atlasSize && _shelfY + h <= _atlasSize) break;
        if (_atlasSize >= kLargestAtlasSize) return false;
        // Grow: cells keep their texel positions, only the texture gets bigger.
        int grown = _atlasSize * 2;
        std::vector<uint8_t> bigger(static_cast<size_t>(grown) * grown, 0);
        // Rows are copied one by one because the row stride changes with the size; one block copy
        // would shear the glyphs.
        for (int row = 0; row < _atlasSize; ++row)
            std::memcpy(&bigger[static_cast<size_t>(row) * grown],
                        &_atlas[static_cast<size_t>(row) * _atlasSize], _atlasSize);
        _atlas.swap(bigger);
        // The old shelf may now extend to the right.
        _atlasSize = grown;
    }
    x = _shelfX;
    y = _shelfY;
    _shelfX += w;
    _shelfHeight = std::max(_shelfHeight, h);
    return true;
}

bool FontFace::Cell(uint32_t codepoint, GlyphCell& out) {
    if (auto it = _cells.find(codepoint); it != _cells.end()) {
        out = it->second;
        return true;
    }
    // A failure is final for this face, a full atlas included, so a text that repeats the glyph
    // does not render it again each time.
    if (std::find(_undrawable.begin(), _undrawable.end(), codepoint) != _undrawable.end()) return false;
    const GlyphMetrics& m = Metrics(codepoint);
    int w = static_cast<int>(m.maxX - m.minX), h = static_cast<int>(m.maxY - m.minY);
    SDL_Surface* rendered =
        m.present && w > 0 && h > 0
            ? TTF_RenderGlyph32_Blended(AsFont(_font), codepoint, SDL_Color{255, 255, 255, 255})
            : nullptr;
    // The conversion fixes the pixel layout, so the alpha can be read from the top eight bits
    // below whatever format the renderer chose.
    SDL_Surface* s = rendered ? SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (rendered) SDL_FreeSurface(rendered);
    int x = 0, y = 0;
    // Pack comes last in the test, so a glyph that gave no surface takes no atlas space. The
    // padding is added on both sides: a 10 by 14 glyph asks for a 12 by 16 cell.
    if (!s || !Pack(w + 2 * kGlyphPadding, h + 2 * kGlyphPadding, x, y)) {
        if (s) SDL_FreeSurface(s);
        _undrawable.push_back(codepoint);
        return false;
    }
    // The rendered line starts at the pen (or at the glyph when it reaches left of the
    // pen) and its top row is the font's ascent: cut the glyph's own box out of it.
    int left = static_cast<int>(m.minX) - std::min(0, static_cast<int>(m.minX));
    // With an ascent of 30 and a maxY of 22 the box starts at row 8. For the column, a minX of 3
    // gives left 3, while a minX of -2 gives 0.
    int top = static_cast<int>(_ascent) - static_cast<int>(m.maxY);
    SDL_LockSurface(s);
    for (int row = 0; row < h; ++row) {
        int sy = top + row;
        if (sy < 0 || sy >= s->h) continue;
        auto* src = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + sy * s->pitch);
        // The address is taken after Pack, which may have replaced the atlas buffer and its row
        // length. Texels outside the rendered surface become 0, and skipped rows keep the zeros
        // the atlas was filled with.
        uint8_t* dst = &_atlas[static_cast<size_t>(y + kGlyphPadding + row) * _atlasSize + x + kGlyphPadding];
        for (int col = 0; col < w; ++col) {
            int sx = left + col;
            dst[col] = sx >= 0 && sx < s->w ? static_cast<uint8_t>(src[sx] >> 24) : 0;
        }
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    // The stored cell leaves out the padding, so its width and height are those of the glyph box.
    GlyphCell cell{x + kGlyphPadding, y + kGlyphPadding, w, h};
    _cells.emplace(codepoint, cell);
    // Raised after the pixels are written; a holder of a copy of the atlas compares it to learn
    // that the copy is stale.
    ++_atlasVersion;
    out = cell;
    return true;
}

namespace Fonts {
namespace {

// Where Debian and its neighbours keep the DejaVu files; no font configuration is asked.
std::vector<std::filesystem::path> KnownFolders() {
    return {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu", "/usr/share/fonts/TTF",
            "/usr/local/share/fonts"};
}

// Faces by the name they were asked for and size: the per-frame lookup of a drawn text,
// answered without building a string.
struct NameSize {
    std::string name;
    int size = 0;
};
struct NameSizeView {
    std::string_view name;
    int size = 0;
};
// Orders by size first, a cheap integer test, then by name: size 14 "Text" comes before size 20
// "Alpha". The is_transparent alias is what lets find accept a NameSizeView in place of the stored
// key.
struct NameSizeLess {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        if (a.size != b.size) return a.size < b.size;
        return std::string_view(a.name) < std::string_view(b.name);
    }
};

// The faces map owns the faces, while byName only points into it and must never outlive its
// entries. The resolved and byName maps are derived from folders, fallback and files, so a change
// to one of those three has to clear both.
struct Library {
    bool ready = false, failed = false, missingLogged = false;
    std::vector<std::filesystem::path> folders = KnownFolders();
    std::filesystem::path fallback;
    std::vector<std::string> fallbackFonts;
    std::map<std::string, std::filesystem::path, std::less<>> files;
    std::map<std::pair<std::string, int>, std::unique_ptr<FontFace>> faces;
    std::map<std::string, std::filesystem::path, std::less<>> resolved;
    std::vector<std::string> unknownLogged;
    std::map<NameSize, FontFace*, NameSizeLess> byName;
    uint64_t generation = 0;
};
Library& Lib() {
    static Library l;
    return l;
}

// Font names come from templates: plain file stems only, never a path.
bool PlainName(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_' || c == ' ';
    });
}

// A file set for the name wins, then the resources, then the folders in their order. A set file
// that no longer exists is passed over, and the error code keeps a failed file check from
// throwing.
std::filesystem::path Find(std::string_view name) {
    auto& l = Lib();
    std::error_code ec;
    if (auto it = l.files.find(name); it != l.files.end() && std::filesystem::is_regular_file(it->second, ec))
        return it->second;
    std::string file = std::string(name) + ".ttf";
    if (auto local = Resources::Root() / "Fonts" / file; std::filesystem::is_regular_file(local, ec))
        return local;
    for (auto& folder : l.folders)
        if (auto p = folder / file; std::filesystem::is_regular_file(p, ec)) return p;
    return {};
}

}  // namespace

static FontFace* Open(std::string_view name, int pixelSize);

// The answer is cached even when it is empty, so files added later are noticed only after a setter
// or Reset clears the cache. A name given to SetFontFile must pass PlainName as well, or it is
// never looked up. The fallback file counts only when DejaVuSans is not found.
std::filesystem::path Resolve(std::string_view name) {
    auto& l = Lib();
    if (auto it = l.resolved.find(name); it != l.resolved.end()) return it->second;
    std::filesystem::path p;
    if (PlainName(name) && name != "Default") p = Find(name);
    if (p.empty()) {
        if (name != "Default" && !name.empty() &&
            std::find(l.unknownLogged.begin(), l.unknownLogged.end(), name) == l.unknownLogged.end()) {
            l.unknownLogged.emplace_back(name);
            Log::Warning("[Fonts] No font \"{}\"; the default font stands in", name);
        }
        p = Find("DejaVuSans");
        std::error_code ec;
        if (p.empty() && !l.fallback.empty() && std::filesystem::is_regular_file(l.fallback, ec))
            p = l.fallback;
    }
    l.resolved.emplace(std::string(name), p);
    return p;
}

FontFace* Get(std::string_view name, int pixelSize) {
    auto& l = Lib();
    // The size is clamped before it becomes a key, so requests for 0 and 1 share one face, as do
    // 600 and 512.
    pixelSize = std::clamp(pixelSize, 1, 512);
    if (!l.ready && !l.failed) {
        if (TTF_WasInit() || TTF_Init() == 0) {
            l.ready = true;
        } else {
            // Start-up is tried once; after a failure each call returns null without another
            // attempt or log line.
            l.failed = true;
            Log::Error("[Fonts] The font renderer did not start: {}", TTF_GetError());
        }
    }
    if (!l.ready) return nullptr;
    if (auto it = l.byName.find(NameSizeView{name, pixelSize}); it != l.byName.end()) return it->second;
    FontFace* face = Open(name, pixelSize);
    // A null face is stored as well, so a font that cannot be had costs one lookup afterwards.
    l.byName.emplace(NameSize{std::string(name), pixelSize}, face);
    return face;
}

static FontFace* Open(std::string_view name, int pixelSize) {
    auto& l = Lib();
    auto file = Resolve(name);
    if (file.empty()) {
        if (!l.missingLogged) {
            l.missingLogged = true;
            Log::Error("[Fonts] No font file found (install fonts-dejavu-core); texts have no glyphs");
        }
        return nullptr;
    }
    // Keyed by file, not by name, so an unknown name and "Default" at size 20 share one face and
    // one atlas.
    auto key = std::make_pair(file.string(), pixelSize);
    if (auto it = l.faces.find(key); it != l.faces.end()) return it->second.get();
    TTF_Font* font = TTF_OpenFont(key.first.c_str(), pixelSize);
    if (!font) {
        Log::Error("[Fonts] Cannot open {}: {}", key.first, TTF_GetError());
        // The null entry keeps a broken file from being opened and logged again at this size.
        l.faces.emplace(key, nullptr);
        return nullptr;
    }
    return l.faces.emplace(key, std::make_unique<FontFace>(font, pixelSize)).first->second.get();
}

// Replaces the whole list, the known folders included. Open faces stay, so pointers already handed
// out remain valid.
void SetSearchFolders(std::vector<std::filesystem::path> folders) {
    Lib().folders = std::move(folders);
    Lib().resolved.clear();
    Lib().byName.clear();
}

void SetFallbackFile(std::filesystem::path file) {
    Lib().fallback = std::move(file);
    Lib().resolved.clear();
    Lib().byName.clear();
}

// The list is returned for editing in place. No cache here depends on it, so changing it needs no
// clearing.
std::vector<std::string>& FallbackFonts() {
    return Lib().fallbackFonts;
}

void SetFontFile(std::string name, std::filesystem::path file) {
    auto& l = Lib();
    l.files[std::move(name)] = std::move(file);
    l.resolved.clear();
    l.byName.clear();
}

void Reset() {
    auto& l = Lib();
    l.fallbackFonts.clear();
    l.files.clear();
    // The pointers in byName go together with the faces they point to. The start-up state is kept,
    // since SDL_ttf itself is not shut down here.
    l.byName.clear();
    l.faces.clear();
    l.resolved.clear();
    l.unknownLogged.clear();
    l.folders = KnownFolders();
    l.fallback.clear();
    l.missingLogged = false;
    // A text layout that stored the earlier number no longer matches and is made again with new
    // faces.
    ++l.generation;
}

uint64_t Generation() {
    return Lib().generation;
}

}  // namespace Fonts
}  // namespace tidewind::engine
