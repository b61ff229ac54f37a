/*
 * Builds the mesh of an image that may be mirrored on either axis and may keep its borders
 * unstretched. Setters only mark the mesh as dirty; the work happens when mesh() is asked for.
 * Build() computes the cut positions for each axis on its own, then crosses the two lists into a
 * grid of vertices and joins neighbouring cells into quads.
 */
#include "ui/widgets/mirrored_image.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/rect_transform.h"

namespace tidewind {
using engine::Rect;
using engine::Vector2;

namespace {

uint8_t Channel(float c) {
    // Clamping comes first, as a value outside 0 to 255 would wrap in the cast. 0.5 gives 127.5,
    // which rounds to 128.
    return static_cast<uint8_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255));
}

// Positions and texture coordinates along one axis.
struct Axis {
    // Both lists have the same length; entry i of one belongs to entry i of the other.
    std::vector<float> pos, uv;
};

Axis SimpleAxis(float lo, float hi, bool mirror) {
    if (!mirror) return {{lo, hi}, {0, 1}};
    // From 0 to 100 the positions are 0, 50, 100 with coordinates 0, 1, 0, so both halves meet at
    // the far edge of the sprite.
    return {{lo, (lo + hi) * 0.5f, hi}, {0, 1, 0}};
}

// Borders in canvas units, shrunk alike when the two do not fit the room of one half.
Axis SlicedAxis(float lo, float hi, bool mirror, float borderLo, float borderHi, float spriteSize) {
    float innerLo = spriteSize > 0 ? borderLo / spriteSize : 0,
          innerHi = spriteSize > 0 ? 1 - borderHi / spriteSize : 1;
    float room = (hi - lo) * (mirror ? 0.5f : 1.0f);
    // Mirrored from 0 to 100, each half has 50 units. Borders of 40 and 60 are scaled by 0.5 to 20
    // and 30, giving cuts at 0, 20, 20, 50, 80, 80, 100; the empty strips are dropped later. The
    // second test avoids a division by zero when the room is negative.
    if (borderLo + borderHi > room && borderLo + borderHi > 0) {
        float k = std::max(room, 0.0f) / (borderLo + borderHi);
        borderLo *= k;
        borderHi *= k;
    }
    if (!mirror) return {{lo, lo + borderLo, hi - borderHi, hi}, {0, innerLo, innerHi, 1}};
    float c = (lo + hi) * 0.5f;
    return {{lo, lo + borderLo, c - borderHi, c, c + borderHi, hi - borderLo, hi},
            {0, innerLo, innerHi, 1, innerHi, innerLo, 0}};
}

bool NearlyZero(float v) {
    return std::fabs(v) < 1e-5f;
}

}  // namespace

void MirroredImage::SetUseSlicing(bool v) {
    if (v == _slicing) return;
    _slicing = v;
    _dirty = true;
}

void MirroredImage::SetMirrorMode(bool horizontal, bool vertical) {
    if (horizontal == _h && vertical == _v) return;
    _h = horizontal;
    _v = vertical;
    _dirty = true;
}

void MirroredImage::SetNativeSize() {
    auto* rt = rectTransform();
    if (!activeSprite() || !rt) return;
    Vector2 size = NativeSize();
    // With both anchors at one point the size delta is the size itself, not an addition to the
    // anchored span. A 64 by 32 sprite mirrored horizontally becomes 128 by 32.
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta({size.x * (_h ? 2 : 1), size.y * (_v ? 2 : 1)});
    _dirty = true;
}

const UiMesh& MirroredImage::mesh() {
    auto* rt = rectTransform();
    // Colour and sprite are plain fields that announce no change, so they are compared here with
    // the rectangle. Aspect, fill and pixel multiplier are not compared; after changing those,
    // call SetVerticesDirty.
    if (!(rt && rt->rect() == _builtRect && color == _builtColor && activeSprite() == _builtSprite))
        _dirty = true;
    if (_dirty) Build();
    return _mesh;
}

void MirroredImage::Build() {
    _dirty = false;
    ++_rebuilds;
    _mesh = {};
    const engine::SpritePtr& sprite = activeSprite();
    auto* rt = rectTransform();
    // Recorded before the early return, so an image without a sprite is not rebuilt on each call.
    _builtRect = rt ? rt->rect() : Rect{};
    _builtColor = color;
    _builtSprite = sprite;
    if (!sprite || !rt) return;
    Rect r = rt->rect();
    Axis xs, ys;
    if (_slicing && sprite->HasBorder()) {
        float k = pixelsPerUnitMultiplier > 0 ? pixelsPerUnitMultiplier : 1;
        xs = SlicedAxis(r.x, r.x + r.width, _h, sprite->border.x / k, sprite->border.z / k, sprite->size.x);
        ys = SlicedAxis(r.y, r.y + r.height, _v, sprite->border.y / k, sprite->border.w / k, sprite->size.y);
    } else {
        if (preserveAspect && sprite->size.y > 0 && r.height > 0) {
            // Mirroring counts in the proportions: a square sprite mirrored horizontally has
            // aspect 2, so in a 100 by 100 rectangle it gets height 50 and moves up by 25.
            float aspect = sprite->size.x * (_h ? 2 : 1) / (sprite->size.y * (_v ? 2 : 1));
            if (aspect > r.width / r.height) {
                float h = r.width / aspect;
                r.y += (r.height - h) * 0.5f;
                r.height = h;
            } else {
                float w = r.height * aspect;
                r.x += (r.width - w) * 0.5f;
                r.width = w;
            }
        }
        xs = SimpleAxis(r.x, r.x + r.width, _h);
        ys = SimpleAxis(r.y, r.y + r.height, _v);
    }
    // Plain axes have two or three positions, sliced ones four or seven.
    const bool sliced = xs.pos.size() >= 4;
    for (size_t j = 0; j < ys.pos.size(); ++j)
        for (size_t i = 0; i < xs.pos.size(); ++i)
            _mesh.vertices.push_back({{xs.pos[i], ys.pos[j]},
                                      {xs.uv[i], ys.uv[j]},
                                      Channel(color.r),
                                      Channel(color.g),
                                      Channel(color.b),
                                      Channel(color.a)});
    const int columns = static_cast<int>(xs.pos.size());
    for (int row = 0; row + 1 < static_cast<int>(ys.pos.size()); ++row)
        for (int col = 0; col + 1 < columns; ++col) {
            // Only the triangles are left out. The vertices stay, because the index arithmetic
            // below needs complete rows.
            if (NearlyZero(xs.pos[col + 1] - xs.pos[col]) || NearlyZero(ys.pos[row + 1] - ys.pos[row]))
                continue;
            // Each half has three strips, so the middle ones are 1 and, when mirrored, 4; both
            // leave remainder 1.
            if (sliced && !fillCenter && row % 3 == 1 && col % 3 == 1) continue;
            int bl = row * columns + col, br = bl + 1, tl = bl + columns, tr = tl + 1;
            _mesh.triangles.insert(_mesh.triangles.end(), {bl, tl, tr, tr, br, bl});
        }
}

}  // namespace tidewind
