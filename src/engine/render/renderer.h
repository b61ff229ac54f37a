#pragma once
#include <vector>

#include "engine/math/math.h"
#include "engine/object/component.h"
#include "engine/object/object.h"
#include "engine/render/material.h"
#include "engine/render/matrix4x4.h"
#include "engine/render/mesh.h"

namespace tidewind::engine {

namespace detail {
template <class T>
class InstanceList;
}

enum class ShadowCastingMode { Off = 0, On = 1, TwoSided = 2, ShadowsOnly = 3 };

// Draws a mesh of its object with its materials, one material per sub-mesh.
// Materials are shared; what differs per renderer goes in property blocks,
// one for the whole renderer and one per material slot (the slot's wins).
class Renderer : public Component {
public:
    Renderer();
    Renderer(const Renderer& other);
    ~Renderer() override;

    // The first material, or null.
    MaterialPtr sharedMaterial() const { return _materials.empty() ? nullptr : _materials[0]; }
    void SetSharedMaterial(MaterialPtr material);
    const std::vector<MaterialPtr>& sharedMaterials() const { return _materials; }
    void SetSharedMaterials(std::vector<MaterialPtr> materials) { _materials = std::move(materials); }
    // Into the caller's list, so a reused list allocates nothing.
    void GetSharedMaterials(std::vector<MaterialPtr>& out) const {
        out.assign(_materials.begin(), _materials.end());
    }

    // Copies the block's values into the renderer.
    void SetPropertyBlock(const MaterialPropertyBlock& block);
    void SetPropertyBlock(const MaterialPropertyBlock& block, int materialIndex);
    // Removes the renderer's block, or one slot's.
    void ClearPropertyBlock();
    void ClearPropertyBlock(int materialIndex);
    // Copies into `dest`; empty when none is set.
    void GetPropertyBlock(MaterialPropertyBlock& dest) const;
    void GetPropertyBlock(MaterialPropertyBlock& dest, int materialIndex) const;
    // Any block set, on the renderer or on a slot.
    bool HasPropertyBlock() const;
    // The block of one slot, else null; for backends.
    const MaterialPropertyBlock* propertyBlock() const { return _hasBlock ? &_block : nullptr; }
    const MaterialPropertyBlock* slotPropertyBlock(int materialIndex) const;

    ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
    bool receiveShadows = true;

    // The mesh it draws; null draws nothing.
    virtual const Mesh* drawnMesh() const = 0;
    Matrix4x4 localToWorldMatrix() const;
    // The world box around the drawn mesh.
    Bounds bounds() const;

    // Every renderer that exists, running or not; backends filter.
    static const std::vector<Renderer*>& All();

private:
    struct SlotBlock {
        bool set = false;
        MaterialPropertyBlock block;
    };
    std::vector<MaterialPtr> _materials;
    MaterialPropertyBlock _block;
    bool _hasBlock = false;
    std::vector<SlotBlock> _slotBlocks;
    friend class detail::InstanceList<Renderer>;
    size_t _registryIndex = 0;
};

// Holds the mesh a MeshRenderer of the same object draws.
class MeshFilter : public Component {
public:
    MeshPtr sharedMesh;
    const MeshPtr& mesh() const { return sharedMesh; }
};

class MeshRenderer : public Renderer {
public:
    MeshRenderer() = default;
    MeshRenderer(const MeshRenderer& other) : Renderer(other) {}
    const Mesh* drawnMesh() const override;

private:
    mutable Handle<MeshFilter> _filter;
};

}  // namespace tidewind::engine
