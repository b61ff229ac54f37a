/*
 * Keeps a list of outlines and, whenever the render pipeline builds a frame, queues a fill and a
 * mask draw for each one that can be shown. Start registers that callback, finds the two shaders
 * and makes the materials, which differ only in shader and depth test; an outline's mode picks one
 * of each kind. The draws use baked copies of the meshes, cached by mesh uid, so outlines that
 * share a mesh share one copy. Colour and width travel in a property block, which lets all
 * outlines share the same few materials.
 */
#include "services/outline/outline_module.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <tuple>

#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "engine/render/graphics.h"
#include "engine/render/render_pipeline.h"
#include "engine/render/shader.h"
#include "services/scenes/scene_module.h"

namespace tidewind {
namespace {
// The id is looked up on the first call and then kept, so nothing is asked of the shader system
// during static initialisation. The next two functions work the same way.
int ZTestId() {
    static const int id = engine::Shader::PropertyToID("_ZTest");
    return id;
}
int OutlineColorId() {
    static const int id = engine::Shader::PropertyToID("_OutlineColor");
    return id;
}
int OutlineWidthId() {
    static const int id = engine::Shader::PropertyToID("_OutlineWidth");
    return id;
}

// The depth comparison is an ordinary float property of the shader, so one shader can serve
// several materials with different depth tests.
std::unique_ptr<engine::Material> MakeMaterial(const engine::Shader* shader, const char* name, int ztest) {
    auto m = std::make_unique<engine::Material>(name, shader);
    m->SetFloat(ZTestId(), static_cast<float>(ztest));
    return m;
}
}  // namespace

// The message bus may be missing; Start then leaves out the scene subscription.
OutlineModule::OutlineModule(engine::IObjectResolver& resolver)
    : _camera(resolver.TryResolve<engine::Camera>().get()), _bus(resolver.TryResolve<engine::MessageBus>()) {}

// The pipeline holds a callback that captures this, so it must be withdrawn before the object is
// gone.
OutlineModule::~OutlineModule() {
    engine::RenderPipeline::RemoveDrawSource(this);
}

void OutlineModule::Start() {
    // A second run would register the draw source and subscribe again.
    if (_started) return;
    _started = true;
    engine::RenderPipeline::AddDrawSource(this, [this] { QueueDraws(); });
    _fillShader = engine::Shader::Find("Custom/Outline Fill");
    _maskShader = engine::Shader::Find("Custom/Outline Mask");
    // The error names a single shader: the mask only if the fill was found, so with both missing
    // it names the fill.
    if (!CanDraw()) {
        // Outlines are a help, not the game: play on without them.
        engine::Log::Error("[Outline] Shader \"{}\" not found; outlines are not drawn",
                           _fillShader ? "Custom/Outline Mask" : "Custom/Outline Fill");
    } else {
        using engine::CompareFunction::Always, engine::CompareFunction::LessEqual,
            engine::CompareFunction::Greater;
        // Five materials are enough, because no mode asks for a mask with the Greater test.
        _fillAlwaysMaterial = MakeMaterial(_fillShader, "Outline Fill Always", Always);
        _fillLessEqualMaterial = MakeMaterial(_fillShader, "Outline Fill LessEqual", LessEqual);
        _fillGreaterMaterial = MakeMaterial(_fillShader, "Outline Fill Greater", Greater);
        _maskAlwaysMaterial = MakeMaterial(_maskShader, "Outline Mask Always", Always);
        _maskLessEqualMaterial = MakeMaterial(_maskShader, "Outline Mask LessEqual", LessEqual);
    }
    // Since indices are not restarted, an entity kept from the old scene does not match a new one,
    // and a late Remove with it leaves the new outlines alone.
    if (_bus)
        _scenePostLoad = _bus->Subscribe<ScenePostLoadMessage>([this](const ScenePostLoadMessage&) {
            // the last scene's objects are gone; indices keep counting
            _entities.clear();
        });
}

// The materials exist only once Start has found both shaders, hence the check before any
// dereference. LessEqual keeps the fill where nothing nearer covers it, Greater where something
// does.
const engine::Material& OutlineModule::FillMaterial(OutlineRenderMode mode) const {
    if (!CanDraw()) throw std::logic_error("outline shaders are missing");
    switch (mode) {
        case OutlineRenderMode::All:
        case OutlineRenderMode::OutlineAndSilhouette:
            return *_fillAlwaysMaterial;
        case OutlineRenderMode::Visible:
            return *_fillLessEqualMaterial;
        case OutlineRenderMode::Hidden:
        case OutlineRenderMode::SilhouetteOnly:
            return *_fillGreaterMaterial;
    }
    throw std::out_of_range("mode");
}

// With the LessEqual mask only the visible pixels of the mesh are marked, so the fill can still
// show over its covered parts as a silhouette. The Always mask marks the covered pixels too,
// leaving just the rim.
const engine::Material& OutlineModule::MaskMaterial(OutlineRenderMode mode) const {
    if (!CanDraw()) throw std::logic_error("outline shaders are missing");
    switch (mode) {
        case OutlineRenderMode::All:
        case OutlineRenderMode::Visible:
        case OutlineRenderMode::Hidden:
            return *_maskAlwaysMaterial;
        case OutlineRenderMode::OutlineAndSilhouette:
        case OutlineRenderMode::SilhouetteOnly:
            return *_maskLessEqualMaterial;
    }
    throw std::out_of_range("mode");
}

// Vertices are grouped by exactly equal coordinates, which joins those a mesh duplicates at hard
// edges. Three corner vertices with normals (1,0,0), (0,1,0) and (0,0,1) sum to (1,1,1) and all
// get about (0.33,0.33,0.33); the average is not scaled back to unit length.
std::vector<engine::Vector3> OutlineModule::SmoothNormals(const engine::Mesh& mesh) {
    const auto& vertices = mesh.vertices();
    const auto& normals = mesh.normals();
    std::map<std::tuple<float, float, float>, int> groupOf;
    std::vector<engine::Vector3> sums;
    std::vector<int> counts, vertexGroup(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        auto key = std::make_tuple(vertices[i].x, vertices[i].y, vertices[i].z);
        // The current size of sums is the index a new group would get; for a known position the
        // stored index stays.
        auto [it, added] = groupOf.try_emplace(key, static_cast<int>(sums.size()));
        if (added) {
            sums.push_back({});
            counts.push_back(0);
        }
        int g = it->second;
        vertexGroup[i] = g;
        // A vertex without a normal adds nothing to the sum but still counts in the divisor.
        if (i < normals.size()) sums[g] = sums[g] + normals[i];
        ++counts[g];
    }
    std::vector<engine::Vector3> result(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        int g = vertexGroup[i];
        result[i] = sums[g] / static_cast<float>(counts[g]);
    }
    return result;
}

const engine::Mesh& OutlineModule::PrepareMesh(const engine::Mesh& mesh) {
    // Creates an empty entry for a mesh seen for the first time; its null mesh pointer means
    // nothing is baked yet.
    Baked& baked = _bakedMeshes[mesh.uid()];
    if (baked.mesh && baked.sourceVersion == mesh.version()) return *baked.mesh;
    auto& smooth = _smoothNormalsByMesh[mesh.uid()];
    // Reaching this line with a copy already baked means the source's version has changed, so the
    // kept normals are out of date too.
    if (smooth.empty() || baked.mesh) smooth = SmoothNormals(mesh);
    baked.sourceVersion = mesh.version();
    baked.mesh = std::make_unique<engine::Mesh>(mesh);
    baked.mesh->SetUVs(3, smooth);
    int count = baked.mesh->subMeshCount();
    // With two sub-meshes the full triangle list becomes a third, at index 2. A single sub-mesh
    // already holds everything at index 0, so in both cases the last one is what QueueDraws needs.
    if (count > 1) {
        auto all = baked.mesh->triangles();
        baked.mesh->SetSubMeshCount(count + 1);
        baked.mesh->SetTriangles(std::move(all), count);
    }
    return *baked.mesh;
}

OutlineEntity OutlineModule::Add(engine::GameObject* target, const engine::MeshPtr& mesh, engine::Color color,
                                 float width, OutlineRenderMode mode) {
    // Baking here puts the cost on registration instead of the first frame drawn. A null mesh is
    // accepted, but its entry is passed over when drawing.
    if (mesh) PrepareMesh(*mesh);
    OutlineEntity entity{_nextEntityIdx++, target, mesh, color, width, mode};
    _entities.push_back(entity);
    return entity;
}

// Only the index is compared; an entity that is no longer registered is ignored.
void OutlineModule::Remove(const OutlineEntity& entity) {
    auto it = std::find(_entities.begin(), _entities.end(), entity);
    if (it != _entities.end()) _entities.erase(it);
}

void OutlineModule::QueueDraws() {
    if (_isRenderBlocked || !CanDraw()) return;
    const engine::Camera* camera = _camera.Get();
    for (const auto& e : _entities) {
        auto* target = e.Target.Get();
        // Skipped entries stay in the list, so an outline returns by itself once its target is
        // active again.
        if (!target || !target->activeInHierarchy() || !e.Mesh || e.Mesh->subMeshCount() == 0) continue;
        auto* t = target->transform();
        auto matrix = engine::Matrix4x4::TRS(t->position(), t->rotation(), t->lossyScale());
        _propertyBlock.Clear();
        _propertyBlock.SetColor(OutlineColorId(), e.Color);
        // Zero width leaves the fill at the mesh's own shape, so no rim appears around a
        // silhouette.
        _propertyBlock.SetFloat(OutlineWidthId(),
                                e.RenderMode == OutlineRenderMode::SilhouetteOnly ? 0 : e.Width);
        // Asking again each frame picks up a mesh changed since Add; an unchanged one costs only a
        // cache look-up.
        const engine::Mesh& mesh = PrepareMesh(*e.Mesh);
        int subMesh = mesh.subMeshCount() - 1;
        engine::Graphics::DrawMesh(mesh, matrix, FillMaterial(e.RenderMode), 0, camera, subMesh,
                                   &_propertyBlock);
        engine::Graphics::DrawMesh(mesh, matrix, MaskMaterial(e.RenderMode), 0, camera, subMesh,
                                   &_propertyBlock);
    }
}

}  // namespace tidewind
