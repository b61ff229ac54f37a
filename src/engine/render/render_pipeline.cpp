/*
 * Turns the scene's live objects into one RenderFrame. Build lets the draw sources queue immediate
 * draws, clears the frame, picks the light, then runs AddCameraPass for each enabled camera in
 * depth order. That gathers commands in shared scratch lists, sorts small keys, appends the
 * commands in key order and then adds the particles; canvases come last. A pass refers to its
 * commands by index range in the frame's one list. The null backend copies the frame and records
 * its outline draws instead of drawing.
 */
#include "engine/render/render_pipeline.h"

#include <algorithm>

#include "engine/object/game_object.h"
#include "engine/render/graphics.h"
#include "engine/render/light.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"

namespace tidewind::engine {

const ShaderProperty* DrawCommand::FindProperty(int id) const {
    if (slotBlock)
        if (auto* p = slotBlock->properties().Find(id)) return p;
    if (block)
        if (auto* p = block->properties().Find(id)) return p;
    return material ? material->properties().Find(id) : nullptr;
}

Vector4 DrawCommand::GetVector(int id) const {
    auto* p = FindProperty(id);
    // An unset property reads as zero, which GetFloat and GetColor pass on.
    return p ? p->value : Vector4{};
}

namespace {

// The sort key of a command kept apart from it, so sorting moves little.
// Sequence numbers break every tie so an unstable sort gives a stable order.
struct Keyed {
    int renderQueue;
    float distance;
    int64_t sequence;
    int index;
    bool transparent() const { return renderQueue > RenderQueue::GeometryLast; }
};

bool DrawsBefore(const Keyed& a, const Keyed& b) {
    if (a.transparent() != b.transparent()) return !a.transparent();
    if (a.renderQueue != b.renderQueue) return a.renderQueue < b.renderQueue;
    // Both commands are of the same kind by now. Transparent ones go far to near so that each
    // blends over what lies behind it; opaque ones go near to far so that depth testing can drop
    // hidden pixels early.
    if (a.distance != b.distance) return a.transparent() ? a.distance > b.distance : a.distance < b.distance;
    return a.sequence < b.sequence;
}

struct Scratch {
    std::vector<const Camera*> cameras;
    std::vector<Keyed> keyed;
    std::vector<DrawCommand> unsorted;
    void Add(const DrawCommand& c, int64_t sequence) {
        keyed.push_back({c.renderQueue, c.distance, sequence, static_cast<int>(unsorted.size())});
        unsorted.push_back(c);
    }
};
Scratch& GetScratch() {
    static Scratch s;
    return s;
}

float EyeDepth(const Matrix4x4& view, Vector3 world) {
    // View space looks down negative z, so the sign is turned to make depth grow with distance.
    return -view.MultiplyPoint3x4(world).z;
}

void AddCameraPass(RenderFrame& frame, const Camera* camera) {
    auto& scratch = GetScratch();
    // Only the per-pass lists are emptied. The camera list in the same scratch must stay, since
    // Build is looping over it.
    scratch.keyed.clear();
    scratch.unsorted.clear();
    CameraPass pass;
    pass.camera = camera;
    pass.view = camera->worldToCameraMatrix();
    pass.projection = camera->projectionMatrix();
    pass.position = camera->transform() ? camera->transform()->position() : Vector3{};
    pass.clearFlags = camera->clearFlags;
    pass.backgroundColor = camera->backgroundColor;
    pass.firstCommand = static_cast<int>(frame.commands.size());

    for (const Renderer* r : Renderer::All()) {
        if (!r->isActiveAndEnabled()) continue;
        int layer = r->gameObject()->layer();
        if (!camera->DrawsLayer(layer)) continue;
        const Mesh* mesh = r->drawnMesh();
        if (!mesh || mesh->subMeshCount() == 0) continue;
        Matrix4x4 matrix = r->localToWorldMatrix();
        float distance = EyeDepth(pass.view, matrix.MultiplyPoint3x4(mesh->bounds().center));
        const auto& materials = r->sharedMaterials();
        for (int i = 0; i < static_cast<int>(materials.size()); ++i) {
            const Material* material = materials[i].get();
            // An empty slot is skipped but still counted, so the materials after it keep their own
            // sub-meshes and slot blocks.
            if (!material) continue;
            DrawCommand c;
            c.mesh = mesh;
            // Extra materials draw the last sub-mesh again, as layered passes.
            c.subMesh = std::min(i, mesh->subMeshCount() - 1);
            c.material = material;
            c.block = r->propertyBlock();
            c.slotBlock = r->slotPropertyBlock(i);
            c.matrix = matrix;
            c.layer = layer;
            c.renderQueue = material->renderQueue();
            c.distance = distance;
            c.renderer = r;
            // Ties go by renderer, then by slot: id 7, slot 2 gives 7170. Slots must stay below
            // 1024, or they run into the next id's numbers.
            scratch.Add(c, static_cast<int64_t>(r->GetInstanceID()) * 1024 + i);
        }
    }
    // Immediate draws after the renderers they tie with, in issue order.
    const int64_t immediateBase = int64_t{1} << 52;
    auto& immediate = detail::ImmediateDraws::Get();
    for (int i = 0; i < immediate.count(); ++i) {
        const auto& d = immediate.at(i);
        // A draw aimed at one camera goes to that camera whatever its layer; the others go by
        // layer.
        if (d.camera ? d.camera != camera : !camera->DrawsLayer(d.layer)) continue;
        DrawCommand c;
        c.mesh = d.mesh;
        c.subMesh = d.subMesh;
        c.material = d.material;
        c.block = immediate.block(d);
        c.matrix = d.matrix;
        c.layer = d.layer;
        c.renderQueue = d.material->renderQueue();
        c.distance = EyeDepth(pass.view, d.matrix.MultiplyPoint3x4(d.mesh->bounds().center));
        scratch.Add(c, immediateBase + i);
    }
    std::sort(scratch.keyed.begin(), scratch.keyed.end(), DrawsBefore);
    for (auto& k : scratch.keyed) frame.commands.push_back(scratch.unsorted[k.index]);
    pass.commandCount = static_cast<int>(frame.commands.size()) - pass.firstCommand;
    // Reads the pass's view and camera and fills in its particle range, so it must run before the
    // pass is copied into the frame.
    CollectParticles(frame, pass);
    frame.cameras.push_back(pass);
}

struct DrawSource {
    const void* owner;
    std::function<void()> queueDraws;
};
std::vector<DrawSource>& DrawSources() {
    static std::vector<DrawSource> sources;
    return sources;
}
}  // namespace

void RenderPipeline::AddDrawSource(const void* owner, std::function<void()> queueDraws) {
    // Keeps one entry per owner: adding again replaces the old callback and moves it to the end of
    // the calling order.
    RemoveDrawSource(owner);
    DrawSources().push_back({owner, std::move(queueDraws)});
}

void RenderPipeline::RemoveDrawSource(const void* owner) {
    auto& sources = DrawSources();
    std::erase_if(sources, [owner](const DrawSource& s) { return s.owner == owner; });
}

void RenderPipeline::Build(RenderFrame& frame) {
    // Sources run before the cameras, which read what they queued. A callback must not add or
    // remove sources, as that would invalidate this loop.
    for (const auto& source : DrawSources()) source.queueDraws();
    frame.Clear();
    frame.width = Screen::width();
    frame.height = Screen::height();

    // The lowest instance id: the same light every frame whatever the list order.
    const Light* light = nullptr;
    for (const Light* l : Light::All())
        if (l->isActiveAndEnabled() && l->type == LightType::Directional &&
            (!light || l->GetInstanceID() < light->GetInstanceID()))
            light = l;
    if (light) {
        frame.hasLight = true;
        frame.light = {light->transform()->forward(), light->color, light->intensity};
    }

    auto& cameras = GetScratch().cameras;
    cameras.clear();
    for (const Camera* c : Camera::All())
        if (c->isActiveAndEnabled()) cameras.push_back(c);
    // Lower depths draw first, so cameras with higher ones draw over them; the id settles ties the
    // same way each frame.
    std::sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) {
        if (a->depth != b->depth) return a->depth < b->depth;
        return a->GetInstanceID() < b->GetInstanceID();
    });
    for (const Camera* c : cameras) AddCameraPass(frame, c);
    // Cleared only after the last camera, as each pass reads the same queue; left in place, the
    // draws would show again next frame.
    detail::ImmediateDraws::Get().Clear();

    CollectCanvases(frame);
}

void NullRenderBackend::Render(const RenderFrame& frame) {
    // The assign calls reuse storage already held. Copied commands, sprites and texts still point
    // at scene objects, so those pointers are good only while the objects live.
    _last.width = frame.width;
    _last.height = frame.height;
    _last.cameras.assign(frame.cameras.begin(), frame.cameras.end());
    _last.commands.assign(frame.commands.begin(), frame.commands.end());
    _last.particles.assign(frame.particles.begin(), frame.particles.end());
    _last.hasLight = frame.hasLight;
    _last.light = frame.light;
    _last.ambient = frame.ambient;
    _last.canvas.assign(frame.canvas.begin(), frame.canvas.end());
    CollectOutlines(frame, _outlines);
    ++_frames;
}

// Goes pass by pass, so a mesh outlined for two cameras gives two records, in drawing order.
// Colour, width and depth test come through the property lookup, so a block's value wins over the
// material's.
void NullRenderBackend::CollectOutlines(const RenderFrame& frame, std::vector<OutlineRecord>& out) {
    out.clear();
    for (const CameraPass& pass : frame.cameras)
        for (int i = 0; i < pass.commandCount; ++i) {
            const DrawCommand& c = frame.commands[pass.firstCommand + i];
            const Shader* shader = c.material ? c.material->shader() : nullptr;
            if (!shader || shader->kind() != ShaderKind::OutlineFill) continue;
            out.push_back({pass.camera, c.mesh, c.subMesh, c.matrix, c.GetColor(ShaderIds::OutlineColor()),
                           c.GetFloat(ShaderIds::OutlineWidth()), static_cast<int>(c.GetFloat(ShaderIds::ZTest()))});
        }
}

}  // namespace tidewind::engine
