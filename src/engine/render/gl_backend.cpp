#include "engine/render/gl_backend.h"

#include <SDL.h>
#include <SDL_image.h>
#include <epoxy/gl.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/log/log.h"
#include "engine/render/gl_particles.h"
#include "engine/render/quality_settings.h"
#include "engine/render/shelf_packer.h"
#include "engine/render/sprite_decoder.h"
#include "engine/render/sprite_prefetch.h"
#include "engine/resources/resources.h"
#include "engine/ui/font_library.h"
#include "engine/ui/text_layout.h"

namespace tidewind::engine {
namespace {

// Unused GPU copies go after this many frames.
constexpr int64_t kEvictAfterFrames = 120;
// Stencil bits: an outline's own pixels (cleared per camera pass), and the world holes
// that cut-out screens leave open (kept for the whole frame).
constexpr GLuint kOutlineBit = 1;
constexpr GLuint kHoleBit = 2;

const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 4) in vec3 aSmoothNormal;
uniform mat4 uModel;
uniform mat4 uNormalMatrix;
uniform mat4 uViewProjection;
uniform int uMode;
uniform float uOutlineWidth;
uniform vec2 uViewport;
uniform vec4 uBaseMapST;
out vec3 vNormal;
out vec2 vUv;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vNormal = normalize(mat3(uNormalMatrix) * aNormal);
    vUv = aUv * uBaseMapST.xy + uBaseMapST.zw;
    gl_Position = uViewProjection * world;
    if (uMode == 3) {
        // Outline fill: push the silhouette out by a width in pixels.
        vec3 n = dot(aSmoothNormal, aSmoothNormal) > 1e-8 ? aSmoothNormal : aNormal;
        vec4 clipNormal = uViewProjection * vec4(mat3(uNormalMatrix) * n, 0.0);
        vec2 dir = length(clipNormal.xy) > 1e-6 ? normalize(clipNormal.xy) : vec2(0.0);
        gl_Position.xy += dir / uViewport * 2.0 * uOutlineWidth * gl_Position.w;
    }
}
)";

const char* kMeshFragment = R"(#version 330 core
in vec3 vNormal;
in vec2 vUv;
uniform int uMode;
uniform vec4 uColor;
uniform vec4 uSideColor;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform sampler2D uTexture;
uniform bool uUseTexture;
uniform bool uTiled;
out vec4 fragColor;
void main() {
    vec4 base = uColor;
    // A tiled texture repeats; an untiled one keeps its clamped edges.
    if (uUseTexture) base *= texture(uTexture, uTiled ? fract(vUv) : vUv);
    vec3 n = normalize(vNormal);
    if (uMode == 2) base = mix(base, uSideColor, clamp(1.0 - abs(n.y) * 1.5, 0.0, 1.0));
    if (uMode == 0 || uMode == 2) {
        float diffuse = max(dot(n, -uLightDirection), 0.0);
        base.rgb *= uAmbient + uLightColor * diffuse;
    }
    fragColor = base;
}
)";

// Canvas vertices, for images and glyphs alike: position, uv, colour and whether it is a glyph,
// so a run of items on one sprite page and one glyph atlas is one draw.
const char* kUiVertex = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 5) in float aGlyph;
uniform vec2 uViewport;
out vec2 vUv;
out vec4 vColor;
flat out float vGlyph;
void main() {
    vUv = aUv;
    vColor = aColor;
    vGlyph = aGlyph;
    gl_Position = vec4(aPosition / uViewport * 2.0 - 1.0, 0.0, 1.0);
}
)";

// A sprite's colours, or a glyph's coverage (an alpha atlas, one of the run's faces: `vGlyph` is
// its slot from 1) tinted by the character's colour. No mipmaps: level 0 is what texture() reads.
const char* kUiFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
flat in float vGlyph;
uniform sampler2D uSprites;
uniform sampler2D uGlyphs[6];
out vec4 fragColor;
void main() {
    int slot = int(vGlyph + 0.5);
    vec4 picture;
    if (slot == 0) {
        picture = textureLod(uSprites, vUv, 0.0);
    } else {
        float coverage = slot == 1 ? textureLod(uGlyphs[0], vUv, 0.0).r
                       : slot == 2 ? textureLod(uGlyphs[1], vUv, 0.0).r
                       : slot == 3 ? textureLod(uGlyphs[2], vUv, 0.0).r
                       : slot == 4 ? textureLod(uGlyphs[3], vUv, 0.0).r
                       : slot == 5 ? textureLod(uGlyphs[4], vUv, 0.0).r
                                   : textureLod(uGlyphs[5], vUv, 0.0).r;
        picture = vec4(1.0, 1.0, 1.0, coverage);
    }
    fragColor = vColor * picture;
}
)";

GLuint Compile(GLenum type, const char* source) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::Error("[Render] Shader compile failed: {}", log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint Link(const char* vertex, const char* fragment) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex), fs = Compile(GL_FRAGMENT_SHADER, fragment);
    if (!vs || !fs) return 0;
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        Log::Error("[Render] Shader link failed: {}", log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

GLenum DepthFunc(int compare) {
    switch (compare) {
        case 1:
            return GL_NEVER;
        case CompareFunction::Less:
            return GL_LESS;
        case CompareFunction::Equal:
            return GL_EQUAL;
        case CompareFunction::Greater:
            return GL_GREATER;
        case 6:
            return GL_NOTEQUAL;
        case 7:
            return GL_GEQUAL;
        case CompareFunction::Always:
            return GL_ALWAYS;
        default:
            return GL_LEQUAL;
    }
}

struct GpuMesh {
    uint64_t uid = 0, version = 0;
    GLuint vao = 0, vbo = 0, ebo = 0;
    std::vector<std::pair<GLsizei, GLsizei>> subMeshes;  // first index, count
    int64_t lastUsed = 0;
};

// A linear, clamped texture of `width` x `height` RGBA texels, blank or from `pixels`.
GLuint MakeTexture(int width, int height, const void* pixels) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return id;
}

// A decoded picture without its border, as a texture of its own.
GLuint UploadOwn(const SpriteDecoder::Picture& p) {
    glPixelStorei(GL_UNPACK_ROW_LENGTH, p.stride());
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, SpriteDecoder::kBorder);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, SpriteDecoder::kBorder);
    GLuint id = MakeTexture(p.width, p.height, p.rgba.data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    return id;
}

// Canvas pictures share pages of this side (or the most the context allows); a bigger one (a
// full-screen backdrop) keeps a texture of its own.
constexpr int kPageSide = 2048;
constexpr int kMaxPagedSide = 512;
// Every page starts with a white block here: plain quads sample its middle, so they join the
// runs of any page.
constexpr int kWhiteSide = 4;
// Decoded pictures handed to the driver in one frame, in bytes (at least one a frame).
constexpr size_t kUploadBytesPerFrame = 8u << 20;

// Looks names up without making a string of them: every image asks for its sprite every frame.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

}  // namespace

unsigned detail::LinkGLProgram(const char* vertex, const char* fragment) {
    return Link(vertex, fragment);
}

struct GLRenderBackend::Impl : SpritePrefetchTaker {
    GLuint meshProgram = 0, uiProgram = 0;
    GLuint fbo = 0, colorBuffer = 0, depthBuffer = 0;
    int fboWidth = 0, fboHeight = 0;
    // The smaller target a render scale below 1 draws the world into; it is then stretched onto
    // the full-size one, which screenshots and pixel reads keep seeing at the window's size.
    GLuint scaledFbo = 0, scaledColor = 0, scaledDepth = 0;
    int scaledWidth = 0, scaledHeight = 0;
    GLuint uiVao = 0, uiVbo = 0;
    GLuint white = 0;
    // An empty glyph atlas for the slots a run leaves unused: every run binds textures of the same
    // kinds, so a driver that builds its shader per kind of bound texture builds it once.
    GLuint noGlyphs = 0;
    int64_t frame = 0;
    std::unordered_map<const Mesh*, GpuMesh> meshes;
    // A sprite's picture on the GPU: in a shared page for canvas images, so runs of them share
    // one texture, and in a texture of its own for meshes and particles or when too big for a page.
    struct SpriteEntry {
        // No file, or one that cannot be read: drawn as a plain quad.
        bool missing = false, warned = false;
        GLuint page = 0;
        float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
        GLuint own = 0;
        // Meshes or particles draw it.
        bool wantOwn = false;
        bool hurried = false;
        // Decodes asked for that have not arrived.
        int requested = 0;
        bool Ready() const { return page || own; }
    };
    std::unordered_map<std::string, SpriteEntry, NameHash, std::equal_to<>> sprites;
    struct Page {
        GLuint id = 0;
        ShelfPacker packer{kPageSide};
    };
    std::vector<Page> pages;
    int pageSide = kPageSide;
    SpriteDecoder decoder;
    // Arrived from the decoder, waiting for their upload.
    std::deque<SpriteDecoder::Picture> arrived;
    std::vector<SpriteDecoder::Picture> taken;
    // What this frame left out because its picture was still being decoded.
    int waiting = 0, waitingLastFrame = 0;
    struct Atlas {
        GLuint id = 0;
        uint64_t version = 0;
        int size = 0;
        int64_t lastUsed = 0;
    };
    // Per font face (by its run-unique id).
    std::unordered_map<uint64_t, Atlas> atlases;
    std::vector<float> glyphVertices;
    std::vector<float> scratch;
    GLParticlePass particles;

    struct Uniforms {
        GLint model, normalMatrix, viewProjection, mode, outlineWidth, viewport, color, sideColor,
            lightDirection, lightColor, ambient, useTexture, texture, baseMapST, tiled;
    } u{};
    GLint uiViewport = -1, uiSprites = -1, uiGlyphs = -1;
    // Glyph atlases a run can draw from at once (texture units 1 on), so texts of several sizes
    // between images stay in one run.
    static constexpr int kGlyphSlots = 6;

    // The canvas is drawn in runs: consecutive items on one sprite texture and up to kGlyphSlots
    // glyph atlases, with one mask box and hole cut, share one upload and one draw. A sprite
    // texture of 0 is any: a text joins whatever sprite page the run has. Any kind of canvas draw
    // joins through AddToRun.
    struct UiRun {
        GLuint sprites = 0;
        // What a text wants: its face's atlas.
        GLuint glyph = 0;
        // The run's atlases, by slot.
        GLuint glyphs[kGlyphSlots] = {};
        int glyphCount = 0;
        int SlotOf(GLuint id) const {
            for (int i = 0; i < glyphCount; ++i)
                if (glyphs[i] == id) return i;
            return -1;
        }
        bool HasGlyphs(GLuint id) const { return SlotOf(id) >= 0; }
        // `sprites` is a picture's own texture, which has no white block for plain quads.
        bool ownSprite = false;
        bool plain = false;
        bool clipped = false, cutByHoles = false;
        Rect clip{};
    };
    static constexpr int kUiFloatsPerVertex = 9;
    UiRun run;
    std::vector<float> runVertices;
    // The mask box, cut and textures last set on the context, so runs only change what differs.
    UiRun applied;
    GLRenderBackend::UiDrawCounts uiCounts, lastUiCounts;
    GLRenderBackend::SpriteLoadCounts spriteCounts;

    ~Impl() {
        for (auto& [_, m] : meshes) Free(m);
        if (SpritePrefetch::Taker() == this) SpritePrefetch::SetTaker(nullptr);
        for (auto& [_, t] : sprites)
            if (t.own) glDeleteTextures(1, &t.own);
        for (auto& p : pages) glDeleteTextures(1, &p.id);
        for (auto& [_, a] : atlases) glDeleteTextures(1, &a.id);
        if (white) glDeleteTextures(1, &white);
        if (noGlyphs) glDeleteTextures(1, &noGlyphs);
        if (uiVbo) glDeleteBuffers(1, &uiVbo);
        if (uiVao) glDeleteVertexArrays(1, &uiVao);
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (scaledFbo) glDeleteFramebuffers(1, &scaledFbo);
        if (scaledColor) glDeleteRenderbuffers(1, &scaledColor);
        if (scaledDepth) glDeleteRenderbuffers(1, &scaledDepth);
        if (colorBuffer) glDeleteRenderbuffers(1, &colorBuffer);
        if (depthBuffer) glDeleteRenderbuffers(1, &depthBuffer);
        if (meshProgram) glDeleteProgram(meshProgram);
        if (uiProgram) glDeleteProgram(uiProgram);
    }

    static void Free(GpuMesh& m) {
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
        glDeleteVertexArrays(1, &m.vao);
        m = {};
    }

    static void MakeTarget(GLuint& target, GLuint& color, GLuint& depth, int& width, int& height, int w,
                           int h) {
        if (target && w == width && h == height) return;
        if (!target) {
            glGenFramebuffers(1, &target);
            glGenRenderbuffers(1, &color);
            glGenRenderbuffers(1, &depth);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
        width = w;
        height = h;
    }
    void EnsureTarget(int w, int h) { MakeTarget(fbo, colorBuffer, depthBuffer, fboWidth, fboHeight, w, h); }
    void EnsureScaledTarget(int w, int h) {
        bool first = !scaledFbo || w != scaledWidth || h != scaledHeight;
        MakeTarget(scaledFbo, scaledColor, scaledDepth, scaledWidth, scaledHeight, w, h);
        if (first) Log::Info("[Render] Drawing at {}x{} for a {}x{} window", w, h, fboWidth, fboHeight);
    }

    GpuMesh* Prepare(const Mesh& mesh) {
        GpuMesh& g = meshes[&mesh];
        g.lastUsed = frame;
        if (g.vao && g.uid == mesh.uid() && g.version == mesh.version()) return &g;
        if (g.vao) Free(g);
        g.lastUsed = frame;
        g.uid = mesh.uid();
        g.version = mesh.version();
        // Interleaved: position 3, normal 3, uv 2, smoothed normal 3.
        const int stride = 11;
        int n = mesh.vertexCount();
        scratch.assign(static_cast<size_t>(n) * stride, 0);
        const auto& normals = mesh.normals();
        const auto& uv0 = mesh.uvs(0);
        const auto& uv3 = mesh.uvs(3);
        for (int i = 0; i < n; ++i) {
            float* v = &scratch[static_cast<size_t>(i) * stride];
            Vector3 p = mesh.vertices()[i];
            v[0] = p.x, v[1] = p.y, v[2] = p.z;
            if (i < static_cast<int>(normals.size()))
                v[3] = normals[i].x, v[4] = normals[i].y, v[5] = normals[i].z;
            if (i < static_cast<int>(uv0.size())) v[6] = uv0[i].x, v[7] = uv0[i].y;
            if (i < static_cast<int>(uv3.size())) v[8] = uv3[i].x, v[9] = uv3[i].y, v[10] = uv3[i].z;
        }
        std::vector<GLuint> indices;
        for (int s = 0; s < mesh.subMeshCount(); ++s) {
            const auto& tris = mesh.GetTriangles(s);
            GLsizei first = static_cast<GLsizei>(indices.size());
            for (int idx : tris)
                if (idx >= 0 && idx < n) indices.push_back(static_cast<GLuint>(idx));
            g.subMeshes.push_back({first, static_cast<GLsizei>(indices.size()) - first});
        }
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ebo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch.size() * sizeof(float)), scratch.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)),
                     indices.data(), GL_STATIC_DRAW);
        auto attrib = [&](GLuint loc, int size, int offset) {
            glEnableVertexAttribArray(loc);
            glVertexAttribPointer(loc, size, GL_FLOAT, GL_FALSE, stride * sizeof(float),
                                  reinterpret_cast<void*>(static_cast<uintptr_t>(offset * sizeof(float))));
        };
        attrib(0, 3, 0);
        attrib(1, 3, 3);
        attrib(2, 2, 6);
        attrib(4, 3, 8);
        glBindVertexArray(0);
        return &g;
    }

    // The sprite's entry, its decode asked for on first sight. Sprites are PNG or SVG files under
    // the resources root, by name without extension.
    SpriteEntry& Ask(std::string_view name, bool urgent) {
        if (auto it = sprites.find(name); it != sprites.end()) return it->second;
        std::string key(name);
        SpriteEntry& e = sprites[key];
        std::string file;
        if (Resources::Exists(key + ".png"))
            file = (Resources::Root() / (key + ".png")).string();
        else if (Resources::Exists(key + ".svg"))
            file = (Resources::Root() / (key + ".svg")).string();
        if (file.empty()) {
            e.missing = true;
            return e;
        }
        e.requested = 1;
        e.hurried = urgent;
        decoder.Request(std::move(key), std::move(file), urgent);
        return e;
    }

    // One that a frame draws: told once when it has no picture; a picture still queued goes first.
    SpriteEntry& Drawn(std::string_view name, bool ownTexture) {
        SpriteEntry& e = Ask(name, true);
        if (e.missing && !e.warned) {
            Log::Warning("[Render] Sprite \"{}\" has no image; drawn as a plain quad", name);
            e.warned = true;
        }
        if (e.missing) return e;
        if (ownTexture && !e.own) {
            e.wantOwn = true;
            // its picture went into a page only: it is decoded again for a texture of its own
            if (e.requested == 0) Redecode(name, e, true);
        }
        if (!e.hurried && e.requested > 0) {
            decoder.Hurry(name);
            e.hurried = true;
        }
        if (ownTexture ? !e.own : !e.Ready()) ++waiting;
        return e;
    }

    void Redecode(std::string_view name, SpriteEntry& e, bool urgent) {
        std::string key(name);
        std::string file =
            (Resources::Root() / (key + (Resources::Exists(key + ".png") ? ".png" : ".svg"))).string();
        ++e.requested;
        e.hurried = urgent;
        decoder.Request(std::move(key), std::move(file), urgent);
    }

    void Prefetch(std::string_view name, SpriteUse use) override {
        SpriteEntry& e = Ask(name, false);
        if (use != SpriteUse::Texture || e.missing || e.own) return;
        e.wantOwn = true;
        if (e.requested == 0) Redecode(name, e, false);
    }

    // Hands the decoded pictures to the driver, up to `budget` bytes (at least one).
    void UploadArrived(size_t budget) {
        decoder.TakeFinished(taken);
        for (auto& p : taken) arrived.push_back(std::move(p));
        taken.clear();
        size_t spent = 0;
        while (!arrived.empty() && (spent == 0 || spent + arrived.front().rgba.size() <= budget)) {
            SpriteDecoder::Picture p = std::move(arrived.front());
            arrived.pop_front();
            spent += std::max<size_t>(p.rgba.size(), 1);
            Place(p);
        }
    }

    void Place(const SpriteDecoder::Picture& p) {
        auto it = sprites.find(p.name);
        if (it == sprites.end()) return;
        SpriteEntry& e = it->second;
        e.requested = std::max(0, e.requested - 1);
        if (p.failed) {
            if (!e.Ready()) e.missing = true;
            Log::Warning("[Render] Sprite \"{}\" has no image; drawn as a plain quad ({})", p.name, p.error);
            e.warned = true;
            return;
        }
        const bool paged = p.width <= kMaxPagedSide && p.height <= kMaxPagedSide;
        if (paged && !e.page) PlaceInPage(p, e);
        if (!e.own && (e.wantOwn || !paged)) {
            e.own = UploadOwn(p);
            ++spriteCounts.uploads;
        }
    }

    void PlaceInPage(const SpriteDecoder::Picture& p, SpriteEntry& e) {
        const int w = p.stride(), h = p.height + 2 * SpriteDecoder::kBorder;
        int x = 0, y = 0;
        Page* page = nullptr;
        for (auto& candidate : pages)
            if (candidate.packer.Place(w, h, x, y)) {
                page = &candidate;
                break;
            }
        if (!page) {
            page = &NewPage();
            if (!page->packer.Place(w, h, x, y)) return;
        }
        glBindTexture(GL_TEXTURE_2D, page->id);
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
        ++spriteCounts.uploads;
        const float inv = 1.0f / static_cast<float>(pageSide);
        const int b = SpriteDecoder::kBorder;
        e.page = page->id;
        e.u0 = static_cast<float>(x + b) * inv;
        e.v0 = static_cast<float>(y + b) * inv;
        e.u1 = static_cast<float>(x + b + p.width) * inv;
        e.v1 = static_cast<float>(y + b + p.height) * inv;
    }

    Page& NewPage() {
        Page& page = pages.emplace_back(Page{0, ShelfPacker(pageSide)});
        int x = 0, y = 0;
        page.packer.Place(kWhiteSide, kWhiteSide, x, y);  // the first place: the corner
        // Left blank: only the pictures' places (borders included) and the white block are ever
        // sampled.
        page.id = MakeTexture(pageSide, pageSide, nullptr);
        const std::vector<uint8_t> whiteBlock(kWhiteSide * kWhiteSide * 4, 255);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWhiteSide, kWhiteSide, GL_RGBA, GL_UNSIGNED_BYTE,
                        whiteBlock.data());
        Log::Info("[Render] Sprite page {} of {}x{} opened", pages.size(), pageSide, pageSide);
        return page;
    }

    // Where plain quads sample: the middle of every page's white block (and anywhere in the
    // one-texel white texture).
    float WhiteUv() const { return 0.5f * kWhiteSide / static_cast<float>(pageSide); }

    // The face's atlas on the GPU, uploaded again whenever glyphs were added.
    GLuint AtlasTexture(FontFace& face) {
        Atlas& a = atlases[face.id()];
        a.lastUsed = frame;
        if (a.id && a.version == face.atlasVersion()) return a.id;
        if (!a.id) {
            glGenTextures(1, &a.id);
            glBindTexture(GL_TEXTURE_2D, a.id);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        glBindTexture(GL_TEXTURE_2D, a.id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, face.atlasSize(), face.atlasSize(), 0, GL_RED, GL_UNSIGNED_BYTE,
                     face.atlas().data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        a.version = face.atlasVersion();
        a.size = face.atlasSize();
        return a.id;
    }

    // One text: every visible character's quad, where its (possibly moved) vertices
    // put it, with glyphs from a face at the size the text has on the screen.
    void DrawText(const CanvasItem& item) {
        const TextInfo& info = *item.textInfo;
        if (info.vertices.empty() || item.localSize.x <= 0 || item.localSize.y <= 0) return;
        float screenScale = (item.corners[1] - item.corners[0]).magnitude() / item.localSize.y;
        int px = std::max(1, static_cast<int>(std::lround(info.fontSize * screenScale)));
        FontFace* face = Fonts::Get(info.font, px);
        if (!face) return;
        glyphVertices.clear();
        for (const auto& c : info.characters) {
            if (!c.isVisible || c.vertexIndex < 0 ||
                c.vertexIndex + 3 >= static_cast<int>(info.vertices.size()))
                continue;
            GlyphCell cell;
            if (!face->Cell(c.character, cell)) continue;
            Vector2 p[4];
            for (int k = 0; k < 4; ++k) {
                Vector3 v = info.vertices[c.vertexIndex + k];
                p[k] = item.LocalToScreen({v.x, v.y});
            }
            float inv = 1.0f / static_cast<float>(face->atlasSize());
            float u0 = cell.x * inv, u1 = (cell.x + cell.width) * inv;
            float vTop = cell.y * inv, vBottom = (cell.y + cell.height) * inv;
            // Atlas row 0 is the glyph's top.
            const Vector2 uv[4] = {{u0, vBottom}, {u0, vTop}, {u1, vTop}, {u1, vBottom}};
            Color col{c.color.r * item.color.r, c.color.g * item.color.g, c.color.b * item.color.b,
                      c.color.a * item.color.a};
            for (int k : {0, 1, 2, 0, 2, 3})
                glyphVertices.insert(glyphVertices.end(),
                                     {p[k].x, p[k].y, uv[k].x, uv[k].y, col.r, col.g, col.b, col.a, 1.0f});
        }
        if (glyphVertices.empty()) return;
        // After the cells were made: the atlas holds every glyph of this text. Texts drawn before
        // with the atlas as it was go first.
        if (auto it = atlases.find(face->id());
            it != atlases.end() && it->second.version != face->atlasVersion())
            if (run.HasGlyphs(it->second.id)) FlushRun();
        UiRun want = Placement(item);
        want.glyph = AtlasTexture(*face);
        AddToRun(want, glyphVertices.data(), glyphVertices.size());
    }

    template <class Map, class Release>
    void Evict(Map& map, Release release) {
        for (auto it = map.begin(); it != map.end();)
            if (frame - it->second.lastUsed > kEvictAfterFrames) {
                release(it->second);
                it = map.erase(it);
            } else {
                ++it;
            }
    }

    void DrawMeshes(const RenderFrame& f, const CameraPass& pass) {
        glUseProgram(meshProgram);
        Matrix4x4 vp = pass.projection * pass.view;
        glUniformMatrix4fv(u.viewProjection, 1, GL_FALSE, vp.m.data());
        glUniform2f(u.viewport, static_cast<float>(f.width), static_cast<float>(f.height));
        // A scene without a light still reads: a soft light from above and in front.
        DirectionalLight light =
            f.hasLight ? f.light : DirectionalLight{Vector3(0.3f, -0.8f, 0.5f).normalized()};
        Vector3 d = light.direction.normalized();
        glUniform3f(u.lightDirection, d.x, d.y, d.z);
        glUniform3f(u.lightColor, light.color.r * light.intensity, light.color.g * light.intensity,
                    light.color.b * light.intensity);
        glUniform3f(u.ambient, f.ambient.r, f.ambient.g, f.ambient.b);
        glUniform1i(u.texture, 0);
        glActiveTexture(GL_TEXTURE0);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        for (int i = 0; i < pass.commandCount; ++i) {
            const DrawCommand& c = f.commands[pass.firstCommand + i];
            GpuMesh* g = Prepare(*c.mesh);
            if (c.subMesh < 0 || c.subMesh >= static_cast<int>(g->subMeshes.size())) continue;
            auto [first, count] = g->subMeshes[c.subMesh];
            if (count == 0) continue;
            ShaderKind kind = c.material->shader() ? c.material->shader()->kind() : ShaderKind::Lit;
            int mode = kind == ShaderKind::Unlit || kind == ShaderKind::UI ? 1
                       : kind == ShaderKind::Conveyor                      ? 2
                       : kind == ShaderKind::OutlineFill                   ? 3
                       : kind == ShaderKind::OutlineMask                   ? 4
                       : kind == ShaderKind::StencilMask                   ? 5
                                                                           : 0;
            int ztest = c.FindProperty(ShaderIds::ZTest()) ? static_cast<int>(c.GetFloat(ShaderIds::ZTest()))
                                                           : CompareFunction::LessEqual;
            glDepthFunc(mode == 5 ? GL_ALWAYS : DepthFunc(ztest));
            bool blend = c.transparent() || mode == 3;
            if (blend) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            } else {
                glDisable(GL_BLEND);
            }
            glDepthMask(blend || mode == 4 || mode == 5 ? GL_FALSE : GL_TRUE);
            if (mode == 4) {
                // Marks the mesh's pixels so the fill only draws around them.
                glEnable(GL_STENCIL_TEST);
                glStencilMask(kOutlineBit);
                glStencilFunc(GL_ALWAYS, kOutlineBit, kOutlineBit);
                glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
                glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            } else if (mode == 3) {
                glEnable(GL_STENCIL_TEST);
                glStencilFunc(GL_NOTEQUAL, kOutlineBit, kOutlineBit);
                glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
            } else if (mode == 5) {
                // A world hole: marks where it shows, for the cut-out UI drawn later.
                glEnable(GL_STENCIL_TEST);
                glStencilMask(kHoleBit);
                glStencilFunc(GL_ALWAYS, kHoleBit, kHoleBit);
                glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
                glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            } else {
                glDisable(GL_STENCIL_TEST);
            }
            glUniform1i(u.mode, mode);
            glUniformMatrix4fv(u.model, 1, GL_FALSE, c.matrix.m.data());
            Matrix4x4 normal = c.matrix.inverse().transpose();
            glUniformMatrix4fv(u.normalMatrix, 1, GL_FALSE, normal.m.data());
            Color color = mode == 3 ? c.GetColor(ShaderIds::OutlineColor()) : c.GetColor(ShaderIds::Color());
            if (!c.FindProperty(mode == 3 ? ShaderIds::OutlineColor() : ShaderIds::Color()))
                color = Color::white();
            glUniform4f(u.color, color.r, color.g, color.b, color.a);
            Color side = c.FindProperty(ShaderIds::SideColor()) ? c.GetColor(ShaderIds::SideColor()) : color;
            glUniform4f(u.sideColor, side.r, side.g, side.b, side.a);
            glUniform1f(u.outlineWidth, c.GetFloat(ShaderIds::OutlineWidth()));
            const GLuint tex =
                c.material->mainTexture().empty() ? 0 : Drawn(c.material->mainTexture(), true).own;
            glUniform1i(u.useTexture, tex ? 1 : 0);
            static const int baseMapST = Shader::PropertyToID("_BaseMap_ST");
            bool tiled = c.FindProperty(baseMapST) != nullptr;
            Vector4 st = tiled ? c.GetVector(baseMapST) : Vector4{1, 1, 0, 0};
            glUniform4f(u.baseMapST, st.x, st.y, st.z, st.w);
            glUniform1i(u.tiled, tiled ? 1 : 0);
            glBindTexture(GL_TEXTURE_2D, tex ? tex : white);
            // A mirrored object turns its faces around.
            const auto& m = c.matrix;
            float det = m(0, 0) * (m(1, 1) * m(2, 2) - m(2, 1) * m(1, 2)) -
                        m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
                        m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
            // Front faces wind clockwise on screen.
            glFrontFace(det < 0 ? GL_CCW : GL_CW);
            glBindVertexArray(g->vao);
            glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(static_cast<uintptr_t>(first) * sizeof(GLuint)));
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        }
        glBindVertexArray(0);
        glDisable(GL_STENCIL_TEST);
        glStencilMask(0xFF);
        glDepthMask(GL_TRUE);
    }

    // The mask box and hole cut an item is drawn with.
    static UiRun Placement(const CanvasItem& item) {
        UiRun r;
        r.clipped = item.clipped;
        r.cutByHoles = item.cutByHoles;
        if (item.clipped) r.clip = item.clip;
        return r;
    }

    // Whether an item wanting `want` can join the run as it is.
    static bool Joins(const UiRun& run, const UiRun& want) {
        if (run.clipped != want.clipped || run.cutByHoles != want.cutByHoles) return false;
        if (run.clipped && !(run.clip == want.clip)) return false;
        if (want.sprites) {
            if (run.sprites ? run.sprites != want.sprites : want.ownSprite && run.plain) return false;
        }
        if (want.plain && run.ownSprite) return false;
        if (want.glyph && !run.HasGlyphs(want.glyph) && run.glyphCount == kGlyphSlots) return false;
        return true;
    }

    // Joins the vertices (kUiFloatsPerVertex floats each, triangles) to the run, drawing the run
    // so far first when they need another state.
    void AddToRun(const UiRun& want, const float* vertices, size_t floats) {
        if (runVertices.empty() || !Joins(run, want)) {
            FlushRun();
            run = want;
        } else {
            if (want.sprites) run.sprites = want.sprites, run.ownSprite = want.ownSprite;
            run.plain = run.plain || want.plain;
        }
        const size_t first = runVertices.size();
        runVertices.insert(runVertices.end(), vertices, vertices + floats);
        if (!want.glyph) return;
        if (!run.HasGlyphs(want.glyph)) run.glyphs[run.glyphCount++] = want.glyph;
        // the glyphs sample their atlas's slot
        const float slot = static_cast<float>(run.SlotOf(want.glyph) + 1);
        for (size_t v = first + 8; v < runVertices.size(); v += kUiFloatsPerVertex) runVertices[v] = slot;
    }

    void FlushRun() {
        if (runVertices.empty()) return;
        if (run.clipped != applied.clipped || (run.clipped && !(run.clip == applied.clip))) {
            // A masked item draws through the scissor box of its mask, in whole pixels.
            if (run.clipped) {
                glEnable(GL_SCISSOR_TEST);
                int x0 = static_cast<int>(std::floor(run.clip.x));
                int y0 = static_cast<int>(std::floor(run.clip.y));
                int x1 = static_cast<int>(std::ceil(run.clip.x + run.clip.width));
                int y1 = static_cast<int>(std::ceil(run.clip.y + run.clip.height));
                glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
            } else {
                glDisable(GL_SCISSOR_TEST);
            }
            applied.clipped = run.clipped;
            applied.clip = run.clip;
        }
        if (run.cutByHoles != applied.cutByHoles) {
            if (run.cutByHoles) {
                glEnable(GL_STENCIL_TEST);
                glStencilFunc(GL_NOTEQUAL, kHoleBit, kHoleBit);
                glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
            } else {
                glDisable(GL_STENCIL_TEST);
            }
            applied.cutByHoles = run.cutByHoles;
        }
        // Bound every time: a glyph atlas growing between runs binds itself to upload.
        for (int i = 0; i < kGlyphSlots; ++i) {
            glActiveTexture(GL_TEXTURE1 + i);
            glBindTexture(GL_TEXTURE_2D, i < run.glyphCount ? run.glyphs[i] : noGlyphs);
        }
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, run.sprites ? run.sprites : white);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(runVertices.size() * sizeof(float)),
                     runVertices.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(runVertices.size() / kUiFloatsPerVertex));
        ++uiCounts.drawCalls;
        ++uiCounts.bufferUploads;
        runVertices.clear();
    }

    // An image's quad: its sprite's picture where it has one (`sprite` null for a plain quad).
    void Quad(const CanvasItem& item, const SpriteEntry* sprite) {
        UiRun want = Placement(item);
        float u0, v0, u1, v1;
        if (!sprite) {
            want.plain = true;
            u0 = u1 = v0 = v1 = WhiteUv();
        } else if (sprite->page) {
            want.sprites = sprite->page;
            u0 = sprite->u0, v0 = sprite->v0, u1 = sprite->u1, v1 = sprite->v1;
        } else {
            want.sprites = sprite->own;
            want.ownSprite = true;
            u0 = 0, v0 = 0, u1 = 1, v1 = 1;
        }
        // Two triangles: ll, ul, ur and ll, ur, lr.
        const Vector2 uvs[4] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
        const int order[6] = {0, 1, 2, 0, 2, 3};
        float v[6 * kUiFloatsPerVertex];
        const Color c = item.color;
        for (int i = 0; i < 6; ++i) {
            float* p = &v[i * kUiFloatsPerVertex];
            p[0] = item.corners[order[i]].x, p[1] = item.corners[order[i]].y;
            p[2] = uvs[order[i]].x, p[3] = uvs[order[i]].y;
            p[4] = c.r, p[5] = c.g, p[6] = c.b, p[7] = c.a;
            p[8] = 0;
        }
        AddToRun(want, v, std::size(v));
    }

    void DrawCanvas(const RenderFrame& f) {
        uiCounts = {};
        if (f.canvas.empty()) {
            lastUiCounts = uiCounts;
            return;
        }
        glUseProgram(uiProgram);
        glUniform2f(uiViewport, static_cast<float>(f.width), static_cast<float>(f.height));
        glUniform1i(uiSprites, 0);
        const GLint units[kGlyphSlots] = {1, 2, 3, 4, 5, 6};
        glUniform1iv(uiGlyphs, kGlyphSlots, units);
        glActiveTexture(GL_TEXTURE0);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_STENCIL_TEST);
        glBindVertexArray(uiVao);
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
        applied = {};
        run = {};
        runVertices.clear();
        for (const CanvasItem& item : f.canvas) {
            if (item.kind == CanvasItemKind::Image) {
                if (item.sprite.empty()) {
                    Quad(item, nullptr);
                    continue;
                }
                // one still being decoded is left out until it can be drawn
                const SpriteEntry& e = Drawn(item.sprite, false);
                if (e.missing)
                    Quad(item, nullptr);
                else if (e.Ready())
                    Quad(item, &e);
                continue;
            }
            if (item.textInfo) DrawText(item);
        }
        FlushRun();
        lastUiCounts = uiCounts;
        glDisable(GL_SCISSOR_TEST);
        glBindVertexArray(0);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_BLEND);
    }
};

GLRenderBackend::GLRenderBackend() : _impl(std::make_unique<Impl>()) {}
GLRenderBackend::~GLRenderBackend() = default;

std::string GLRenderBackend::SizeProblem(int width, int height) {
    GLint viewport[2] = {0, 0};
    GLint buffer = 0;
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &buffer);
    int side = std::min({viewport[0], viewport[1], static_cast<int>(buffer)});
    if (width > side || height > side)
        return fmt::format("this graphics context draws at most {} pixels a side", side);
    if (static_cast<long long>(width) * height > kMaxFramePixels)
        return fmt::format("its frames would need more than {} pixels", kMaxFramePixels);
    return {};
}

bool GLRenderBackend::Initialize() {
    auto& d = *_impl;
    d.meshProgram = Link(kMeshVertex, kMeshFragment);
    d.uiProgram = Link(kUiVertex, kUiFragment);
    if (!d.meshProgram || !d.uiProgram || !d.particles.Initialize()) return false;
    auto loc = [&](const char* name) { return glGetUniformLocation(d.meshProgram, name); };
    d.u = {loc("uModel"),          loc("uNormalMatrix"), loc("uViewProjection"), loc("uMode"),
           loc("uOutlineWidth"),   loc("uViewport"),     loc("uColor"),          loc("uSideColor"),
           loc("uLightDirection"), loc("uLightColor"),   loc("uAmbient"),        loc("uUseTexture"),
           loc("uTexture"),        loc("uBaseMapST"),    loc("uTiled")};
    d.uiViewport = glGetUniformLocation(d.uiProgram, "uViewport");
    d.uiSprites = glGetUniformLocation(d.uiProgram, "uSprites");
    d.uiGlyphs = glGetUniformLocation(d.uiProgram, "uGlyphs");
    glGenVertexArrays(1, &d.uiVao);
    glGenBuffers(1, &d.uiVbo);
    glBindVertexArray(d.uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, d.uiVbo);
    // images and glyphs share the layout: position, uv, colour, glyph or not
    for (auto [loc, size, offset] :
         {std::tuple{0, 2, 0}, std::tuple{2, 2, 2}, std::tuple{3, 4, 4}, std::tuple{5, 1, 8}}) {
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, size, GL_FLOAT, GL_FALSE, Impl::kUiFloatsPerVertex * sizeof(float),
                              reinterpret_cast<void*>(static_cast<uintptr_t>(offset * sizeof(float))));
    }
    glBindVertexArray(0);
    const uint8_t whitePixel[4] = {255, 255, 255, 255};
    glGenTextures(1, &d.white);
    glBindTexture(GL_TEXTURE_2D, d.white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, whitePixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    const uint8_t noCoverage = 0;
    glGenTextures(1, &d.noGlyphs);
    glBindTexture(GL_TEXTURE_2D, d.noGlyphs);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &noCoverage);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    for (GLenum p : {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER})
        glTexParameteri(GL_TEXTURE_2D, p, GL_LINEAR);
    for (GLenum p : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T})
        glTexParameteri(GL_TEXTURE_2D, p, GL_CLAMP_TO_EDGE);
    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    d.pageSide =
        std::clamp(static_cast<int>(maxTexture), kMaxPagedSide + 2 * SpriteDecoder::kBorder, kPageSide);
    // templates and materials loading from now on name the pictures to decode ahead
    SpritePrefetch::SetTaker(&d);
    return true;
}

void GLRenderBackend::Render(const RenderFrame& frame) {
    auto& d = *_impl;
    if (!d.meshProgram) return;
    ++d.frame;
    d.UploadArrived(kUploadBytesPerFrame);
    d.waiting = 0;
    int w = std::max(1, frame.width), h = std::max(1, frame.height);
    d.EnsureTarget(w, h);
    // The resolution the quality tier asked for, never above the window's.
    int rw = w, rh = h;
    if (QualitySettings::renderWidth > 0 && QualitySettings::renderHeight > 0) {
        rw = std::clamp(QualitySettings::renderWidth, 1, w);
        rh = std::clamp(QualitySettings::renderHeight, 1, h);
    }
    bool scaled = rw < w || rh < h;
    if (scaled) d.EnsureScaledTarget(rw, rh);
    GLuint target = scaled ? d.scaledFbo : d.fbo;
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, rw, rh);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    for (const CameraPass& pass : frame.cameras) {
        GLbitfield clear = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
        if (pass.clearFlags == CameraClearFlags::SolidColor) {
            glClearColor(pass.backgroundColor.r, pass.backgroundColor.g, pass.backgroundColor.b, 1);
            clear |= GL_COLOR_BUFFER_BIT;
        }
        // The holes of earlier passes stay: the screens over them are drawn after every pass.
        glStencilMask(kOutlineBit);
        if (pass.clearFlags != CameraClearFlags::Nothing) glClear(clear);
        glStencilMask(0xFF);
        glEnable(GL_DEPTH_TEST);
        d.DrawMeshes(frame, pass);
        d.particles.Draw(frame, pass, [&d](std::string_view name) {
            if (name.empty()) return d.white;
            const Impl::SpriteEntry& e = d.Drawn(name, true);
            // 0 while its picture is decoded: that run is left out
            return e.missing ? d.white : e.own;
        });
    }
    if (scaled) {
        // The world is stretched smoothly onto the window-sized target, its stencil marks (the
        // holes screens show the world through) with it; the screens are drawn sharp over it.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, d.scaledFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d.fbo);
        glBlitFramebuffer(0, 0, rw, rh, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBlitFramebuffer(0, 0, rw, rh, 0, 0, w, h, GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, d.fbo);
        glViewport(0, 0, w, h);
    }
    d.DrawCanvas(frame);
    glDisable(GL_SCISSOR_TEST);
    if (drawOver) drawOver();
    // Show it: the offscreen target keeps the frame for screenshots.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    d.Evict(d.meshes, [](GpuMesh& m) { Impl::Free(m); });
    d.Evict(d.atlases, [](Impl::Atlas& a) { glDeleteTextures(1, &a.id); });
    d.waitingLastFrame = d.waiting;
}

bool GLRenderBackend::FinishSpriteLoads() {
    auto& d = *_impl;
    d.decoder.WaitIdle();
    d.UploadArrived(std::numeric_limits<size_t>::max());
    return d.waitingLastFrame > 0;
}

int GLRenderBackend::SpritesWaiting() const {
    return _impl->waitingLastFrame;
}

GLRenderBackend::UiDrawCounts GLRenderBackend::LastUiDrawCounts() const {
    return _impl->lastUiCounts;
}

GLRenderBackend::SpriteLoadCounts GLRenderBackend::SpriteCounts() const {
    return _impl->spriteCounts;
}

bool GLRenderBackend::ReadPixel(int x, int y, Color& out) const {
    auto& d = *_impl;
    if (!d.fbo || x < 0 || y < 0 || x >= d.fboWidth || y >= d.fboHeight) return false;
    uint8_t p[4];
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.fbo);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    out = {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
    return true;
}

bool GLRenderBackend::SaveScreenshot(const std::string& path) const {
    auto& d = *_impl;
    if (!d.fbo) {
        Log::Error("[Render] No frame drawn yet; no screenshot written to {}", path);
        return false;
    }
    int w = d.fboWidth, h = d.fboHeight;
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4), flipped(pixels.size());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    for (int y = 0; y < h; ++y)
        std::memcpy(&flipped[static_cast<size_t>(y) * w * 4], &pixels[static_cast<size_t>(h - 1 - y) * w * 4],
                    static_cast<size_t>(w) * 4);
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(flipped.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ABGR8888);
    if (!s) return false;
    bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    if (!ok) Log::Error("[Render] Could not write screenshot {}: {}", path, IMG_GetError());
    return ok;
}

}  // namespace tidewind::engine
