#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "engine/math/math.h"
#include "engine/object/component.h"
#include "engine/render/ray.h"

namespace tidewind::engine {

class Mesh;
using MeshPtr = std::shared_ptr<Mesh>;
class Collider;
class Rigidbody;

namespace detail {
struct ColliderImpl;
struct BodyImpl;
class PhysicsWorld;
}  // namespace detail

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    Collider* collider = nullptr;
    Transform* transform() const;
};

// A shape on its object, placed by the object's world pose and lossy scale on
// the object's layer. Without a Rigidbody on it or above it, it stands still.
// Only a running collider (enabled, object active) takes part.
class Collider : public Component {
public:
    Collider();
    Collider(const Collider& other);
    ~Collider() override;

    // Reports overlaps instead of pushing back.
    bool isTrigger = false;
    // The Rigidbody on this object or its nearest parent.
    Rigidbody* attachedRigidbody() const;

protected:
    friend class detail::PhysicsWorld;
    void OnEnable() override;
    enum class Kind { Box, Sphere, Mesh };
    explicit Collider(Kind kind);
    Kind _kind;
    std::unique_ptr<detail::ColliderImpl> _impl;
};

class BoxCollider : public Collider {
public:
    BoxCollider() : Collider(Kind::Box) {}
    Vector3 center;
    Vector3 size{1, 1, 1};
};

class SphereCollider : public Collider {
public:
    SphereCollider() : Collider(Kind::Sphere) {}
    Vector3 center;
    // Scaled by the largest axis of the lossy scale.
    float radius = 0.5f;
};

// Triangles of a mesh, for track and floor pieces; stands still or moves
// kinematically (no dynamic body pushes it).
class MeshCollider : public Collider {
public:
    MeshCollider() : Collider(Kind::Mesh) {}
    MeshPtr sharedMesh;
};

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// A moving body made of the non-trigger colliders on its object and below it.
// Dynamic bodies are moved by the simulation, which writes their pose back to
// the transform after each fixed step; kinematic bodies follow their transform.
class Rigidbody : public Component {
public:
    Rigidbody();
    Rigidbody(const Rigidbody& other);
    ~Rigidbody() override;

    float mass = 1;
    // Velocity lost per second, as a fraction: v / (1 + drag * dt) each step.
    float drag = 0;
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    bool detectCollisions = true;
    float maxLinearVelocity = 1e16f;
    float maxAngularVelocity = 7;

    Vector3 velocity() const;
    void SetVelocity(Vector3 v);
    Vector3 angularVelocity() const;
    void SetAngularVelocity(Vector3 w);
    // The body's pose; setting it teleports the body and its transform.
    Vector3 position() const;
    void SetPosition(Vector3 p);
    Quaternion rotation() const;
    void SetRotation(Quaternion q);
    // Kinematic: moves there during the next step, pushing what is in the way.
    // Dynamic: placed there at the next step.
    void MovePosition(Vector3 p);
    void MoveRotation(Quaternion q);

    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);

protected:
    void OnEnable() override;

private:
    friend class detail::PhysicsWorld;
    std::unique_ptr<detail::BodyImpl> _impl;
};

// Told of trigger overlaps: components on either object of the pair (and on
// their bodies' objects) that implement it, after the fixed step that found it.
class ITriggerListener {
public:
    virtual ~ITriggerListener() = default;
    virtual void OnTriggerEnter(Collider* other) = 0;
    virtual void OnTriggerExit(Collider*) {}
};

namespace Physics {
constexpr int DefaultRaycastLayers = ~0;
// The nearest hit of a running, non-trigger collider on a layer in the mask;
// equal distances go to the collider created first.
bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = 1e30f,
             int layerMask = DefaultRaycastLayers);
Vector3 gravity();
void SetGravity(Vector3 gravity);
// One simulation step of `dt` seconds: transforms in, simulate, poses out,
// trigger events. The frame loop calls it after each fixed step's callbacks.
void Simulate(float dt);
// Drops the simulation and restores the default gravity; colliders and
// bodies that still exist join a fresh simulation at the next step.
void Reset();

// Thread CPU time spent in the simulation library's own step since the last ResetStepTimes,
// and the steps taken, for benchmarks.
struct StepTimes {
    double simulationSeconds = 0;
    int64_t steps = 0;
};
StepTimes GetStepTimes();
void ResetStepTimes();
}  // namespace Physics

// Layer names: "Default" is 0; an unnamed layer has no name and a name no layer (-1).
struct LayerMask {
    static int NameToLayer(std::string_view name);
    static std::string_view LayerToName(int layer);
    // Names layers 1 to 31; layer 0 stays "Default".
    static void SetLayerName(int layer, std::string_view name);
    static int GetMask(std::initializer_list<std::string_view> names);
};

// Declares the collider and body types to the template registry.
void RegisterPhysicsComponents();

}  // namespace tidewind::engine
