#pragma once
#include <algorithm>
#include <string_view>
#include <vector>

#include "engine/math/math.h"
#include "engine/math/rect_clip.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/matrix4x4.h"
#include "engine/render/mesh.h"

namespace tidewind::engine {

class Renderer;
struct TextInfo;

// One mesh draw in a camera's pass. Values resolve slot block, then renderer
// block, then material: the first that holds the property wins.
struct DrawCommand {
    const Mesh* mesh = nullptr;
    int subMesh = 0;
    const Material* material = nullptr;
    const MaterialPropertyBlock* block = nullptr;
    const MaterialPropertyBlock* slotBlock = nullptr;
    Matrix4x4 matrix;
    int layer = 0;
    int renderQueue = RenderQueue::Geometry;
    // Eye-space depth of the draw's origin.
    float distance = 0;
    // Null for an immediate draw.
    const Renderer* renderer = nullptr;

    bool transparent() const { return renderQueue > RenderQueue::GeometryLast; }
    const ShaderProperty* FindProperty(int id) const;
    Vector4 GetVector(int id) const;
    Color GetColor(int id) const { return ToColor(GetVector(id)); }
    float GetFloat(int id) const { return GetVector(id).x; }
};

// One camera's share of the frame, in drawing order.
struct CameraPass {
    const Camera* camera = nullptr;
    Matrix4x4 view, projection;
    Vector3 position;
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    Color backgroundColor;
    int firstCommand = 0;
    int commandCount = 0;
    // Its particle sprites in `RenderFrame::particles`, drawn after its meshes.
    int firstParticle = 0;
    int particleCount = 0;
};

class ParticleSystem;

// One particle as drawn: a camera-facing square of `size` world units at `position`.
struct ParticleSprite {
    Vector3 position;
    float size = 0;
    float rotation = 0;  // degrees about the view axis
    Color color = Color::white();
    std::string_view sprite;
    bool additive = false;
    const ParticleSystem* system = nullptr;
};

struct DirectionalLight {
    Vector3 direction{0, -1, 0};  // the way the light travels
    Color color = Color::white();
    float intensity = 1;
};

enum class CanvasItemKind { Image = 0, Text = 1 };

// A canvas element as drawn: a screen rectangle (pixels from the lower-left
// corner) and what fills it. Text points into its component; valid for the frame.
struct CanvasItem {
    CanvasItemKind kind = CanvasItemKind::Image;
    // Lower-left, upper-left, upper-right, lower-right.
    Vector2 corners[4];
    // With every canvas group's alpha applied.
    Color color = Color::white();
    std::string_view sprite;
    std::string_view text;
    float fontSize = 14;
    int alignment = 0;  // 0 left, 1 centre, 2 right
    // A text's laid-out characters, in the rectangle's own units of `localSize`
    // (origin at its lower-left corner); the corners map them onto the screen.
    const TextInfo* textInfo = nullptr;
    Vector2 localSize;

    // A point in the rectangle's own units on the screen.
    Vector2 LocalToScreen(Vector2 local) const {
        if (localSize.x <= 0 || localSize.y <= 0) return corners[0];
        return corners[0] + (corners[3] - corners[0]) * (local.x / localSize.x) +
               (corners[1] - corners[0]) * (local.y / localSize.y);
    }
    int sortingOrder = 0;
    const void* source = nullptr;
    // Drawn only inside `clip` (screen pixels from the lower left) when `clipped`: the masks
    // above it in its tree.
    bool clipped = false;
    Rect clip{};
    // The part of its screen box that shows: the box, cut to the clip.
    Rect VisibleBox() const {
        Vector2 lo = corners[0], hi = corners[0];
        for (const auto& c : corners) {
            lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
            hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
        }
        Rect box{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
        return clipped ? IntersectRects(box, clip) : box;
    }
    // Left out wherever a world hole (a StencilMask mesh) showed this frame.
    bool cutByHoles = false;
};

// Everything one frame draws; rebuilt each frame into the same storage.
struct RenderFrame {
    int width = 0, height = 0;
    std::vector<CameraPass> cameras;
    std::vector<DrawCommand> commands;
    std::vector<ParticleSprite> particles;
    bool hasLight = false;
    DirectionalLight light;
    Color ambient{0.45f, 0.45f, 0.5f, 1};
    // In drawing order, over every camera.
    std::vector<CanvasItem> canvas;

    void Clear() {
        cameras.clear();
        commands.clear();
        particles.clear();
        canvas.clear();
        hasLight = false;
    }
};

}  // namespace tidewind::engine
