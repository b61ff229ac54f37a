#pragma once
#include <string>
#include <vector>

#include "engine/object/component.h"
#include "engine/render/renderer.h"

namespace tidewind {

// Names which shader property of which material slot of a view's renderers a
// logical key ("Color") paints.
class RendererPropertyRegistry : public engine::Component {
public:
    struct PropertyDefinition {
        std::string PropertyKey;
        std::string ShaderPropertyName;
        int MaterialIndex = 0;
    };
    struct ShaderPropertyTarget {
        int PropertyId = 0;
        int MaterialIndex = 0;
        const std::vector<engine::Renderer*>* TargetRenderers = nullptr;
    };

    std::vector<engine::Renderer*> Renderers;
    std::vector<PropertyDefinition> PropertyDefinitions;

    // The registry's own list, overwritten by the next call; the renderer list is shared, not copied.
    const std::vector<ShaderPropertyTarget>& GetTargets(const std::string& propertyKey);

    void AddRenderer(engine::Renderer* renderer);
    void RemoveRenderer(engine::Renderer* renderer);
    void RemoveAllRenderers() { Renderers.clear(); }

    void RemapReferences(const engine::ObjectRemap& remap) override;

private:
    std::vector<ShaderPropertyTarget> _shaderPropertyTargets;
};

}  // namespace tidewind
