#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/math.h"
#include "engine/render/material.h"

namespace tidewind::engine {

// A picture cut from a texture: its size in pixels, its nine-slice border and how many
// pixels make one unit of the canvas.
struct Sprite {
    std::string name;
    Vector2 size{100, 100};
    Vector4 border{};  // left, bottom, right, top in pixels
    float pixelsPerUnit = 100;
    bool HasBorder() const { return border.x > 0 || border.y > 0 || border.z > 0 || border.w > 0; }
};
using SpritePtr = std::shared_ptr<const Sprite>;

struct FontAsset {
    std::string name;
    MaterialPtr material;
};
using FontAssetPtr = std::shared_ptr<const FontAsset>;

}  // namespace tidewind::engine

namespace tidewind::engine {

// Sprites and sprite atlases are JSON resources:
//   sprite: {"sprite": {"size": [w, h], "border": [l, b, r, t], "pixelsPerUnit": 100}}
//   atlas:  {"atlas": [{"name": "Gold", "size": [w, h], ...}, ...]}
// Both are cached by path for the run.
class SpriteAtlas {
public:
    std::vector<SpritePtr> sprites;
    SpritePtr GetSprite(const std::string& name) const;
};
using SpriteAtlasPtr = std::shared_ptr<const SpriteAtlas>;

namespace Sprites {
// None when there is no sprite resource at the path (silently).
SpritePtr Load(const std::string& path);
SpriteAtlasPtr LoadAtlas(const std::string& path);
// Forgets the caches; for tests.
void Reset();
}  // namespace Sprites

}  // namespace tidewind::engine
