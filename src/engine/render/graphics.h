#pragma once
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/matrix4x4.h"
#include "engine/render/mesh.h"

namespace tidewind::engine {

// Draws issued from code for the current frame only, without scene objects.
// The mesh and material must outlive the frame; the block's values are copied.
class Graphics {
public:
    // For every camera that draws `layer`, or only for `camera`.
    static void DrawMesh(const Mesh& mesh, const Matrix4x4& matrix, const Material& material, int layer,
                         const Camera* camera = nullptr, int subMeshIndex = 0,
                         const MaterialPropertyBlock* properties = nullptr);
    static void DrawMesh(const Mesh& mesh, const Matrix4x4& matrix, const Material& material, int layer,
                         const MaterialPropertyBlock* properties) {
        DrawMesh(mesh, matrix, material, layer, nullptr, 0, properties);
    }
};

namespace detail {
struct ImmediateDraw {
    const Mesh* mesh;
    Matrix4x4 matrix;
    const Material* material;
    int layer;
    const Camera* camera;
    int subMesh;
    int block;  // into ImmediateDraws::blocks, -1 for none
};
// This frame's immediate draws; a frame that drew nothing drops the last one's.
class ImmediateDraws {
public:
    static ImmediateDraws& Get();
    void Add(const ImmediateDraw& draw, const MaterialPropertyBlock* properties);
    // The draws of the current frame, or none when they belong to an older one.
    int count() const;
    const ImmediateDraw& at(int i) const { return _draws[i]; }
    const MaterialPropertyBlock* block(const ImmediateDraw& d) const {
        return d.block >= 0 ? &_blocks[d.block] : nullptr;
    }
    // After a frame is drawn.
    void Clear();

private:
    void StartFrameIfNew();
    std::vector<ImmediateDraw> _draws;
    std::vector<MaterialPropertyBlock> _blocks;
    int _blocksUsed = 0;
    int64_t _frame = -1;
};
}  // namespace detail

}  // namespace tidewind::engine
