/*
 * Turns particles into camera-facing triangles on the CPU and draws them in runs that share a
 * sprite and a blend mode. Initialize has to succeed before anything appears, since Draw returns
 * at once without a linked program. Draw walks the pass's slice of the frame's particles in the
 * order given, rebuilding _vertices and refilling the one vertex buffer for each run it draws.
 */
#include "engine/render/gl_particles.h"

#include <epoxy/gl.h>

#include <cmath>
#include <cstdint>
#include <tuple>

namespace tidewind::engine {

namespace {
const char* kParticleVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

const char* kParticleFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTexture, vUv); }
)";

// Per vertex: position 3, uv 2, colour 4.
constexpr int kStride = 9;
}  // namespace

// Ids still at zero were never created, so a pass that was not initialized, or whose link failed,
// makes no GL calls here.
GLParticlePass::~GLParticlePass() {
    if (_vbo) glDeleteBuffers(1, &_vbo);
    if (_vao) glDeleteVertexArrays(1, &_vao);
    if (_program) glDeleteProgram(_program);
}

bool GLParticlePass::Initialize() {
    _program = detail::LinkGLProgram(kParticleVertex, kParticleFragment);
    if (!_program) return false;
    _viewProjection = glGetUniformLocation(_program, "uViewProjection");
    _texture = glGetUniformLocation(_program, "uTexture");
    glGenVertexArrays(1, &_vao);
    glGenBuffers(1, &_vbo);
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    // Each tuple is location, float count and offset in floats: colour starts at float 5, or byte
    // 20 of a 36-byte vertex. The pointer call records the buffer bound at that moment, so _vbo
    // must be bound first.
    for (auto [loc, size, offset] : {std::tuple{0, 3, 0}, std::tuple{2, 2, 3}, std::tuple{3, 4, 5}}) {
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, size, GL_FLOAT, GL_FALSE, kStride * sizeof(float),
                              reinterpret_cast<void*>(static_cast<uintptr_t>(offset * sizeof(float))));
    }
    glBindVertexArray(0);
    return true;
}

void GLParticlePass::Draw(const RenderFrame& frame, const CameraPass& pass,
                          const std::function<unsigned(std::string_view)>& texture) {
    if (!_program || pass.particleCount == 0) return;
    glUseProgram(_program);
    Matrix4x4 vp = pass.projection * pass.view;
    glUniformMatrix4fv(_viewProjection, 1, GL_FALSE, vp.m.data());
    glUniform1i(_texture, 0);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // With depth writes on, a near particle would hide those drawn after it instead of blending
    // with them.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_BLEND);
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    // The camera's right and up axes: the rows of the view's turn.
    Vector3 right{pass.view(0, 0), pass.view(0, 1), pass.view(0, 2)};
    Vector3 up{pass.view(1, 0), pass.view(1, 1), pass.view(1, 2)};
    const float uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const float sx[4] = {-1, -1, 1, 1}, sy[4] = {-1, 1, 1, -1};
    // Two triangles share the diagonal from corner 0 to corner 2, so each particle takes six
    // vertices.
    const int order[6] = {0, 1, 2, 0, 2, 3};
    // Runs of one sprite and one blend go in one draw.
    int begin = pass.firstParticle, end = pass.firstParticle + pass.particleCount;
    while (begin < end) {
        const ParticleSprite& head = frame.particles[begin];
        int stop = begin + 1;
        // Only neighbours are joined: sprites A, A, B, A make three runs, because gathering all
        // the A's would break the blending order.
        while (stop < end && frame.particles[stop].sprite == head.sprite &&
               frame.particles[stop].additive == head.additive)
            ++stop;
        const unsigned tex = texture(head.sprite);
        if (tex == 0) {  // its picture is not decoded yet
            begin = stop;
            continue;
        }
        _vertices.clear();
        for (int i = begin; i < stop; ++i) {
            const ParticleSprite& p = frame.particles[i];
            float half = p.size * 0.5f;
            // Degrees to radians. At 90, c is about 0 and s about 1, so corner (-1, -1) moves to
            // (1, -1), a counter-clockwise turn in the right/up plane.
            float a = p.rotation * 0.0174532925f, c = std::cos(a), s = std::sin(a);
            for (int k : order) {
                float x = sx[k] * c - sy[k] * s, y = sx[k] * s + sy[k] * c;
                Vector3 v = p.position + right * (x * half) + up * (y * half);
                _vertices.insert(_vertices.end(), {v.x, v.y, v.z, uv[k][0], uv[k][1], p.color.r, p.color.g,
                                                   p.color.b, p.color.a});
            }
        }
        // At alpha 0.25 normal blending keeps 0.75 of what is behind, while additive keeps all of
        // it and adds a quarter of the sprite's colour.
        glBlendFunc(GL_SRC_ALPHA, head.additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        glBindTexture(GL_TEXTURE_2D, tex);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_vertices.size() * sizeof(float)),
                     _vertices.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(_vertices.size() / kStride));
        begin = stop;
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    // Depth clears obey this mask too, so leaving it off would stop a later clear from working.
    glDepthMask(GL_TRUE);
}

}  // namespace tidewind::engine
