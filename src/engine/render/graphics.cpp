/*
 * Queues meshes drawn from code in one shared list tied to the current frame number. DrawMesh
 * packs its arguments for Add, which empties the list first if the frame number has changed.
 */
#include "engine/render/graphics.h"

#include "engine/time/time.h"

namespace tidewind::engine {

void Graphics::DrawMesh(const Mesh& mesh, const Matrix4x4& matrix, const Material& material, int layer,
                        const Camera* camera, int subMeshIndex, const MaterialPropertyBlock* properties) {
    detail::ImmediateDraws::Get().Add({&mesh, matrix, &material, layer, camera, subMeshIndex, -1},
                                      properties);
}

namespace detail {

ImmediateDraws& ImmediateDraws::Get() {
    static ImmediateDraws draws;
    return draws;
}

void ImmediateDraws::StartFrameIfNew() {
    if (_frame == Time::frameCount()) return;
    Clear();
    _frame = Time::frameCount();
}

void ImmediateDraws::Add(const ImmediateDraw& draw, const MaterialPropertyBlock* properties) {
    StartFrameIfNew();
    ImmediateDraw d = draw;
    if (properties && !properties->IsEmpty()) {
        // Blocks are pooled by position so a steady frame reuses their storage.
        if (_blocksUsed == static_cast<int>(_blocks.size())) _blocks.emplace_back();
        _blocks[_blocksUsed].CopyFrom(*properties);
        // An index stays valid when _blocks grows and moves its elements; a pointer would not.
        d.block = _blocksUsed++;
    }
    _draws.push_back(d);
}

int ImmediateDraws::count() const {
    // Stale draws are hidden here, not removed, so check count before calling at, which does no
    // check itself.
    return _frame == Time::frameCount() ? static_cast<int>(_draws.size()) : 0;
}

void ImmediateDraws::Clear() {
    _draws.clear();
    // The blocks themselves stay allocated, and the next Add with properties overwrites slot 0.
    _blocksUsed = 0;
}

}  // namespace detail
}  // namespace tidewind::engine
