/*
 * Keeps the object hierarchy and the poses in it. Local position, rotation and scale are the
 * stored values; the world map, rotation, scale and inverse are caches rebuilt on demand through
 * the chain of parents. Setters for world values convert into the parent's space and store a local
 * value. SetParent changes the links, the scene's root list and structureVersion together, then
 * lets the object system run the callbacks that follow from the move.
 */
#include "engine/object/transform.h"

#include <algorithm>

#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/object/object_system.h"
#include "engine/scene/scene_manager.h"

namespace tidewind::engine {

namespace {
using Map = Transform::WorldMap;

Map TRS(Vector3 p, Quaternion q, Vector3 s) {
    Map a;
    // Column c is the image of axis c, scaled first and then rotated; without rotation, scale (2,
    // 3, 4) gives a diagonal of 2, 3, 4.
    Vector3 cols[3] = {q * Vector3(s.x, 0, 0), q * Vector3(0, s.y, 0), q * Vector3(0, 0, s.z)};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) a.m[r][c] = cols[c][r];
    a.t = p;
    return a;
}
Vector3 Linear(const Map& a, Vector3 v) {
    return {a.m[0][0] * v.x + a.m[0][1] * v.y + a.m[0][2] * v.z,
            a.m[1][0] * v.x + a.m[1][1] * v.y + a.m[1][2] * v.z,
            a.m[2][0] * v.x + a.m[2][1] * v.y + a.m[2][2] * v.z};
}
Vector3 Point(const Map& a, Vector3 p) {
    return Linear(a, p) + a.t;
}
// The result applies b first, then a. A parent at x = 10 with scale 2 takes a child at x = 3 to 10
// + 2 * 3 = 16.
Map Multiply(const Map& a, const Map& b) {
    Map r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    r.t = Point(a, b.t);
    return r;
}
// A degenerate map (a zero scale) inverts to the zero map.
Map Inverse(const Map& a) {
    const auto& m = a.m;
    Map r;
    float det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // The threshold is on the determinant, which is cubic in scale: a uniform 1e-4 gives 1e-12 and
    // is inverted, while 1e-7 gives 1e-21 and counts as degenerate.
    float k = std::fabs(det) > 1e-20f ? 1.0f / det : 0.0f;
    r.m[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * k;
    r.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * k;
    r.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * k;
    r.m[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) * k;
    r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * k;
    r.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * k;
    r.m[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * k;
    r.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * k;
    r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * k;
    r.t = -Linear(r, a.t);
    return r;
}
}  // namespace

void Transform::RefreshWorld() const {
    Map local = TRS(_localPosition, _localRotation, _localScale);
    if (_parent) {
        // World() must come first, because it also refreshes the parent's rotation and scale read
        // below.
        _world = Multiply(_parent->World(), local);
        _worldRotation = _parent->_worldRotation * _localRotation;
        // A product per axis that ignores rotation. Under a parent scaled (2, 1, 1), a child
        // turned 90 degrees about z reports (2, 1, 1), though the map stretches its y axis.
        _worldScale = Vector3::Scale(_parent->_worldScale, _localScale);
    } else {
        _world = local;
        _worldRotation = _localRotation;
        _worldScale = _localScale;
    }
    _worldDirty = false;
}

const Transform::WorldMap& Transform::WorldInverse() const {
    const auto& world = World();
    if (_inverseDirty) {
        _worldInverse = Inverse(world);
        _inverseDirty = false;
    }
    return _worldInverse;
}

// Parent and children are not copied; whoever clones a tree links the copies itself.
Transform::Transform(const Transform& other)
    : Component(other),
      _localPosition(other._localPosition),
      _localRotation(other._localRotation),
      _localScale(other._localScale) {}

Transform::~Transform() = default;

Transform* Transform::root() const {
    auto* t = const_cast<Transform*>(this);
    while (t->_parent) t = t->_parent;
    return t;
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return _children[index];
}

int Transform::GetSiblingIndex() const {
    if (!_parent) return 0;
    auto& s = _parent->_children;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!_parent) return;
    auto& s = _parent->_children;
    s.erase(s.begin() + GetSiblingIndex());
    // The index counts positions after removal: in [A, B, C], moving A to 1 gives [B, A, C], and
    // anything above 2 means last.
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + index, this);
    ++detail::structureVersion;
}

void Transform::SetAsLastSibling() {
    if (_parent) SetSiblingIndex(_parent->childCount());
}

// Takes one name per step and searches direct children only, so "Arm/Hand" needs Hand right below
// Arm. The first match wins with no backtracking, and an empty path returns this transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (at && !path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        const Transform* next = nullptr;
        for (auto* c : at->_children)
            if (c->name() == part) {
                next = c;
                break;
            }
        at = next;
    }
    return const_cast<Transform*>(at);
}

// A transform counts as a child of itself, which SetParent relies on.
bool Transform::IsChildOf(const Transform* ancestor) const {
    for (auto* t = this; t; t = t->_parent)
        if (t == ancestor) return true;
    return false;
}

Vector3 Transform::position() const {
    return World().t;
}

Quaternion Transform::rotation() const {
    // Called to bring the cached rotation up to date.
    World();
    return _worldRotation;
}

Vector3 Transform::lossyScale() const {
    World();
    return _worldScale;
}

// Under a parent with a zero scale the inverse is the zero map, so the local position becomes
// zero.
void Transform::SetPosition(Vector3 p) {
    SetLocalPosition(_parent ? _parent->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(Quaternion q) {
    SetLocalRotation(_parent ? _parent->rotation().Inverse() * q : q);
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
    SetPosition(p);
    SetRotation(q);
}

Vector3 Transform::TransformPoint(Vector3 p) const {
    return Point(World(), p);
}
Vector3 Transform::InverseTransformPoint(Vector3 p) const {
    return Point(WorldInverse(), p);
}
// Uses rotation alone, so length is kept; the vector variants below also apply scale.
Vector3 Transform::InverseTransformDirection(Vector3 d) const {
    return rotation().Inverse() * d;
}
Vector3 Transform::TransformVector(Vector3 v) const {
    return Linear(World(), v);
}
Vector3 Transform::InverseTransformVector(Vector3 v) const {
    return Linear(WorldInverse(), v);
}

void Transform::LookAt(Vector3 target, Vector3 worldUp) {
    Vector3 dir = target - position();
    // Closer than 1e-6 units there is no usable direction, and the rotation stays.
    if (dir.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(dir, worldUp));
}

void Transform::LookAt(const Transform* target, Vector3 worldUp) {
    if (target) LookAt(target->position(), worldUp);
}

void Transform::Unlink() {
    if (_parent) {
        auto& s = _parent->_children;
        s.erase(std::find(s.begin(), s.end(), this));
        _parent = nullptr;
        MarkWorldDirty();
        ++detail::structureVersion;
    } else if (gameObject()) {
        detail::SceneRemoveRoot(gameObject()->_scene, gameObject());
    }
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == _parent) return;
    // A cycle would make every walk up the parents endless.
    if (parent && parent->IsChildOf(this)) {
        Log::Error("Cannot parent \"{}\" under itself or its own child \"{}\"", name(), parent->name());
        return;
    }
    // Read before Unlink, which drops the old parent these values depend on.
    Vector3 wp = position(), ws = lossyScale();
    Quaternion wr = rotation();
    GameObject* go = gameObject();
    Unlink();
    _parent = parent;
    MarkWorldDirty();
    ++detail::structureVersion;
    if (parent) {
        parent->_children.push_back(this);
        // A child lives in its parent's scene.
        go->SetSceneOfTree(parent->gameObject()->_scene);
    } else {
        detail::SceneAddRoot(go->_scene, go);
    }
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        // World scale 6 under a parent scale of 2 gives local 3; on an axis where the parent's
        // scale is almost zero, the world value is used as it is.
        Vector3 ps = parent ? parent->lossyScale() : Vector3::one();
        auto div = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : a; };
        SetLocalScale({div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)});
    }
    // Comes last so that callbacks see the final parent, scene and pose.
    detail::ObjectSystem::Get().Refresh(go);
}

}  // namespace tidewind::engine
