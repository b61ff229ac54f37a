#pragma once
#include <memory>
#include <vector>

#include "engine/object/component.h"
#include "engine/render/renderer.h"
#include "services/outline/outline_module.h"

namespace tidewind {

// Outlines the meshes of its own object tree while it is enabled; a change of mode, colour or
// width is picked up at the next frame by registering them again.
class OutlineRenderer : public engine::Component {
public:
    OutlineRenderMode Mode = OutlineRenderMode::All;
    engine::Color Color{0, 0, 0, 1};
    float Width = 2;

    // The outlines it has registered now.
    const std::vector<OutlineEntity>& Entities() const { return _outlineEntities; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void AddOutlines();
    void RemoveOutlines();
    // Its registrations are gone from the module.
    bool Lost() const;

    // What was applied last: the configured values reach the module at the first frame.
    OutlineRenderMode _mode = OutlineRenderMode::All;
    engine::Color _color{0, 0, 0, 1};
    float _width = 2;
    std::vector<engine::Handle<engine::MeshFilter>> _meshFilters;
    std::vector<OutlineEntity> _outlineEntities;
    std::weak_ptr<OutlineModule> _outlineModule;
};

}  // namespace tidewind
