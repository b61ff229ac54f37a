#pragma once
#include <string_view>
#include <vector>

#include "engine/math/math.h"
#include "engine/object/component.h"

namespace tidewind::engine {

namespace detail {
class ObjectSystem;
}

// Placement of a GameObject: its place in the hierarchy and its pose relative
// to its parent. World values are worked out from the chain of parents.
class Transform : public Component {
public:
    Transform() { _lifecycle = false; }
    // A copy keeps the local pose but has no parent and no children.
    Transform(const Transform& other);
    ~Transform() override;

    Transform* parent() const { return _parent; }
    // Keeps the world pose.
    void SetParent(Transform* parent) { SetParent(parent, true); }
    void SetParent(Transform* parent, bool worldPositionStays);
    Transform* root() const;
    int childCount() const { return static_cast<int>(_children.size()); }
    Transform* GetChild(int index) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // A direct child by name, or a path of names separated by '/'.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* ancestor) const;

    Vector3 localPosition() const { return _localPosition; }
    Quaternion localRotation() const { return _localRotation; }
    Vector3 localScale() const { return _localScale; }
    Vector3 localEulerAngles() const { return _localRotation.eulerAngles(); }
    void SetLocalPosition(Vector3 p) {
        _localPosition = p;
        MarkWorldDirty();
    }
    void SetLocalRotation(Quaternion q) {
        _localRotation = q;
        MarkWorldDirty();
    }
    void SetLocalScale(Vector3 s) {
        _localScale = s;
        MarkWorldDirty();
    }
    void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }

    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    // The product of the scales up the chain; exact while no parent is both
    // rotated and scaled unevenly.
    Vector3 lossyScale() const;
    void SetPosition(Vector3 worldPosition);
    void SetRotation(Quaternion worldRotation);
    void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
    void SetPositionAndRotation(Vector3 p, Quaternion q);

    Vector3 TransformPoint(Vector3 localPoint) const;
    Vector3 InverseTransformPoint(Vector3 worldPoint) const;
    Vector3 TransformDirection(Vector3 localDirection) const { return rotation() * localDirection; }
    Vector3 InverseTransformDirection(Vector3 worldDirection) const;
    Vector3 TransformVector(Vector3 localVector) const;
    Vector3 InverseTransformVector(Vector3 worldVector) const;

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    void LookAt(Vector3 worldTarget, Vector3 worldUp = Vector3::up());
    void LookAt(const Transform* target, Vector3 worldUp = Vector3::up());
    void Translate(Vector3 worldOffset) { SetPosition(position() + worldOffset); }

    const std::vector<Transform*>& children() const { return _children; }
    // Moves on whenever the world pose may have changed: a cache of something worked out
    // from it knows when to work it out again.
    uint64_t worldVersion() const { return _worldVersion; }

    // The local-to-world map: rotation-scale rows and the translation.
    struct WorldMap {
        float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        Vector3 t;
    };

private:
    friend class GameObject;
    friend class detail::ObjectSystem;
    void Unlink();
    // World values are worked out once per change of this pose or one above it: a
    // clean transform has clean parents, so a dirty one stops the walk down.
    void MarkWorldDirty() {
        if (_worldDirty) return;
        _worldDirty = true;
        _inverseDirty = true;
        _worldVersion = ++_nextWorldVersion;
        for (auto* c : _children) c->MarkWorldDirty();
    }
    void RefreshWorld() const;
    const WorldMap& World() const {
        if (_worldDirty) RefreshWorld();
        return _world;
    }
    const WorldMap& WorldInverse() const;

    Transform* _parent = nullptr;
    std::vector<Transform*> _children;
    Vector3 _localPosition;
    Quaternion _localRotation;
    Vector3 _localScale = Vector3::one();

    mutable WorldMap _world, _worldInverse;
    mutable Quaternion _worldRotation;
    mutable Vector3 _worldScale = Vector3::one();
    mutable bool _worldDirty = true;
    mutable bool _inverseDirty = true;
    uint64_t _worldVersion = 0;
    static inline uint64_t _nextWorldVersion = 0;
};

}  // namespace tidewind::engine
