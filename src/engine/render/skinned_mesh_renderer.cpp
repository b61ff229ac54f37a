/*
 * Keeps blend-shape weights as index and value pairs in one unsorted list, at most one pair per
 * index.
 */
#include "engine/render/skinned_mesh_renderer.h"

#include "engine/log/log.h"

namespace tidewind::engine {

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight) {
    if (index < 0) {
        Log::Warning("Blend shape index {} is negative; weight not set", index);
        return;
    }
    for (auto& w : _weights)
        if (w.index == index) {
            w.value = weight;
            return;
        }
    // The index is not compared with the mesh's shapes, so any non-negative one is stored.
    _weights.push_back({index, weight});
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const {
    for (auto& w : _weights)
        if (w.index == index) return w.value;
    return 0.0f;
}

}  // namespace tidewind::engine
