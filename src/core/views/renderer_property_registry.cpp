/*
 * Resolves a logical key to shader property ids and material slots, and keeps the renderer list
 * those targets point to.
 */
#include "core/views/renderer_property_registry.h"

#include <algorithm>

#include "engine/render/shader.h"

namespace tidewind {

const std::vector<RendererPropertyRegistry::ShaderPropertyTarget>& RendererPropertyRegistry::GetTargets(
    const std::string& propertyKey) {
    _shaderPropertyTargets.clear();
    for (auto& definition : PropertyDefinitions) {
        if (definition.PropertyKey != propertyKey) continue;
        // Each target points at the Renderers member itself, so the registry must outlive the
        // target, and later adds show through it.
        _shaderPropertyTargets.push_back({engine::Shader::PropertyToID(definition.ShaderPropertyName),
                                          definition.MaterialIndex, &Renderers});
    }
    return _shaderPropertyTargets;
}

void RendererPropertyRegistry::AddRenderer(engine::Renderer* renderer) {
    Renderers.push_back(renderer);
}

void RendererPropertyRegistry::RemoveRenderer(engine::Renderer* renderer) {
    // Only the first match goes; a renderer added twice stays listed once.
    auto it = std::find(Renderers.begin(), Renderers.end(), renderer);
    if (it != Renderers.end()) Renderers.erase(it);
}

void RendererPropertyRegistry::RemapReferences(const engine::ObjectRemap& remap) {
    for (auto*& renderer : Renderers) remap.Remap(renderer);
}

}  // namespace tidewind
