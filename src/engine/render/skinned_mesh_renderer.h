#pragma once
#include <vector>

#include "engine/render/renderer.h"

namespace tidewind::engine {

// Draws its own mesh (not a filter's) with blend-shape weights. Bones and
// skinning are not modelled: only the weights are kept, for what drives them.
class SkinnedMeshRenderer : public Renderer {
public:
    SkinnedMeshRenderer() = default;
    SkinnedMeshRenderer(const SkinnedMeshRenderer& other) = default;

    MeshPtr sharedMesh;
    const Mesh* drawnMesh() const override { return sharedMesh.get(); }

    // Weights run 0..100 by convention, but any value is kept; a negative index is ignored.
    void SetBlendShapeWeight(int index, float weight);
    // Zero for a shape never set.
    float GetBlendShapeWeight(int index) const;

private:
    // Sparse, so a stray large index costs one entry, not a huge array.
    struct Weight {
        int index;
        float value;
    };
    std::vector<Weight> _weights;
};

}  // namespace tidewind::engine
