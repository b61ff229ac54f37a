/*
 * Holds each renderer's materials and property blocks, and works out its world matrix and box.
 * Constructors enter the object in a shared instance list and the destructor takes it out, with
 * _registryIndex linking the object to its entry. Blocks live at two levels, whole renderer and
 * material slot, which are stored side by side and not merged here. The box comes from whichever
 * mesh the subclass's drawnMesh returns.
 */
#include "engine/render/renderer.h"

#include "engine/object/game_object.h"
#include "engine/render/instance_list.h"

namespace tidewind::engine {
using Instances = detail::InstanceList<Renderer>;

Renderer::Renderer() {
    Instances::Add(this, _registryIndex);
}

// Members are copied by hand so that _registryIndex stays out: the copy needs an entry of its own.
// A new member that should survive copying must be added to this list.
Renderer::Renderer(const Renderer& other)
    : Component(other),
      shadowCastingMode(other.shadowCastingMode),
      receiveShadows(other.receiveShadows),
      _materials(other._materials),
      _block(other._block),
      _hasBlock(other._hasBlock),
      _slotBlocks(other._slotBlocks) {
    Instances::Add(this, _registryIndex);
}

Renderer::~Renderer() {
    Instances::Remove(_registryIndex, &Renderer::_registryIndex);
}

const std::vector<Renderer*>& Renderer::All() {
    return Instances::All();
}

void Renderer::SetSharedMaterial(MaterialPtr material) {
    if (_materials.empty())
        _materials.push_back(std::move(material));
    else
        _materials[0] = std::move(material);
}

void Renderer::SetPropertyBlock(const MaterialPropertyBlock& block) {
    _block.CopyFrom(block);
    _hasBlock = true;
}

void Renderer::SetPropertyBlock(const MaterialPropertyBlock& block, int materialIndex) {
    if (materialIndex < 0) return SetPropertyBlock(block);
    // Setting slot 2 on an empty list makes three entries, with 0 and 1 left unset.
    if (static_cast<size_t>(materialIndex) >= _slotBlocks.size()) _slotBlocks.resize(materialIndex + 1);
    _slotBlocks[materialIndex].block.CopyFrom(block);
    _slotBlocks[materialIndex].set = true;
}

void Renderer::ClearPropertyBlock() {
    _block.Clear();
    _hasBlock = false;
}

void Renderer::ClearPropertyBlock(int materialIndex) {
    if (materialIndex < 0) return ClearPropertyBlock();
    if (static_cast<size_t>(materialIndex) >= _slotBlocks.size()) return;
    // The entry stays in the list, so the slots after it keep their indices.
    _slotBlocks[materialIndex].block.Clear();
    _slotBlocks[materialIndex].set = false;
}

void Renderer::GetPropertyBlock(MaterialPropertyBlock& dest) const {
    if (_hasBlock)
        dest.CopyFrom(_block);
    else
        dest.Clear();
}

// A slot without a block empties `dest`, even when the renderer's own block is set; there is no
// fallback.
void Renderer::GetPropertyBlock(MaterialPropertyBlock& dest, int materialIndex) const {
    if (materialIndex < 0) return GetPropertyBlock(dest);
    if (auto* b = slotPropertyBlock(materialIndex))
        dest.CopyFrom(*b);
    else
        dest.Clear();
}

bool Renderer::HasPropertyBlock() const {
    if (_hasBlock) return true;
    for (auto& s : _slotBlocks)
        if (s.set) return true;
    return false;
}

// The pointer leads into _slotBlocks, so setting a block on a higher slot can invalidate it.
const MaterialPropertyBlock* Renderer::slotPropertyBlock(int materialIndex) const {
    if (materialIndex < 0 || static_cast<size_t>(materialIndex) >= _slotBlocks.size()) return nullptr;
    auto& s = _slotBlocks[materialIndex];
    return s.set ? &s.block : nullptr;
}

Matrix4x4 Renderer::localToWorldMatrix() const {
    auto* t = transform();
    if (!t) return Matrix4x4::identity();
    return Matrix4x4::TRS(t->position(), t->rotation(), t->lossyScale());
}

Bounds Renderer::bounds() const {
    const Mesh* mesh = drawnMesh();
    Matrix4x4 m = localToWorldMatrix();
    if (!mesh) return {m.GetPosition(), {}};
    Bounds local = mesh->bounds();
    // Starts as a point at the moved centre and grows by all eight corners, since under rotation
    // any corner may be the outermost. The bits of i pick the sides: 5 (binary 101) is max x, min
    // y, max z.
    Bounds out{m.MultiplyPoint3x4(local.center), {}};
    for (int i = 0; i < 8; ++i) {
        Vector3 corner{i & 1 ? local.max().x : local.min().x, i & 2 ? local.max().y : local.min().y,
                       i & 4 ? local.max().z : local.min().z};
        out.Encapsulate(m.MultiplyPoint3x4(corner));
    }
    return out;
}

const Mesh* MeshRenderer::drawnMesh() const {
    // Looked up on first use and then kept. The copy constructor leaves _filter out, so a copy
    // finds the filter of its own object.
    if (!_filter) _filter = Handle<MeshFilter>(GetComponent<MeshFilter>());
    auto* f = _filter.Get();
    return f ? f->sharedMesh.get() : nullptr;
}

}  // namespace tidewind::engine
