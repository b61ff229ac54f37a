#pragma once
#include <vector>

#include "engine/object/object.h"

namespace tidewind::engine {

class GameObject;
class Transform;
namespace detail {
class ObjectSystem;
}

// A part of a GameObject. Callbacks run on the main thread:
// Awake once when its object is first active; OnEnable/OnDisable each time it
// starts or stops running (object active in the hierarchy and enabled); Start
// once before its first Update; OnDestroy when destroyed, if it was awake.
class Component : public Object {
public:
    Component();
    // Copies the settings; the copy belongs to no object until added to one.
    Component(const Component& other);
    Component& operator=(const Component&) = delete;
    ~Component() override;

    GameObject* gameObject() const { return _gameObject; }
    Transform* transform() const;
    const std::string& name() const override;

    bool enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    // Running: enabled, awake and its object active in the hierarchy.
    bool isActiveAndEnabled() const { return _running; }

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;

    // Points references to objects of the cloned tree at their clones. Fields
    // declared to the ComponentRegistry are remapped without this.
    virtual void RemapReferences(const ObjectRemap&) {}

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // These do nothing but note that the type has none, so the passes skip it from then on;
    // an override never calls them.
    virtual void Update() { _passesWithout |= 1u << 1; }
    virtual void LateUpdate() { _passesWithout |= 1u << 2; }
    virtual void FixedUpdate() { _passesWithout |= 1u << 0; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Transforms take no part in the callbacks.
    bool _lifecycle = true;

private:
    friend class GameObject;
    friend class detail::ObjectSystem;

    GameObject* _gameObject = nullptr;
    bool _enabled = true;
    bool _awoken = false;
    bool _started = false;
    bool _running = false;
    bool _startQueued = false;
    bool _destroyQueued = false;
    // By PlayerLoopTiming: the passes this component has no callback for.
    unsigned char _passesWithout = 0;
    // Its place in each pass's list (by PlayerLoopTiming), -1 when not listed.
    int _passIndex[3] = {-1, -1, -1};
};

}  // namespace tidewind::engine
