#pragma once
#include <functional>
#include <string_view>
#include <vector>

#include "engine/render/render_frame.h"

namespace tidewind::engine {

namespace detail {
// The GL backend's shader linking, shared with its particle pass; 0 (with a log line) on failure.
unsigned LinkGLProgram(const char* vertex, const char* fragment);
}  // namespace detail

// Draws a camera pass's particle sprites: camera-facing quads, depth-tested against the
// pass's meshes but not written to depth, blended (or added) in the frame's far-to-near order.
// Needs the backend's GL context for its whole life.
class GLParticlePass {
public:
    GLParticlePass() = default;
    GLParticlePass(const GLParticlePass&) = delete;
    GLParticlePass& operator=(const GLParticlePass&) = delete;
    ~GLParticlePass();
    bool Initialize();
    // `texture` gives the GL texture for a sprite name (a plain white one for none, 0 for one not
    // ready yet, whose particles are left out).
    void Draw(const RenderFrame& frame, const CameraPass& pass,
              const std::function<unsigned(std::string_view)>& texture);

private:
    unsigned _program = 0, _vao = 0, _vbo = 0;
    int _viewProjection = -1, _texture = -1;
    std::vector<float> _vertices;
};

}  // namespace tidewind::engine
