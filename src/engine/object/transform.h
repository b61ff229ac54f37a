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
    void SetLocalPosition(Vector3 p) { _localPosition = p; }
    void SetLocalRotation(Quaternion q) { _localRotation = q; }
    void SetLocalScale(Vector3 s) { _localScale = s; }
    void SetLocalEulerAngles(Vector3 e) { _localRotation = Quaternion::Euler(e); }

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

private:
    friend class GameObject;
    friend class detail::ObjectSystem;
    void Unlink();

    Transform* _parent = nullptr;
    std::vector<Transform*> _children;
    Vector3 _localPosition;
    Quaternion _localRotation;
    Vector3 _localScale = Vector3::one();
};

}  // namespace tidewind::engine
