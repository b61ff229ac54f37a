#pragma once
#include <functional>

#include "engine/render/render_frame.h"

namespace tidewind::engine {

// Turns the scene (running cameras, renderers, lights, immediate draws and
// canvases) into a RenderFrame. Per camera, by ascending depth: opaque queues
// first, near to far, then transparent ones far to near; canvases follow, by
// sorting order. Reuses the frame's storage, so a steady scene allocates nothing.
class RenderPipeline {
public:
    static void Build(RenderFrame& frame);
    // Run at the start of every Build, in the order added: for draws that exist only to be seen
    // (outlines), so a frame that is never drawn does not pay for queuing them.
    static void AddDrawSource(const void* owner, std::function<void()> queueDraws);
    static void RemoveDrawSource(const void* owner);
    // Canvas items alone; part of Build.
    static void CollectCanvases(RenderFrame& frame);
};

// Draws a built frame somewhere.
class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual void Render(const RenderFrame& frame) = 0;
};

// An outline the last frame would have drawn: one per outline fill draw.
struct OutlineRecord {
    const Camera* camera = nullptr;
    const Mesh* mesh = nullptr;
    int subMesh = 0;
    Matrix4x4 matrix;
    Color color;
    float width = 0;
    int zTest = 0;
};

// Draws nothing and keeps what the last frame would have drawn, for headless
// runs and tests.
class NullRenderBackend : public RenderBackend {
public:
    void Render(const RenderFrame& frame) override;
    const RenderFrame& lastFrame() const { return _last; }
    int64_t framesRendered() const { return _frames; }
    // What the last frame outlined, in drawing order.
    const std::vector<OutlineRecord>& outlines() const { return _outlines; }
    static void CollectOutlines(const RenderFrame& frame, std::vector<OutlineRecord>& out);

private:
    RenderFrame _last;
    std::vector<OutlineRecord> _outlines;
    int64_t _frames = 0;
};

}  // namespace tidewind::engine
