#pragma once
#include <cstdint>
#include <vector>

#include "engine/ui/graphic.h"

namespace tidewind {

struct UiVertex {
    engine::Vector2 position;
    engine::Vector2 uv;
    uint8_t r = 255, g = 255, b = 255, a = 255;
};

struct UiMesh {
    std::vector<UiVertex> vertices;
    std::vector<int> triangles;
};

// An image that draws its sprite twice per mirrored axis, the second half flipped, so a
// symmetric picture ships as half a texture.
class MirroredImage : public engine::Image {
public:
    bool MirrorHorizontally() const { return _h; }
    bool MirrorVertically() const { return _v; }
    bool UseSlicing() const { return _slicing; }
    void SetMirrorHorizontally(bool v) { SetMirrorMode(v, _v); }
    void SetMirrorVertically(bool v) { SetMirrorMode(_h, v); }
    void SetUseSlicing(bool v);
    // A changed value rebuilds the mesh; the same value does nothing.
    void SetMirrorMode(bool horizontal, bool vertical);
    void SetNativeSize();

    // The mesh for the current sprite, rectangle and colour.
    const UiMesh& mesh();
    void SetVerticesDirty() { _dirty = true; }
    int rebuilds() const { return _rebuilds; }

private:
    void Build();
    bool _h = false, _v = false, _slicing = false, _dirty = true;
    int _rebuilds = 0;
    UiMesh _mesh;
    // What the mesh was built from; a change of any rebuilds it.
    engine::Rect _builtRect;
    engine::Color _builtColor;
    engine::SpritePtr _builtSprite;
};

}  // namespace tidewind
