#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/math.h"
#include "engine/object/component.h"
#include "engine/random/random.h"

namespace tidewind::engine {

struct RenderFrame;
struct CameraPass;
class Camera;

enum class ParticleShape {
    Sphere = 0,      // any direction
    Hemisphere = 1,  // any direction above the emitter's plane
    Cone = 2,        // within `shapeAngle` degrees of the emitter's up axis
    Circle = 3,      // outwards along the emitter's ground plane, from a ring of `shapeRadius`
};

enum class ParticleSimulationSpace { Local = 0, World = 1 };

// What a system does when it has stopped and its last particle has gone.
enum class ParticleStopAction { None = 0, Disable = 1 };

// What a particle system's template sets; kept apart so a clone copies all of it at once.
struct ParticleSettings {
    float duration = 1;
    bool looping = false;
    bool playOnAwake = true;
    Vector2 startLifetime{0.6f, 1.0f};  // each range: (least, most)
    Vector2 startSpeed{1, 2};
    Vector2 startSize{0.1f, 0.2f};
    Vector2 startSpin{0, 0};  // degrees per second
    Color startColor = Color::white();
    // A second start colour: each particle takes a random mix of the two. Unset (negative
    // alpha): every particle takes `startColor`.
    Color startColorAlt{1, 1, 1, -1};
    // What a particle's start colour is multiplied by at the end of its life.
    Color endColor{1, 1, 1, 0};
    float endSizeMultiplier = 1;
    float gravity = 0;  // units per second squared, down the emitter's up axis
    float drag = 0;     // share of speed lost per second
    float rateOverTime = 0;
    float rateOverDistance = 0;  // per unit the emitter travels: trails
    int burstCount = 0;          // all at once when a play starts
    ParticleShape shape = ParticleShape::Sphere;
    float shapeRadius = 0;
    float shapeAngle = 25;
    ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::Local;
    ParticleStopAction stopAction = ParticleStopAction::None;
    int maxParticles = 200;
    std::string sprite;
    bool additive = false;
    int seed = 0;
};

// A small CPU particle system: camera-facing sprites born from a shape, moving, falling,
// fading and growing over their life. Each play draws from its own generator (seeded by
// `seed` and how often it has played), so a headless run stays a pure function of its
// inputs and the game's shared generator is left alone.
class ParticleSystem : public Component, public ParticleSettings {
public:
    struct Particle {
        Vector3 position;  // in world space, or the emitter's space for a local system
        Vector3 velocity;
        float age = 0, lifetime = 1;
        float size = 0.1f;
        float rotation = 0, spin = 0;
        Color tint = Color::white();
    };

    ParticleSystem();
    ParticleSystem(const ParticleSystem& other);
    ~ParticleSystem() override;

    void Play();
    // Ends emission; particles alive finish their lives.
    void Stop();
    // Drops every particle at once.
    void Clear();
    bool isPlaying() const { return _playing; }
    bool isEmitting() const { return _playing && (looping || _time < duration); }
    // Playing or with particles still alive.
    bool IsAlive() const { return _playing || !_particles.empty(); }
    int particleCount() const { return static_cast<int>(_particles.size()); }
    const std::vector<Particle>& particles() const { return _particles; }
    // Moves the system on by dt seconds; the frame loop calls it with the scaled delta.
    void Simulate(float dt);
    Vector3 WorldPosition(const Particle& p) const;

    static const std::vector<ParticleSystem*>& All();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void Emit(int count);
    Vector3 ShapeDirection(Vector3& offset);

    std::vector<Particle> _particles;
    RandomGenerator _random;
    bool _playing = false;
    bool _pendingBurst = false;
    float _time = 0;
    float _emitDebt = 0;
    Vector3 _lastPosition;
    bool _hasLastPosition = false;
    uint32_t _plays = 0;
    size_t _registryIndex = 0;
};

// Queues every running system's particles that the pass's camera sees, far to near.
void CollectParticles(RenderFrame& frame, CameraPass& pass);

}  // namespace tidewind::engine
