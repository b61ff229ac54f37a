/*
 * Births, moves and collects CPU particles for drawing. Play arms a run and Simulate, called from
 * Update, carries it: a waiting burst is born first, live particles then move or die, and the
 * birth debt becomes new ones through Emit and ShapeDirection. CollectParticles reads the
 * registered systems once per camera pass, appends the particles of those on the camera's layers
 * to the frame and sorts that pass's range by depth.
 */
#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "engine/object/game_object.h"
#include "engine/render/instance_list.h"
#include "engine/render/render_frame.h"
#include "engine/render/sprite_prefetch.h"
#include "engine/time/time.h"

namespace tidewind::engine {

using Instances = detail::InstanceList<ParticleSystem>;

ParticleSystem::ParticleSystem() {
    Instances::Add(this, _registryIndex);
}

// A clone takes the template's settings, never its live particles.
ParticleSystem::ParticleSystem(const ParticleSystem& other) : Component(other), ParticleSettings(other) {
    Instances::Add(this, _registryIndex);
}

ParticleSystem::~ParticleSystem() {
    Instances::Remove(_registryIndex, &ParticleSystem::_registryIndex);
}

const std::vector<ParticleSystem*>& ParticleSystem::All() {
    return Instances::All();
}

void ParticleSystem::OnEnable() {
    // an effect is switched on (or pooled) ahead of its play: its picture is decoded meanwhile
    SpritePrefetch::Want(sprite, SpriteUse::Texture);
    if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
    _playing = false;
    _pendingBurst = false;
    Clear();
}

void ParticleSystem::Play() {
    ++_plays;
    uint64_t name = 1469598103934665603ull;
    if (gameObject())
        for (char c : gameObject()->name()) name = (name ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    // The seed fills the high 32 bits and the play count the low ones, so neither hides the other:
    // seed 3 on its second play gives 0x300000002 before the name hash is mixed in. Equal names,
    // seeds and counts repeat the same random sequence.
    _random.Seed(name ^ (static_cast<uint64_t>(seed) << 32) ^ _plays);
    _playing = true;
    _time = 0;
    _emitDebt = 0;
    // The burst waits for the first step, so a clone placed after it was switched on
    // bursts where it was put.
    _pendingBurst = burstCount > 0;
    // Forgets where the last run ended; otherwise an emitter moved since then would pay for the
    // jump in births and spread them along it.
    _hasLastPosition = false;
}

void ParticleSystem::Stop() {
    _playing = false;
    _pendingBurst = false;
}

void ParticleSystem::Clear() {
    _particles.clear();
}

void ParticleSystem::Update() {
    Simulate(Time::deltaTime());
}

Vector3 ParticleSystem::WorldPosition(const Particle& p) const {
    if (simulationSpace == ParticleSimulationSpace::World || !transform()) return p.position;
    return transform()->TransformPoint(p.position);
}

// Returns a unit direction and writes the birth offset, both in emitter space. The shape decides
// how many values are drawn from _random, and later particles depend on that order.
Vector3 ParticleSystem::ShapeDirection(Vector3& offset) {
    constexpr float kTau = 6.28318531f;
    float phi = _random.Range(0.0f, kTau);
    Vector3 dir;
    switch (shape) {
        case ParticleShape::Sphere:
        case ParticleShape::Hemisphere: {
            float z = _random.Range(-1.0f, 1.0f);
            float r = std::sqrt(std::max(0.0f, 1 - z * z));
            dir = {r * std::cos(phi), z, r * std::sin(phi)};
            if (shape == ParticleShape::Hemisphere) dir.y = std::abs(dir.y);
            offset = dir * (shapeRadius * _random.Value());
            break;
        }
        case ParticleShape::Cone: {
            float theta = _random.Range(0.0f, shapeAngle) * (kTau / 360);
            dir = {std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
            // The square root spreads births evenly over the base disc: a draw of 0.25 lands at
            // half the radius, which encloses a quarter of the area. Sharing phi with the
            // direction makes particles born off centre lean outwards.
            float r = shapeRadius * std::sqrt(_random.Value());
            offset = {r * std::cos(phi), 0, r * std::sin(phi)};
            break;
        }
        case ParticleShape::Circle:
            dir = {std::cos(phi), 0, std::sin(phi)};
            offset = dir * shapeRadius;
            break;
    }
    return dir;
}

void ParticleSystem::Emit(int count) {
    // In a full system this is zero or less and the loop does not run. Births over the limit are
    // lost, not postponed, since Simulate has already crossed them off.
    count = std::min(count, maxParticles - particleCount());
    Transform* t = transform();
    bool world = simulationSpace == ParticleSimulationSpace::World && t;
    Vector3 here = t ? t->position() : Vector3{};
    // Without a last position both ends are the same point. Four births use 1/4, 2/4, 3/4 and all
    // of the way, so the last one is born where the emitter is now.
    Vector3 from = _hasLastPosition ? _lastPosition : here;
    for (int i = 0; i < count; ++i) {
        Particle p;
        Vector3 offset;
        Vector3 dir = ShapeDirection(offset);
        float speed = _random.Range(startSpeed.x, startSpeed.y);
        // The floor keeps age / lifetime in CollectParticles from dividing by zero.
        p.lifetime = std::max(0.01f, _random.Range(startLifetime.x, startLifetime.y));
        p.size = _random.Range(startSize.x, startSize.y);
        p.spin = _random.Range(startSpin.x, startSpin.y);
        p.rotation = _random.Range(0.0f, 360.0f);
        // Drawn even when there is no second colour, so setting one does not shift the random
        // values of later particles.
        float mix = _random.Value();
        p.tint = startColorAlt.a < 0 ? startColor : Color::Lerp(startColor, startColorAlt, mix);
        if (world) {
            // Births spread along the way the emitter came this step, so a fast trail stays whole.
            Vector3 base = Vector3::LerpUnclamped(from, here, (i + 1.0f) / count);
            p.position = base + t->TransformDirection(offset);
            p.velocity = t->TransformDirection(dir) * speed;
        } else {
            p.position = offset;
            p.velocity = dir * speed;
        }
        _particles.push_back(p);
    }
}

void ParticleSystem::Simulate(float dt) {
    if (_pendingBurst) {
        _pendingBurst = false;
        Emit(burstCount);
    }
    // Clamped so that a long step halts a particle and does not turn it round: drag 5 over 0.5 s
    // would give -1.5.
    float keep = std::max(0.0f, 1 - drag * dt);
    for (size_t i = 0; i < _particles.size();) {
        Particle& p = _particles[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The last particle takes the dead one's slot and i stays put, so the moved one still
            // gets its step. Nothing is shifted, but birth order is lost.
            p = _particles.back();
            _particles.pop_back();
            continue;
        }
        p.velocity.y -= gravity * dt;
        p.velocity = p.velocity * keep;
        p.position = p.position + p.velocity * dt;
        p.rotation += p.spin * dt;
        ++i;
    }
    Transform* t = transform();
    Vector3 here = t ? t->position() : Vector3{};
    // These births come after the ageing loop and first move in the next step; a burst, born
    // above, already moves in this one.
    if (isEmitting()) {
        _emitDebt += rateOverTime * dt;
        if (rateOverDistance > 0 && _hasLastPosition)
            _emitDebt += Vector3::Distance(_lastPosition, here) * rateOverDistance;
        // Whole particles are born and the fraction is carried over: at 24 per second and steps of
        // 1/60 s the debt goes 0.4, 0.8, 1.2, so the third step bears one and keeps 0.2.
        int n = static_cast<int>(_emitDebt);
        _emitDebt -= static_cast<float>(n);
        if (n > 0) Emit(n);
    }
    _lastPosition = here;
    _hasLastPosition = true;
    // The step that ends a run still takes this branch, so the switch-off below waits for a later
    // step.
    if (_playing) {
        _time += dt;
        if (!looping && _time >= duration) _playing = false;
    } else if (_particles.empty() && !_pendingBurst && stopAction == ParticleStopAction::Disable &&
               gameObject() && gameObject()->activeSelf()) {
        // A finished one-shot switches itself off (the pools take it back then).
        gameObject()->SetActive(false);
    }
}

void CollectParticles(RenderFrame& frame, CameraPass& pass) {
    pass.firstParticle = static_cast<int>(frame.particles.size());
    for (const ParticleSystem* s : ParticleSystem::All()) {
        if (!s->isActiveAndEnabled() || s->particles().empty()) continue;
        if (!pass.camera->DrawsLayer(s->gameObject()->layer())) continue;
        for (const auto& p : s->particles()) {
            float t = p.age / p.lifetime;
            ParticleSprite sprite;
            sprite.position = s->WorldPosition(p);
            sprite.size = p.size * Mathf::LerpUnclamped(1, s->endSizeMultiplier, t);
            sprite.rotation = p.rotation;
            Color over = Color::Lerp(Color::white(), s->endColor, t);
            sprite.color = {p.tint.r * over.r, p.tint.g * over.g, p.tint.b * over.b, p.tint.a * over.a};
            sprite.sprite = s->sprite;
            sprite.additive = s->additive;
            sprite.system = s;
            frame.particles.push_back(sprite);
        }
    }
    pass.particleCount = static_cast<int>(frame.particles.size()) - pass.firstParticle;
    // Far to near: blended sprites over one another.
    const Matrix4x4& view = pass.view;
    // Each depth once, equal depths in the order made; the lists are kept, so a frame allocates
    // nothing (a stable sort takes a buffer each time).
    static std::vector<std::pair<float, int>> order;
    static std::vector<ParticleSprite> sorted;
    order.clear();
    for (int i = pass.firstParticle; i < static_cast<int>(frame.particles.size()); ++i) {
        const float z = view.MultiplyPoint3x4(frame.particles[i].position).z;
        // View space looks down negative z, so rising z runs far to near. A NaN would break the
        // ordering std::sort relies on, so it is placed at the far end.
        order.push_back({std::isnan(z) ? -std::numeric_limits<float>::infinity() : z, i});
    }
    std::sort(order.begin(), order.end());
    sorted.clear();
    for (const auto& [z, i] : order) sorted.push_back(frame.particles[i]);
    std::copy(sorted.begin(), sorted.end(), frame.particles.begin() + pass.firstParticle);
}

}  // namespace tidewind::engine
