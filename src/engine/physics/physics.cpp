/*
 * Runs a Bullet simulation on behalf of the engine's collider and body components and tells
 * listeners about trigger overlaps. Components register with one shared world when constructed and
 * join its walking lists when enabled. A step first sorts the colliders into standalone objects
 * and parts of bodies, then places the bodies from that sorting, steps Bullet once, copies the
 * results to the transforms and compares trigger pairs with those of the step before. That order
 * matters, since the body pass reads what the collider pass gathered. Ray casts use the same
 * shapes and poses but refresh them first, so they see changes made since the last step.
 */
#include "engine/physics/physics.h"

#include <btBulletDynamicsCommon.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/log/log.h"
#include "engine/object/component_registry.h"
#include "engine/object/game_object.h"
#include "engine/physics/step_timing.h"
#include "engine/render/mesh.h"
#include "engine/render/render_assets.h"
#include "engine/time/frame_loop.h"

namespace tidewind::engine {

namespace {

btVector3 ToBt(Vector3 v) {
    return {v.x, v.y, v.z};
}
Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion ToBt(Quaternion q) {
    return {q.x, q.y, q.z, q.w};
}
Quaternion FromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}
// The rotation is normalized because Bullet inverts such a transform by transposing its basis,
// which is right only for a pure rotation. Scale has no place here; it is baked into the shapes.
btTransform Pose(Vector3 p, Quaternion q) {
    return btTransform(ToBt(q.Normalized()), ToBt(p));
}
Vector3 Abs(Vector3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

constexpr Vector3 kDefaultGravity{0, -9.81f, 0};

// Processor time used by the calling thread, not time on the wall, so waiting is not counted. The
// two parts are joined: 2 s and 500,000,000 ns give 2.5.
double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Sums that grow from step to step until ResetStepTimes clears them. The step count grows even
// while timing is off.
Physics::StepTimes stepTimes;
bool stepTiming = false;

// Numbers start at 1 and are shared by colliders and bodies. A copied component draws a new one,
// so a smaller number means an older component; list order and the trigger pairs rest on this.
uint64_t NextSeq() {
    static uint64_t seq = 0;
    return ++seq;
}

}  // namespace

namespace detail {

// What the pair filter needs to know of a Bullet object.
struct Proxy {
    Collider* collider = nullptr;  // a collider's own object (static or trigger)
    Rigidbody* body = nullptr;     // the body the object belongs to, if any
    bool trigger = false;
    // True only for a body that is not kinematic; standalone colliders leave it false.
    bool dynamic = false;
    // False when the body has collision detection switched off. A trigger riding with such a body
    // takes the same value.
    bool collides = true;
};

struct ColliderImpl {
    uint64_t seq = NextSeq();
    // The shape, built with the lossy scale baked in; rebuilt when its inputs change.
    std::unique_ptr<btCollisionShape> shape;
    // Bullet reads these two arrays in place rather than copying them, so they must stay alive and
    // keep their size for as long as the mesh shape uses them.
    std::vector<float> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> triangles;
    // Everything the shape is built from. Fields a kind does not use keep their defaults, so one
    // comparison serves all kinds. The uid stands beside the mesh address because a later mesh
    // could be allocated at the same address.
    struct Key {
        Vector3 scale, size;
        float radius = 0;
        const Mesh* mesh = nullptr;
        uint64_t meshUid = 0, meshVersion = 0;
        bool operator==(const Key&) const = default;
    } key;
    // Tells a shape not yet built from one that was built and came out empty, so a collider with
    // no usable mesh is not rebuilt on every step.
    bool built = false;

    // Set when the collider stands alone (static, or a trigger).
    std::unique_ptr<btCollisionObject> object;
    // Mirrors whether Bullet's world holds the object; adding and removing both go by it.
    bool inWorld = false;
    Proxy proxy;
    // The body whose compound holds the shape, when it is part of one.
    BodyImpl* owner = nullptr;
    // Where the shape sits in world space this step.
    btTransform world;
    // The body on this object or above it, as of a structure version.
    Rigidbody* attached = nullptr;
    uint64_t attachedVersion = 0;
    // What `world` was worked out from: the transform's world version and the centre.
    uint64_t poseVersion = ~uint64_t{0};
    Vector3 poseCenter;
    // In the world's list of colliders the passes walk.
    bool listed = false;
};

struct BodyImpl {
    uint64_t seq = NextSeq();
    Rigidbody* self = nullptr;
    // The false turns off the compound's own bounding tree, which would otherwise have to follow
    // changes to the children.
    btCompoundShape compound{false};
    std::unique_ptr<btRigidBody> body;
    bool inWorld = false;
    // The two settings as they were when the body was last added to Bullet. A difference from the
    // component's present values makes SyncBodies take the body out and add it again.
    bool worldKinematic = false;
    bool worldDetect = true;
    Proxy proxy;
    // The compound's children as last built, and this step's.
    std::vector<Collider*> children, gathered;
    // Index i means the same child in children, childPoses and childShapes, and in the compound
    // once SyncBodies has built it. The gathered lists are filled afresh by SyncColliders.
    std::vector<btTransform> childPoses, gatheredPoses;
    std::vector<btCollisionShape*> childShapes;
    bool structureDirty = true;
    // The transform pose written after the last step, to tell outside moves apart.
    Vector3 lastPosition;
    Quaternion lastRotation;
    // False until the first write-back and again after Reset; SyncBodies then takes the pose from
    // the transform.
    bool hasLast = false;
    // The body's own pose as the last write-back read it, and the world transform it read it
    // from: a body the step left alone reads the same again without taking the rotation apart.
    btTransform writtenFrom;
    Vector3 writtenPosition;
    Quaternion writtenRotation;
    bool hasWritten = false;
    // Requests from MovePosition and MoveRotation. They last for one simulated step, after which
    // WriteBack clears them.
    bool moveToPosition = false, moveToRotation = false;
    Vector3 targetPosition;
    Quaternion targetRotation;
    // Summed up between steps and handed to Bullet by SyncBodies, so several calls to AddForce
    // before one step add together.
    Vector3 force, torque;
    bool listed = false;
    // For a kinematic body left where it stands: the transform's world version it was last
    // placed from, and whether a collider of its compound moved this step.
    uint64_t placedVersion = ~uint64_t{0};
    bool childMoved = false;

    BodyImpl() {
        // The null is the motion state: poses are passed by hand in SyncBodies and WriteBack. The
        // body points at the compound, which is declared before it and therefore outlives it. The
        // mass of 1 is replaced before the body enters the world.
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &compound);
        body = std::make_unique<btRigidBody>(info);
        // The body never falls asleep, so a velocity or force set from outside takes effect
        // without waking it first.
        body->setActivationState(DISABLE_DEACTIVATION);
        // Bullet's own damping stays at zero because SyncBodies applies the drag itself.
        body->setDamping(0, 0);
    }
};

// The Bullet world plus the registry of every collider and body in existence,
// in creation order, which is the order of every pass.
class PhysicsWorld {
public:
    // Created on first use, which is at the latest when the first collider or body is constructed.
    // The constructor also ties Simulate to the frame loop's fixed step.
    static PhysicsWorld& Get() {
        static PhysicsWorld world;
        return world;
    }

    // Holds disabled components too, in contrast to the lists below. Reset walks these so that
    // nothing keeps a link to the world it tears down.
    std::vector<Collider*> colliders;
    std::vector<Rigidbody*> bodies;
    // What the passes walk, in creation order: the running ones, and those that stopped since
    // the last pass, which takes them out of the simulation and off the list. The many that
    // never run (templates, pooled objects) cost a step nothing.
    std::vector<Collider*> listedColliders;
    std::vector<Rigidbody*> listedBodies;
    // Handed to Bullet at the start of each step, so a change between steps counts from the next
    // one.
    Vector3 gravity = kDefaultGravity;

    void Add(Collider* c) { colliders.push_back(c); }
    void Add(Rigidbody* b) { bodies.push_back(b); }
    void Remove(Collider* c);
    void Remove(Rigidbody* b);
    void List(Collider* c) { List(listedColliders, c); }
    void List(Rigidbody* b) { List(listedBodies, b); }

    void Simulate(float dt);
    void Reset();
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask);

    // Overloaded for both component types so that the list templates below can serve either.
    static ColliderImpl& ImplOf(Collider* c) { return *c->_impl; }
    static BodyImpl& ImplOf(Rigidbody* b) { return *b->_impl; }
    // Rebuilds the collider's shape if its inputs moved on; false when it has none.
    bool RefreshShape(Collider* c);
    // Writes the world pose of the collider's shape into its impl; false when it stood still.
    bool UpdateWorldPose(Collider* c);
    void RemoveFromWorld(ColliderImpl& impl);
    void RemoveFromWorld(BodyImpl& impl);
    void DetachFromOwner(ColliderImpl& impl);

private:
    PhysicsWorld() {
        FrameLoop::SetFixedStepHook([](float dt) { PhysicsWorld::Get().Simulate(dt); });
    }
    template <class T>
    static void List(std::vector<T*>& list, T* item) {
        auto& impl = ImplOf(item);
        // A component switched off and on again between two passes is still on the list and must
        // not be entered twice.
        if (impl.listed) return;
        impl.listed = true;
        // A binary search for the first younger entry keeps the list in creation order, whatever
        // order components are enabled in. With 2, 5 and 9 on the list, 7 goes in before 9.
        auto at = std::upper_bound(list.begin(), list.end(), impl.seq,
                                   [](uint64_t seq, T* other) { return seq < ImplOf(other).seq; });
        list.insert(at, item);
    }
    template <class T>
    static void Unlist(std::vector<T*>& list, T* item) {
        // Without this test the erase below would be given the end of the list for an item that is
        // not on it.
        if (!ImplOf(item).listed) return;
        ImplOf(item).listed = false;
        list.erase(std::find(list.begin(), list.end(), item));
    }
    // Drops those the pass found stopped.
    template <class T>
    static void DropStopped(std::vector<T*>& list) {
        // Runs after both sync passes, which have already taken the stopped ones out of Bullet.
        // Clearing the flag lets a later OnEnable list the component again; the order of the rest
        // is kept.
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](T* item) {
                                      if (item->isActiveAndEnabled()) return false;
                                      ImplOf(item).listed = false;
                                      return true;
                                  }),
                   list.end());
    }
    void EnsureWorld();
    void SyncColliders();
    void SyncBodies(float dt);
    bool StandsAsPlaced(Rigidbody* b);
    void WriteBack();
    void DeliverTriggers();

    // Decides which pairs Bullet follows at all. A falling body meets a wall because one side is
    // dynamic. A kinematic body and a wall are dropped, while a kinematic body and a trigger are
    // kept.
    struct Filter : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
            auto* pa =
                static_cast<Proxy*>(static_cast<btCollisionObject*>(a->m_clientObject)->getUserPointer());
            auto* pb =
                static_cast<Proxy*>(static_cast<btCollisionObject*>(b->m_clientObject)->getUserPointer());
            // One side with collisions switched off is enough to drop the pair.
            if (!pa || !pb || !pa->collides || !pb->collides) return false;
            // Parts of one body do not meet each other, such as a trigger riding on it and its own
            // solid shape. The null test is needed because two objects without a body do not share
            // one.
            if (pa->body && pa->body == pb->body) return false;
            if (pa->dynamic || pb->dynamic) return true;
            // Triggers see bodies, kinematic ones included; nothing else meets standing things.
            return (pa->trigger || pb->trigger) && (pa->body || pb->body);
        }
    };

    // The world keeps plain pointers to the four parts above it. Members are destroyed from last
    // to first, so the world goes before the parts it uses.
    std::unique_ptr<btDefaultCollisionConfiguration> _config;
    std::unique_ptr<btCollisionDispatcher> _dispatcher;
    std::unique_ptr<btDbvtBroadphase> _broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> _solver;
    std::unique_ptr<btDiscreteDynamicsWorld> _world;
    Filter _filter;

    // The numbers order and compare the pairs, and they stay valid after a collider is gone. The
    // handles tell whether the colliders still exist when the event is delivered.
    struct Pair {
        uint64_t a = 0, b = 0;
        Handle<Collider> first, second;
        bool operator<(const Pair& o) const { return a != o.a ? a < o.a : b < o.b; }
        bool operator==(const Pair& o) const { return a == o.a && b == o.b; }
    };
    // The pairs of the step before, those of this step, and the changes between them. Keeping them
    // as members lets their storage be reused.
    std::vector<Pair> _overlaps, _current, _events;
    std::vector<Component*> _listeners;
    std::vector<Handle<Component>> _listenerHandles;
};

void PhysicsWorld::Remove(Collider* c) {
    Unlist(listedColliders, c);
    auto it = std::find(colliders.begin(), colliders.end(), c);
    if (it != colliders.end()) colliders.erase(it);
}

void PhysicsWorld::Remove(Rigidbody* b) {
    Unlist(listedBodies, b);
    auto it = std::find(bodies.begin(), bodies.end(), b);
    if (it != bodies.end()) bodies.erase(it);
}

// Does nothing while a world exists. After Reset the next step comes through here and starts with
// a fresh one.
void PhysicsWorld::EnsureWorld() {
    if (_world) return;
    _config = std::make_unique<btDefaultCollisionConfiguration>();
    _dispatcher = std::make_unique<btCollisionDispatcher>(_config.get());
    _broadphase = std::make_unique<btDbvtBroadphase>();
    _solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    _world = std::make_unique<btDiscreteDynamicsWorld>(_dispatcher.get(), _broadphase.get(), _solver.get(),
                                                       _config.get());
    _world->getPairCache()->setOverlapFilterCallback(&_filter);
    _world->setGravity(ToBt(gravity));
}

// May be called again without harm. Besides final removal it serves changes Bullet must not see on
// a live object: the object is taken out, altered, and added again by the sync pass.
void PhysicsWorld::RemoveFromWorld(ColliderImpl& impl) {
    if (impl.inWorld && _world) _world->removeCollisionObject(impl.object.get());
    impl.inWorld = false;
}

void PhysicsWorld::RemoveFromWorld(BodyImpl& impl) {
    if (impl.inWorld && _world) _world->removeRigidBody(impl.body.get());
    impl.inWorld = false;
}

// Finds the collider's part in its body by the shape's address, so it must run while the impl
// still holds the old shape: before RefreshShape replaces it and before the destructor frees it.
void PhysicsWorld::DetachFromOwner(ColliderImpl& impl) {
    if (!impl.owner) return;
    auto* owner = impl.owner;
    // The compound must not keep a shape that is about to go.
    for (int i = owner->compound.getNumChildShapes() - 1; i >= 0; --i)
        if (owner->compound.getChildShape(i) == impl.shape.get()) owner->compound.removeChildShapeByIndex(i);
    // SyncBodies may have given the body this shape directly instead of the compound, so removing
    // it from the compound is not enough.
    if (owner->body->getCollisionShape() == impl.shape.get()) {
        RemoveFromWorld(*owner);
        owner->body->setCollisionShape(&owner->compound);
    }
    // Nor its list a collider that may be about to go.
    for (size_t i = 0; i < owner->children.size(); ++i)
        if (&ImplOf(owner->children[i]) == &impl) {
            owner->children.erase(owner->children.begin() + static_cast<long>(i));
            owner->childPoses.erase(owner->childPoses.begin() + static_cast<long>(i));
            owner->childShapes.erase(owner->childShapes.begin() + static_cast<long>(i));
            break;
        }
    // Bullet fills a gap in the compound with its last child, so the compound may no longer match
    // the order of the lists. The flag makes SyncBodies rebuild it before the indices are used
    // again.
    owner->structureDirty = true;
    impl.owner = nullptr;
}

// Components stay registered and listed, so those still running enter a new world on the next
// step. Everything is taken out of the old world before it is freed.
void PhysicsWorld::Reset() {
    for (auto* c : colliders) {
        auto& impl = ImplOf(c);
        RemoveFromWorld(impl);
        DetachFromOwner(impl);
    }
    for (auto* b : bodies) {
        auto& impl = ImplOf(b);
        RemoveFromWorld(impl);
        impl.structureDirty = true;
        impl.hasLast = false;
    }
    // Forgotten without exit calls; pairs that still touch after the next step count as new and
    // are entered again.
    _overlaps.clear();
    // The world goes first because it points at the solver, broadphase, dispatcher and
    // configuration.
    _world.reset();
    _solver.reset();
    _broadphase.reset();
    _dispatcher.reset();
    _config.reset();
    gravity = kDefaultGravity;
}

// Works out the key anew on each call and compares it with the one last built from, so no setter
// has to announce a change. An unchanged collider costs only this comparison.
bool PhysicsWorld::RefreshShape(Collider* c) {
    auto& impl = ImplOf(c);
    ColliderImpl::Key key;
    // A half extent or a radius cannot be negative, and a mirrored box or sphere has the same
    // shape.
    key.scale = Abs(c->transform()->lossyScale());
    switch (c->_kind) {
        case Collider::Kind::Box:
            key.size = Abs(static_cast<BoxCollider*>(c)->size);
            break;
        case Collider::Kind::Sphere:
            key.radius = std::fabs(static_cast<SphereCollider*>(c)->radius);
            break;
        case Collider::Kind::Mesh:
            if (auto& mesh = static_cast<MeshCollider*>(c)->sharedMesh) {
                key.mesh = mesh.get();
                // Both count beside the address: another uid or a raised version leads to a
                // rebuild even when the pointer is the same.
                key.meshUid = mesh->uid();
                key.meshVersion = mesh->version();
            }
            break;
    }
    // A build that ended without a shape is remembered as well and answers false straight away.
    if (impl.built && key == impl.key) return impl.shape != nullptr;

    // The body's compound still points at the old shape, which is freed further down.
    DetachFromOwner(impl);
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> triangles;
    switch (c->_kind) {
        case Collider::Kind::Box: {
            // Bullet takes half extents: size (2, 1, 1) with scale (1, 3, 1) gives (1, 1.5, 0.5).
            // The lower bound of 1e-4 gives a box with no thickness a small one.
            Vector3 half = Vector3::Scale(key.size, key.scale) * 0.5f;
            auto box = std::make_unique<btBoxShape>(ToBt(Vector3::Max(half, {1e-4f, 1e-4f, 1e-4f})));
            // A margin no bigger than the box, so thin walls stay thin.
            float smallest = std::min({half.x, half.y, half.z});
            // A wall with a half thickness of 0.01 gets a margin of 0.01, and one of zero
            // thickness gets 1e-4. Bullet takes the margin out of the box's inside, so the outer
            // size stays.
            if (smallest < 0.04f) box->setMargin(std::max(smallest, 1e-4f));
            shape = std::move(box);
            break;
        }
        case Collider::Kind::Sphere:
            // A sphere cannot be stretched, so the largest axis decides: radius 0.5 with scale (1,
            // 3, 2) gives 1.5.
            shape = std::make_unique<btSphereShape>(key.radius *
                                                    std::max({key.scale.x, key.scale.y, key.scale.z}));
            break;
        case Collider::Kind::Mesh: {
            impl.vertices.clear();
            impl.indices.clear();
            if (key.mesh) {
                for (auto v : key.mesh->vertices()) {
                    // The pose given to Bullet carries no scale, so the vertices must.
                    v = Vector3::Scale(v, c->transform()->lossyScale());
                    impl.vertices.insert(impl.vertices.end(), {v.x, v.y, v.z});
                }
                const int count = key.mesh->vertexCount();
                auto all = key.mesh->triangles();
                // Indices left over at the end are ignored: seven of them make two triangles.
                for (size_t i = 0; i + 2 < all.size(); i += 3) {
                    // Bullet would read the vertex array at these indices without checking them,
                    // so a triangle that points outside it is left out and the rest of the mesh is
                    // kept.
                    if (all[i] < 0 || all[i + 1] < 0 || all[i + 2] < 0 || all[i] >= count ||
                        all[i + 1] >= count || all[i + 2] >= count)
                        continue;
                    impl.indices.insert(impl.indices.end(), {all[i], all[i + 1], all[i + 2]});
                }
            }
            // With no usable triangle the shape stays null and the method returns false; Bullet
            // cannot build its tree over nothing.
            if (!impl.indices.empty()) {
                btIndexedMesh part;
                part.m_numTriangles = static_cast<int>(impl.indices.size() / 3);
                // The addresses are taken only after both arrays are complete, because a growing
                // vector may move its data.
                part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(impl.indices.data());
                part.m_triangleIndexStride = 3 * sizeof(int);
                part.m_numVertices = static_cast<int>(impl.vertices.size() / 3);
                part.m_vertexBase = reinterpret_cast<const unsigned char*>(impl.vertices.data());
                part.m_vertexStride = 3 * sizeof(float);
                triangles = std::make_unique<btTriangleIndexVertexArray>();
                triangles->addIndexedMesh(part, PHY_INTEGER);
                shape = std::make_unique<btBvhTriangleMeshShape>(triangles.get(), true);
            }
            break;
        }
    }
    // The object is pointed at the new shape before the old one is freed. Then the old shape goes
    // before the triangle array it refers to.
    if (impl.object) impl.object->setCollisionShape(shape.get());
    impl.shape = std::move(shape);
    impl.triangles = std::move(triangles);
    impl.key = key;
    impl.built = true;
    return impl.shape != nullptr;
}

// Scales and rotates the centre into world space: at (10, 0, 0) without rotation, centre (1, 0, 0)
// and scale 2 put the shape at (12, 0, 0). Mesh colliders use a zero centre. The remembered
// version starts at the highest possible number, so the first call works the pose out even for a
// transform whose version is still 0.
bool PhysicsWorld::UpdateWorldPose(Collider* c) {
    auto* t = c->transform();
    Vector3 center;
    if (c->_kind == Collider::Kind::Box) center = static_cast<BoxCollider*>(c)->center;
    if (c->_kind == Collider::Kind::Sphere) center = static_cast<SphereCollider*>(c)->center;
    auto& impl = ImplOf(c);
    // Most colliders stand still from one step to the next.
    if (impl.poseVersion == t->worldVersion() && impl.poseCenter == center) return false;
    Quaternion r = t->rotation();
    impl.world = Pose(t->position() + r * Vector3::Scale(center, t->lossyScale()), r);
    impl.poseVersion = t->worldVersion();
    impl.poseCenter = center;
    return true;
}

// Decides for each running collider whether it is part of a body or an object of its own. Parts
// are only gathered here, in creation order; SyncBodies puts them into the compound.
void PhysicsWorld::SyncColliders() {
    for (auto* b : listedBodies) {
        auto& impl = ImplOf(b);
        impl.gathered.clear();
        impl.gatheredPoses.clear();
        impl.childMoved = false;
    }
    for (auto* c : listedColliders) {
        auto& impl = ImplOf(c);
        Rigidbody* body = c->isActiveAndEnabled() ? c->attachedRigidbody() : nullptr;
        // A body that is switched off counts as no body, so its solid colliders stand as static
        // ones.
        if (body && !body->isActiveAndEnabled()) body = nullptr;
        // A collider that is off or has no shape leaves both places it could be in: the world and
        // the compound of a body.
        if (!c->isActiveAndEnabled() || !RefreshShape(c)) {
            RemoveFromWorld(impl);
            DetachFromOwner(impl);
            continue;
        }
        const bool moved = UpdateWorldPose(c);
        if (body && !c->isTrigger) {
            // As part of a body the shape is simulated through the body, and an object of its own
            // would make it count twice.
            RemoveFromWorld(impl);
            auto& owner = ImplOf(body);
            // Any one moved collider is enough to keep StandsAsPlaced from skipping the body.
            owner.childMoved |= moved;
            owner.gathered.push_back(c);
            owner.gatheredPoses.push_back(impl.world);
            continue;
        }
        // It may have been part of a body until now, for instance before it was made a trigger.
        DetachFromOwner(impl);
        // Stands alone: static, or a trigger (riding with its body, if it has one).
        const bool kinematic = body != nullptr;
        // Made on first need and kept from then on. The user pointer leads to the proxy inside the
        // impl, whose address does not change, so refilling the proxy needs no new pointer.
        if (!impl.object) {
            impl.object = std::make_unique<btCollisionObject>();
            impl.object->setActivationState(DISABLE_DEACTIVATION);
            impl.object->setUserPointer(&impl.proxy);
        }
        if (impl.object->getCollisionShape() != impl.shape.get()) {
            RemoveFromWorld(impl);
            impl.object->setCollisionShape(impl.shape.get());
        }
        // A trigger reports contacts but pushes nothing. One riding with a body is kinematic
        // because it moves; without a body it is static like a wall.
        int flags =
            (kinematic ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT) |
            (c->isTrigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0);
        // Bullet asks the filter when a pair forms, so pairs judged under the old flags or the old
        // body must be dropped by taking the object out.
        if (impl.object->getCollisionFlags() != flags || impl.proxy.body != body) {
            RemoveFromWorld(impl);
            impl.object->setCollisionFlags(flags);
        }
        // Filled in before the object is added, because the filter reads it as soon as Bullet
        // looks for pairs.
        impl.proxy = Proxy{c, body, c->isTrigger, false, !body || body->detectCollisions};
        impl.object->setWorldTransform(impl.world);
        impl.object->setInterpolationWorldTransform(impl.world);
        if (!impl.inWorld) {
            _world->addCollisionObject(impl.object.get());
            impl.inWorld = true;
        }
    }
}

// Brings each listed body in line with its component: pose first, then compound, shape, mass and
// flags, and last the forces. It relies on SyncColliders having gathered the colliders for this
// step.
void PhysicsWorld::SyncBodies(float dt) {
    const btVector3 g = ToBt(gravity);
    for (auto* b : listedBodies) {
        auto& impl = ImplOf(b);
        auto* body = impl.body.get();
        // A body without a solid collider is not simulated; its transform stays where it is.
        if (!b->isActiveAndEnabled() || impl.gathered.empty()) {
            RemoveFromWorld(impl);
            continue;
        }
        auto* t = b->transform();
        if (StandsAsPlaced(b)) {
            body->clearForces();
            impl.force = impl.torque = Vector3::zero();
            continue;
        }
        // Taken before the step. If WriteBack then moves the transform, the version differs and
        // the body is placed again next time.
        impl.placedVersion = t->worldVersion();
        Vector3 position = t->position();
        Quaternion rotation = t->rotation().Normalized();
        // Reading the pose back through the parents would shift it by rounding on every step. If
        // something else moved the transform, the comparison fails and the transform's pose wins.
        if (!b->isKinematic && impl.hasLast && impl.inWorld && !impl.moveToPosition &&
            position == impl.lastPosition && rotation == impl.lastRotation) {
            // Unmoved since the last write: the body's own pose stands.
            const auto& w = body->getWorldTransform();
            if (impl.hasWritten && w == impl.writtenFrom) {
                position = impl.writtenPosition;
                rotation = impl.writtenRotation;
            } else {
                position = FromBt(w.getOrigin());
                rotation = FromBt(w.getRotation());
            }
        }
        // Each target replaces just its own half, so MoveRotation alone leaves the position as it
        // was worked out above.
        if (impl.moveToPosition) position = impl.targetPosition;
        if (impl.moveToRotation) rotation = impl.targetRotation;
        btTransform pose = Pose(position, rotation);

        // The compound, relative to the body, when its children changed.
        btTransform inverse = pose.inverse();
        // The tests go from cheap to dear, and each loop runs only if nothing was found before it.
        // Equal child lists also guarantee that childShapes has an entry for every gathered
        // collider.
        bool changed = impl.structureDirty || impl.gathered != impl.children;
        for (size_t i = 0; !changed && i < impl.gathered.size(); ++i)
            changed = impl.childShapes[i] != ImplOf(impl.gathered[i]).shape.get();
        // A child that moved on the body is updated in place; float drift of the
        // round trip through the transform is not a move.
        for (size_t i = 0; !changed && i < impl.gathered.size(); ++i) {
            // Where the shape sits as seen from the body. Squared lengths are compared, so a shift
            // of 0.00005 is taken for drift and one of 0.001 for a move.
            btTransform local = inverse * impl.gatheredPoses[i];
            const auto& was = impl.childPoses[i];
            constexpr btScalar kTolerance = 1e-4f;
            bool moved = (local.getOrigin() - was.getOrigin()).length2() > kTolerance * kTolerance;
            for (int r = 0; r < 3 && !moved; ++r)
                moved = (local.getBasis().getRow(r) - was.getBasis().getRow(r)).length2() >
                        kTolerance * kTolerance;
            if (moved) {
                impl.compound.updateChildTransform(static_cast<int>(i), local);
                impl.childPoses[i] = local;
            }
        }
        if (changed) {
            // Bullet must not hold contacts that refer to compound children about to be removed.
            RemoveFromWorld(impl);
            for (auto* c : impl.children)
                if (std::find(impl.gathered.begin(), impl.gathered.end(), c) == impl.gathered.end())
                    ImplOf(c).owner = nullptr;
            while (impl.compound.getNumChildShapes() > 0) impl.compound.removeChildShapeByIndex(0);
            impl.children = impl.gathered;
            impl.childPoses.clear();
            impl.childShapes.clear();
            for (size_t i = 0; i < impl.gathered.size(); ++i) {
                auto& child = ImplOf(impl.gathered[i]);
                btTransform local = inverse * impl.gatheredPoses[i];
                impl.compound.addChildShape(local, child.shape.get());
                // From here on DetachFromOwner can find the body when the shape changes or the
                // collider goes away.
                child.owner = &impl;
                impl.childPoses.push_back(local);
                impl.childShapes.push_back(child.shape.get());
            }
            impl.structureDirty = false;
        }
        // One shape at the body's origin needs no compound around it: pairs of plain
        // shapes take Bullet's cheap paths.
        btCollisionShape* shape = &impl.compound;
        if (impl.childShapes.size() == 1) {
            const auto& local = impl.childPoses[0];
            bool centred = local.getOrigin().length2() < 1e-10f;
            for (int r = 0; r < 3 && centred; ++r)
                centred =
                    (local.getBasis().getRow(r) - btMatrix3x3::getIdentity().getRow(r)).length2() < 1e-10f;
            if (centred) shape = impl.childShapes[0];
        }
        // The contacts Bullet keeps belong to the old shape, so the body leaves the world before
        // the switch.
        if (body->getCollisionShape() != shape) {
            RemoveFromWorld(impl);
            body->setCollisionShape(shape);
        }

        const bool kinematic = b->isKinematic;
        if (kinematic) {
            // Zero mass means immovable to Bullet: the body pushes others and is not pushed back.
            body->setMassProps(0, btVector3(0, 0, 0));
        } else {
            // The lower bound keeps a body with mass 0 movable, since Bullet would treat a true
            // zero as static. The inertia depends on the shape chosen above.
            float mass = std::max(b->mass, 1e-7f);
            btVector3 inertia(0, 0, 0);
            shape->calculateLocalInertia(mass, inertia);
            body->setMassProps(mass, inertia);
        }
        body->updateInertiaTensor();
        // Read after setMassProps, which sets or clears Bullet's static flag according to the
        // mass. Only the kinematic flag is decided here.
        int flags = body->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT);
        if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        // The pair filter's answers depend on both settings, so a change of either needs pairs
        // formed anew.
        if (impl.inWorld && (impl.worldKinematic != kinematic || impl.worldDetect != b->detectCollisions))
            RemoveFromWorld(impl);
        body->setCollisionFlags(flags);
        // No single collider is named, because the body may have several; DeliverTriggers finds
        // the right one through the contact's child index.
        impl.proxy = Proxy{nullptr, b, false, !kinematic, b->detectCollisions};
        body->setUserPointer(&impl.proxy);

        if (kinematic || !impl.inWorld || !(pose == body->getWorldTransform())) {
            body->setWorldTransform(pose);
            // For a kinematic body already in the world the interpolation pose stays at the old
            // place. Bullet derives the body's velocity from the distance between the two, which
            // lets it push what it meets; setting both would make it seem at rest.
            if (!kinematic || !impl.inWorld) body->setInterpolationWorldTransform(pose);
        }
        if (!impl.inWorld) {
            // Without collisions the body still moves, touching nothing (the pair filter).
            _world->addRigidBody(body);
            impl.inWorld = true;
            impl.worldKinematic = kinematic;
            impl.worldDetect = b->detectCollisions;
        }
        if (kinematic) {
            body->clearForces();
            impl.force = impl.torque = Vector3::zero();
            continue;
        }
        // Must follow addRigidBody, which gives the body the world's gravity and would undo a
        // useGravity of false. The mass must be set by now too, since Bullet stores gravity as a
        // force.
        body->setGravity(b->useGravity ? g : btVector3(0, 0, 0));
        // Dividing slows the body without ever turning it round, however large the drag. With drag
        // 5 and dt 0.02 the divisor is 1.1, so a speed of 11 becomes 10. Negative drag counts as
        // none.
        body->setLinearVelocity(body->getLinearVelocity() / (1 + std::max(b->drag, 0.0f) * dt));
        body->setAngularVelocity(body->getAngularVelocity() / (1 + std::max(b->angularDrag, 0.0f) * dt));
        body->clearForces();
        body->applyCentralForce(ToBt(impl.force));
        body->applyTorque(ToBt(impl.torque));
        // Each force acts for one step; a lasting push has to be added again before the next.
        impl.force = impl.torque = Vector3::zero();
    }
}

// A kinematic body in the simulation whose transform, colliders and settings are as they were
// at its last placing: the simulation already holds it there, as most bodies of a level stand.
bool PhysicsWorld::StandsAsPlaced(Rigidbody* b) {
    // Relies on childMoved, which SyncColliders sets earlier in the same step.
    auto& impl = ImplOf(b);
    if (!b->isKinematic || !impl.inWorld || !impl.worldKinematic || impl.worldDetect != b->detectCollisions ||
        impl.structureDirty || impl.childMoved || impl.moveToPosition || impl.moveToRotation ||
        impl.placedVersion != b->transform()->worldVersion() || impl.gathered != impl.children)
        return false;
    for (size_t i = 0; i < impl.gathered.size(); ++i)
        if (impl.childShapes[i] != ImplOf(impl.gathered[i]).shape.get()) return false;
    return true;
}

// Copies the result of the step to the transforms and leaves the marks by which the next
// SyncBodies recognizes an outside move.
void PhysicsWorld::WriteBack() {
    for (auto* b : listedBodies) {
        auto& impl = ImplOf(b);
        if (!impl.inWorld) continue;
        auto* body = impl.body.get();
        auto* t = b->transform();
        if (!b->isKinematic) {
            // Speed is cut after the step and the direction kept: with a limit of 10, (0, -20, 0)
            // becomes (0, -10, 0). The way already covered in this step is not shortened.
            btVector3 v = body->getLinearVelocity();
            if (v.length() > b->maxLinearVelocity)
                body->setLinearVelocity(v.normalized() * b->maxLinearVelocity);
            btVector3 w = body->getAngularVelocity();
            if (w.length() > b->maxAngularVelocity)
                body->setAngularVelocity(w.normalized() * b->maxAngularVelocity);
            const auto& pose = body->getWorldTransform();
            impl.writtenFrom = pose;
            impl.writtenPosition = FromBt(pose.getOrigin());
            impl.writtenRotation = FromBt(pose.getRotation());
            impl.hasWritten = true;
            t->SetPositionAndRotation(impl.writtenPosition, impl.writtenRotation);
        } else {
            // Without a move request the transform was the source of the pose, and writing it back
            // would only add rounding.
            if (impl.moveToPosition || impl.moveToRotation) {
                const auto& pose = body->getWorldTransform();
                t->SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
            }
            // Bullet's own step velocity; a body let loose starts from rest.
            body->setLinearVelocity(btVector3(0, 0, 0));
            body->setAngularVelocity(btVector3(0, 0, 0));
        }
        impl.moveToPosition = impl.moveToRotation = false;
        // Read back from the transform rather than from Bullet: the way through the parent's space
        // can change the last digits, and SyncBodies compares exactly against what the transform
        // returns.
        impl.lastPosition = t->position();
        impl.lastRotation = t->rotation().Normalized();
        impl.hasLast = true;
    }
}

void PhysicsWorld::DeliverTriggers() {
    // Every trigger overlap of this step, as collider pairs in creation order.
    _current.clear();
    // Names the collider behind one side of a contact. A body whose single shape stands in for the
    // compound reports no usable child index, so an index outside the list falls back to the first
    // child.
    auto side = [](const btCollisionObject* o, int childIndex) -> Collider* {
        auto* proxy = static_cast<Proxy*>(o->getUserPointer());
        if (!proxy) return nullptr;
        if (proxy->collider) return proxy->collider;
        auto& children = ImplOf(proxy->body).children;
        if (children.empty()) return nullptr;
        return children[childIndex >= 0 && childIndex < static_cast<int>(children.size()) ? childIndex : 0];
    };
    const int count = _dispatcher->getNumManifolds();
    for (int m = 0; m < count; ++m) {
        auto* manifold = _dispatcher->getManifoldByIndexInternal(m);
        auto* p0 = static_cast<Proxy*>(manifold->getBody0()->getUserPointer());
        auto* p1 = static_cast<Proxy*>(manifold->getBody1()->getUserPointer());
        if (!p0 || !p1 || !(p0->trigger || p1->trigger)) continue;
        for (int i = 0; i < manifold->getNumContacts(); ++i) {
            const auto& point = manifold->getContactPoint(i);
            // Bullet also keeps points that are merely close. Zero or less means that the shapes
            // touch, and one such point is enough for the pair.
            if (point.getDistance() > 0) continue;
            Collider* a = side(manifold->getBody0(), point.m_index0);
            Collider* b = side(manifold->getBody1(), point.m_index1);
            if (!a || !b) break;
            // The trigger first; two triggers by age.
            if (!a->isTrigger || (b->isTrigger && ImplOf(b).seq < ImplOf(a).seq)) std::swap(a, b);
            _current.push_back({ImplOf(a).seq, ImplOf(b).seq, a, b});
            break;
        }
    }
    // Two colliders can share several manifolds, which would report them more than once. The set
    // differences below need sorted input as well.
    std::sort(_current.begin(), _current.end());
    _current.erase(std::unique(_current.begin(), _current.end()), _current.end());

    // Exits first, then enters, each in pair order; listeners may change anything.
    _events.clear();
    std::set_difference(_overlaps.begin(), _overlaps.end(), _current.begin(), _current.end(),
                        std::back_inserter(_events));
    // Events before this index are exits, the rest are enters. If the last step had (1, 4) and (2,
    // 5) and this one has (2, 5) and (3, 6), then (1, 4) exits, (3, 6) enters and (2, 5) is
    // silent.
    const size_t exits = _events.size();
    std::set_difference(_current.begin(), _current.end(), _overlaps.begin(), _overlaps.end(),
                        std::back_inserter(_events));
    _overlaps.swap(_current);

    for (size_t e = 0; e < _events.size(); ++e) {
        const bool enter = e >= exits;
        Collider* a = _events[e].first.Get();
        Collider* b = _events[e].second.Get();
        // A collider destroyed since the pair was recorded gets no event, and neither does its
        // partner.
        if (!a || !b) continue;
        // Switching a collider off ends the overlap without an exit call.
        if (!enter && (!a->isActiveAndEnabled() || !b->isActiveAndEnabled())) continue;
        // Tells the listeners on the collider's own object and on that of its body. When both are
        // the same object, the search in the list keeps a listener from being told twice.
        auto notify = [&](Collider* own, Collider* other) {
            _listeners.clear();
            auto collect = [&](GameObject* go) {
                for (int i = 0; i < go->componentCount(); ++i) {
                    auto* c = go->GetComponentAt(i);
                    if (dynamic_cast<ITriggerListener*>(c) &&
                        std::find(_listeners.begin(), _listeners.end(), c) == _listeners.end())
                        _listeners.push_back(c);
                }
            };
            collect(own->gameObject());
            if (auto* body = own->attachedRigidbody()) collect(body->gameObject());
            // Listeners may destroy one another: each is checked again before it is told.
            _listenerHandles.assign(_listeners.begin(), _listeners.end());
            Handle<Collider> otherHandle(other);
            for (auto& h : _listenerHandles) {
                auto* c = h.Get();
                if (!c || !c->isActiveAndEnabled() || !otherHandle) continue;
                auto* listener = dynamic_cast<ITriggerListener*>(c);
                enter ? listener->OnTriggerEnter(other) : listener->OnTriggerExit(other);
            }
        };
        notify(a, b);
        // The first round may have destroyed either collider, so both are looked up again before
        // the other side is told.
        if ((a = _events[e].first.Get()) && (b = _events[e].second.Get())) notify(b, a);
    }
}

void PhysicsWorld::Simulate(float dt) {
    if (dt <= 0) return;
    // As long as no collider or body exists and no world was made, Bullet is not even started. An
    // existing world is still stepped after its last component has gone.
    if (colliders.empty() && bodies.empty() && !_world) return;
    // Only the simulation's own part is timed: a read of the thread's clock costs about a
    // microsecond and would count against the work around it.
    const bool timed = stepTiming;
    EnsureWorld();
    _world->setGravity(ToBt(gravity));
    // Colliders go before bodies, which need the gathered lists. The stopped ones are dropped
    // after both, because the passes must still see them to take them out of Bullet.
    SyncColliders();
    SyncBodies(dt);
    DropStopped(listedColliders);
    DropStopped(listedBodies);
    const double before = timed ? ThreadSeconds() : 0;
    // Zero substeps make Bullet take one step of exactly dt instead of dividing the time into
    // fixed parts of its own.
    _world->stepSimulation(dt, 0);
    const double after = timed ? ThreadSeconds() : 0;
    WriteBack();
    DeliverTriggers();
    // The switch was read once at the start of the step, so a listener that changes it cannot mix
    // a real reading with a zero.
    if (timed) stepTimes.simulationSeconds += after - before;
    ++stepTimes.steps;
}

// Tests the running colliders one by one and keeps the nearest hit, so the cost grows with their
// number. Triggers are passed over. The hit is left untouched when nothing is found.
bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) {
    // Written as a negation so that a distance that is not a number is refused too.
    if (!(maxDistance > 0)) return false;
    const Vector3 dir = ray.direction.normalized();
    if (dir.sqrMagnitude() == 0) return false;
    bool found = false;
    float best = maxDistance;
    // Bullet wants an object for its single ray test, and a collider inside a compound has none of
    // its own, so this one is lent to each shape in turn.
    btCollisionObject probe;
    for (auto* c : listedColliders) {
        if (c->isTrigger || !c->isActiveAndEnabled()) continue;
        // The bit number is kept within 0 to 31. Layer 3 is tested against the value 8.
        if (!(layerMask & (1 << (c->gameObject()->layer() & 31)))) continue;
        if (!RefreshShape(c)) continue;
        auto& impl = ImplOf(c);
        UpdateWorldPose(c);
        // A short segment around the shape keeps Bullet's fractions precise.
        btVector3 lo, hi;
        impl.shape->getAabb(impl.world, lo, hi);
        Vector3 mid = FromBt((lo + hi) * 0.5f);
        // A sphere around the bounding box, slightly enlarged. The ray can miss the shape for
        // certain only if it passes the middle farther off than this, which the next lines test
        // without asking Bullet.
        float radius = FromBt(hi - lo).magnitude() * 0.5f + 0.01f;
        float along = Vector3::Dot(mid - ray.origin, dir);
        Vector3 off = ray.origin + dir * along - mid;
        if (off.sqrMagnitude() > radius * radius) continue;
        // The segment is cut at the ray's start and at the best hit so far. If nothing is left,
        // the shape lies behind the start or beyond that hit.
        float from = std::max(0.0f, along - radius), to = std::min(best, along + radius);
        if (to < from) continue;
        btTransform start = Pose(ray.origin + dir * from, Quaternion::identity());
        btTransform end = Pose(ray.origin + dir * to, Quaternion::identity());
        probe.setCollisionShape(impl.shape.get());
        probe.setWorldTransform(impl.world);
        btCollisionWorld::ClosestRayResultCallback result(start.getOrigin(), end.getOrigin());
        btCollisionWorld::rayTestSingle(start, end, &probe, impl.shape.get(), impl.world, result);
        if (!result.hasHit()) continue;
        // The fraction refers to the short segment: from 9 to 11 with a fraction of 0.25 gives a
        // distance of 9.5.
        float distance = from + (to - from) * result.m_closestHitFraction;
        // Strictly nearer: of two at the same distance the older collider stays.
        if (found && !(distance < best)) continue;
        found = true;
        best = distance;
        hit.collider = c;
        hit.distance = distance;
        hit.point = ray.origin + dir * distance;
        btVector3 n = result.m_hitNormalWorld;
        // Where Bullet gives no usable normal, the surface is taken to face the ray.
        hit.normal = n.fuzzyZero() ? -dir : FromBt(n.normalized());
    }
    return found;
}

}  // namespace detail

using detail::PhysicsWorld;

Transform* RaycastHit::transform() const {
    return collider ? collider->transform() : nullptr;
}

Collider::Collider() : Collider(Kind::Box) {}
Collider::Collider(Kind kind) : _kind(kind), _impl(std::make_unique<detail::ColliderImpl>()) {
    PhysicsWorld::Get().Add(this);
}
// The copy starts with an empty impl and a new number, and builds its own shape later. It is
// registered at once but walked by the passes only after OnEnable.
Collider::Collider(const Collider& other)
    : Component(other),
      isTrigger(other.isTrigger),
      _kind(other._kind),
      _impl(std::make_unique<detail::ColliderImpl>()) {
    PhysicsWorld::Get().Add(this);
}
// Bullet and the body let go of the shape first, since the impl and the shape in it are freed
// after this body ends.
Collider::~Collider() {
    auto& world = PhysicsWorld::Get();
    world.RemoveFromWorld(*_impl);
    world.DetachFromOwner(*_impl);
    world.Remove(this);
}

// Switching off needs no counterpart: the passes notice a stopped component themselves and then
// take it off the list.
void Collider::OnEnable() {
    PhysicsWorld::Get().List(this);
}

Rigidbody* Collider::attachedRigidbody() const {
    // Asked for every collider on every step: looked up again only after the hierarchy changed.
    auto& impl = *_impl;
    if (impl.attachedVersion != detail::structureVersion) {
        impl.attached = GetComponentInParent<Rigidbody>(true);
        impl.attachedVersion = detail::structureVersion;
    }
    return impl.attached;
}

Rigidbody::Rigidbody() : _impl(std::make_unique<detail::BodyImpl>()) {
    _impl->self = this;
    PhysicsWorld::Get().Add(this);
}
// Settings are copied; velocity, pending forces and move targets are not, so the copy starts at
// rest.
Rigidbody::Rigidbody(const Rigidbody& other)
    : Component(other),
      mass(other.mass),
      drag(other.drag),
      angularDrag(other.angularDrag),
      useGravity(other.useGravity),
      isKinematic(other.isKinematic),
      detectCollisions(other.detectCollisions),
      maxLinearVelocity(other.maxLinearVelocity),
      maxAngularVelocity(other.maxAngularVelocity),
      _impl(std::make_unique<detail::BodyImpl>()) {
    _impl->self = this;
    PhysicsWorld::Get().Add(this);
}
Rigidbody::~Rigidbody() {
    // Colliders remember their body until this number changes. Raising it makes them look again
    // instead of returning a pointer to a body that is gone.
    ++detail::structureVersion;
    auto& world = PhysicsWorld::Get();
    world.RemoveFromWorld(*_impl);
    // The children outlive this body and would otherwise keep a pointer to its freed impl.
    for (auto* c : _impl->children) PhysicsWorld::ImplOf(c).owner = nullptr;
    world.Remove(this);
}

void Rigidbody::OnEnable() {
    PhysicsWorld::Get().List(this);
}

Vector3 Rigidbody::velocity() const {
    return FromBt(_impl->body->getLinearVelocity());
}
void Rigidbody::SetVelocity(Vector3 v) {
    _impl->body->setLinearVelocity(ToBt(v));
}
Vector3 Rigidbody::angularVelocity() const {
    return FromBt(_impl->body->getAngularVelocity());
}
void Rigidbody::SetAngularVelocity(Vector3 w) {
    _impl->body->setAngularVelocity(ToBt(w));
}

// While the body is simulated Bullet's pose is the answer; otherwise the transform's is, or zero
// when there is no transform.
Vector3 Rigidbody::position() const {
    if (_impl->inWorld) return FromBt(_impl->body->getWorldTransform().getOrigin());
    return transform() ? transform()->position() : Vector3::zero();
}
Quaternion Rigidbody::rotation() const {
    if (_impl->inWorld) return FromBt(_impl->body->getWorldTransform().getRotation());
    return transform() ? transform()->rotation() : Quaternion::identity();
}
// A jump, in effect at once for both the transform and Bullet. It cancels a waiting MovePosition,
// and the interpolation pose is set as well so that the jump is not taken for a velocity.
void Rigidbody::SetPosition(Vector3 p) {
    if (transform()) transform()->SetPosition(p);
    _impl->moveToPosition = false;
    auto pose = _impl->body->getWorldTransform();
    pose.setOrigin(ToBt(p));
    _impl->body->setWorldTransform(pose);
    _impl->body->setInterpolationWorldTransform(pose);
}
void Rigidbody::SetRotation(Quaternion q) {
    if (transform()) transform()->SetRotation(q);
    _impl->moveToRotation = false;
    auto pose = _impl->body->getWorldTransform();
    pose.setRotation(ToBt(q.Normalized()));
    _impl->body->setWorldTransform(pose);
    _impl->body->setInterpolationWorldTransform(pose);
}
// Only notes the target, and a later call before the step replaces it. SyncBodies places the body
// there in the next step, and a kinematic body gets a velocity from the way it covers.
void Rigidbody::MovePosition(Vector3 p) {
    _impl->moveToPosition = true;
    _impl->targetPosition = p;
}
void Rigidbody::MoveRotation(Quaternion q) {
    _impl->moveToRotation = true;
    _impl->targetRotation = q.Normalized();
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    if (isKinematic) return;
    const float m = std::max(mass, 1e-7f);
    switch (mode) {
        case ForceMode::Force:
            _impl->force += force;
            break;
        case ForceMode::Acceleration:
            _impl->force += force * m;
            break;
        case ForceMode::Impulse:
            SetVelocity(velocity() + force / m);
            break;
        case ForceMode::VelocityChange:
            SetVelocity(velocity() + force);
            break;
    }
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
    if (isKinematic) return;
    auto* body = _impl->body.get();
    switch (mode) {
        case ForceMode::Force:
            _impl->torque += torque;
            break;
        case ForceMode::Acceleration:
            // Turns an angular acceleration into the torque that causes it. Bullet stores the
            // inverse inertia, so it is inverted back; a kinematic body, whose inverse is zero,
            // has already returned above.
            _impl->torque += FromBt(body->getInvInertiaTensorWorld().inverse() * ToBt(torque));
            break;
        case ForceMode::Impulse:
            SetAngularVelocity(angularVelocity() + FromBt(body->getInvInertiaTensorWorld() * ToBt(torque)));
            break;
        case ForceMode::VelocityChange:
            SetAngularVelocity(angularVelocity() + torque);
            break;
    }
}

namespace Physics {
bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) {
    return PhysicsWorld::Get().Raycast(ray, hit, maxDistance, layerMask);
}
Vector3 gravity() {
    return PhysicsWorld::Get().gravity;
}
void SetGravity(Vector3 g) {
    PhysicsWorld::Get().gravity = g;
}
void Simulate(float dt) {
    PhysicsWorld::Get().Simulate(dt);
}
void Reset() {
    PhysicsWorld::Get().Reset();
}
StepTimes GetStepTimes() {
    return stepTimes;
}
void ResetStepTimes() {
    stepTimes = {};
}
void SetStepTiming(bool on) {
    stepTiming = on;
}
}  // namespace Physics

namespace {
// "Default" is the engine's; the game names the others it uses.
std::array<std::string, 32>& LayerNames() {
    // The other 31 names start out empty, which marks a layer without a name.
    static std::array<std::string, 32> names{"Default"};
    return names;
}
}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
    // Without this test an empty name would match the first unnamed layer.
    if (name.empty()) return -1;
    auto& names = LayerNames();
    // If two layers share a name, the lower number is returned.
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    return -1;
}

std::string_view LayerMask::LayerToName(int layer) {
    // The view points into the stored name, so it should not be kept across a renaming of that
    // layer.
    return layer >= 0 && layer < 32 ? std::string_view(LayerNames()[layer]) : std::string_view{};
}

void LayerMask::SetLayerName(int layer, std::string_view name) {
    // Layer 0 keeps its name, and numbers outside 1 to 31 are ignored.
    if (layer > 0 && layer < 32) LayerNames()[layer] = std::string(name);
}

// Unknown names add nothing. The default layer together with a named layer 3 gives 1 + 8 = 9.
int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    int mask = 0;
    for (auto name : names)
        if (int layer = NameToLayer(name); layer >= 0) mask |= 1 << layer;
    return mask;
}

void RegisterPhysicsComponents() {
    // The four types are registered together, so finding one of them means an earlier call did the
    // work.
    if (ComponentRegistry::Find("Rigidbody")) return;
    ComponentRegistry::Register<Rigidbody>("Rigidbody")
        .Field("mass", &Rigidbody::mass)
        .Field("drag", &Rigidbody::drag)
        .Field("angularDrag", &Rigidbody::angularDrag)
        .Field("useGravity", &Rigidbody::useGravity)
        .Field("isKinematic", &Rigidbody::isKinematic)
        .Field("detectCollisions", &Rigidbody::detectCollisions)
        .Field("maxLinearVelocity", &Rigidbody::maxLinearVelocity)
        .Field("maxAngularVelocity", &Rigidbody::maxAngularVelocity);
    ComponentRegistry::Register<BoxCollider>("BoxCollider")
        .Field("isTrigger", &BoxCollider::isTrigger)
        .Field("center", &BoxCollider::center)
        .Field("size", &BoxCollider::size);
    ComponentRegistry::Register<SphereCollider>("SphereCollider")
        .Field("isTrigger", &SphereCollider::isTrigger)
        .Field("center", &SphereCollider::center)
        .Field("radius", &SphereCollider::radius);
    // "mesh": a built-in shape or a mesh resource.
    ComponentRegistry::Register<MeshCollider>("MeshCollider")
        .Field("isTrigger", &MeshCollider::isTrigger)
        .Reader([](MeshCollider& c, const nlohmann::json& j, TemplateReader& reader) {
            // A template without this field leaves the mesh as it is, and so does a value of the
            // wrong type, which also gives a warning.
            auto it = j.find("mesh");
            if (it == j.end()) return;
            if (!it->is_string())
                return reader.Warn("field \"mesh\" of MeshCollider is not a name; none kept");
            c.sharedMesh = RenderAssets::LoadMesh(it->get<std::string>());
        });
}

}  // namespace tidewind::engine
