#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/bootstrap/installer_base.h"
#include "engine/bus/message_bus.h"
#include "engine/di/container_builder.h"
#include "engine/object/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace tidewind {

enum class OutlineRenderMode {
    All = 0,
    Visible = 1,
    Hidden = 2,
    OutlineAndSilhouette = 3,
    SilhouetteOnly = 4
};

// One registered outline; equal by Index.
struct OutlineEntity {
    uint32_t Index = 0;
    engine::Handle<engine::GameObject> Target;
    engine::MeshPtr Mesh;
    engine::Color Color{0, 0, 0, 1};
    float Width = 2;
    OutlineRenderMode RenderMode = OutlineRenderMode::All;

    bool operator==(const OutlineEntity& other) const { return Index == other.Index; }
};

// Outlines meshes without touching their materials: every frame, per outline,
// a mask draw (marks the mesh's pixels) and a fill draw (the mesh pushed out
// along its smoothed normals, drawn only outside the mask).
// The draws are queued when a frame is built, so a frame that is never drawn costs nothing.
class OutlineModule : public ModuleBase, public engine::IStartable {
public:
    using Interfaces = engine::TypeList<engine::IStartable>;

    OutlineModule() = default;
    explicit OutlineModule(engine::IObjectResolver& resolver);
    ~OutlineModule() override;
    OutlineModule(const OutlineModule&) = delete;
    OutlineModule& operator=(const OutlineModule&) = delete;

    void Start() override;
    // Queues this frame's mask and fill draws; run by the render pipeline's Build.
    void QueueDraws();

    OutlineEntity Add(engine::GameObject* target, const engine::MeshPtr& mesh, engine::Color color,
                      float width, OutlineRenderMode mode);
    void Remove(const OutlineEntity& entity);
    void ActivateRender() { _isRenderBlocked = false; }
    void DeactivateRender() { _isRenderBlocked = true; }

    bool IsRenderBlocked() const { return _isRenderBlocked; }
    const std::vector<OutlineEntity>& Entities() const { return _entities; }
    // False when a shader was missing at start: nothing is drawn then.
    bool CanDraw() const { return _fillShader && _maskShader; }

    // One averaged normal per vertex position, for every vertex in order.
    static std::vector<engine::Vector3> SmoothNormals(const engine::Mesh& mesh);
    // The copy of a mesh the outline draws: smoothed normals in channel 3, and one
    // sub-mesh holding every triangle when there are several. A copy, because the
    // game's own mesh changing would rebuild whatever else uses it (colliders).
    const engine::Mesh& PrepareMesh(const engine::Mesh& mesh);

    // The materials a mode draws with; throws std::out_of_range for a mode outside the five.
    const engine::Material& FillMaterial(OutlineRenderMode mode) const;
    const engine::Material& MaskMaterial(OutlineRenderMode mode) const;

private:
    engine::Handle<engine::Camera> _camera;
    std::shared_ptr<engine::MessageBus> _bus;
    engine::Subscription _scenePostLoad;
    uint32_t _nextEntityIdx = 0;
    bool _isRenderBlocked = false;
    bool _started = false;
    std::vector<OutlineEntity> _entities;
    struct Baked {
        uint64_t sourceVersion = 0;
        std::unique_ptr<engine::Mesh> mesh;
    };
    std::unordered_map<uint64_t, Baked> _bakedMeshes;
    std::unordered_map<uint64_t, std::vector<engine::Vector3>> _smoothNormalsByMesh;
    engine::MaterialPropertyBlock _propertyBlock;
    const engine::Shader* _fillShader = nullptr;
    const engine::Shader* _maskShader = nullptr;
    std::unique_ptr<engine::Material> _fillAlwaysMaterial, _fillLessEqualMaterial, _fillGreaterMaterial,
        _maskAlwaysMaterial, _maskLessEqualMaterial;
};

}  // namespace tidewind
