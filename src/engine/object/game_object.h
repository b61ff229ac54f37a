#pragma once
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/object/component.h"
#include "engine/object/transform.h"
#include "engine/scene/scene.h"

namespace tidewind::engine {

class GameObject;
namespace detail {
class ObjectSystem;
// An object in no scene (a template, a clone being built): no callbacks run.
GameObject* CreateDetached(std::string name, std::unique_ptr<Transform> transform);
// Moves a root object and its tree into a scene and wakes what became active.
void MoveRootToScene(GameObject* root, int scene);
}  // namespace detail

// A node of a scene: a name, an active switch, a layer, a Transform and the
// components added to it. Created with Create or Instantiate, owned by the
// engine, ended with Destroy.
class GameObject final : public Object {
public:
    // In the active scene, at the root.
    static GameObject* Create(std::string name = "GameObject");
    // With a Transform subclass (a RectTransform for UI nodes).
    template <class TTransform>
    requires std::is_base_of_v<Transform, TTransform>
    static GameObject* Create(std::string name = "GameObject") {
        return Create(std::move(name), std::make_unique<TTransform>());
    }
    static GameObject* Create(std::string name, std::unique_ptr<Transform> transform);

    ~GameObject() override;

    const std::string& name() const override { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    bool activeSelf() const { return _activeSelf; }
    // Active itself, every parent active, and in a loaded scene.
    bool activeInHierarchy() const;
    void SetActive(bool active);
    int layer() const { return _layer; }
    void SetLayer(int layer) { _layer = layer; }
    Transform* transform() const { return _transform; }
    Scene scene() const;

    template <class T, class... A>
    T* AddComponent(A&&... args) {
        static_assert(std::is_base_of_v<Component, T> && !std::is_base_of_v<Transform, T>);
        return static_cast<T*>(AddComponent(std::make_unique<T>(std::forward<A>(args)...)));
    }
    Component* AddComponent(std::unique_ptr<Component> component);

    template <class T>
    T* GetComponent() const {
        for (auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    // Appends to `out`; lets the caller reuse its list.
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        GetComponents(out);
        return out;
    }
    // Depth first from this object.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto* child : _transform->children())
            if (auto* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(bool includeInactive, std::vector<T*>& out) const {
        if (!includeInactive && !activeInHierarchy()) return;
        GetComponents(out);
        for (auto* child : _transform->children())
            child->gameObject()->GetComponentsInChildren(includeInactive, out);
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        GetComponentsInChildren(includeInactive, out);
        return out;
    }
    // This object, then its parents.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const {
        for (auto* t = _transform; t; t = t->parent()) {
            auto* go = t->gameObject();
            if (!includeInactive && !go->activeInHierarchy()) continue;
            if (auto* c = go->GetComponent<T>()) return c;
        }
        return nullptr;
    }

    int componentCount() const { return static_cast<int>(_components.size()); }
    Component* GetComponentAt(int index) const { return _components[index].get(); }

private:
    friend class Object;
    friend class Component;
    friend class Transform;
    friend struct ObjectAccess;
    friend class SceneManager;
    friend class detail::ObjectSystem;
    friend GameObject* detail::CreateDetached(std::string, std::unique_ptr<Transform>);
    friend void detail::MoveRootToScene(GameObject*, int);
    explicit GameObject(std::string name);
    void SetSceneOfTree(int scene);
    bool ComputeActiveInHierarchy() const;
    void Attach(std::unique_ptr<Transform> transform);

    std::string _name;
    bool _activeSelf = true;
    bool _destroying = false;
    // activeInHierarchy walks the parents; most asks repeat it on an unchanged tree.
    mutable bool _activeCache = false;
    mutable uint64_t _activeCacheStructure = 0;
    mutable uint64_t _activeCacheActivity = 0;
    int _layer = 0;
    int _scene = 0;
    size_t _ownerIndex = 0;
    Transform* _transform = nullptr;
    std::vector<std::unique_ptr<Component>> _components;
};

template <class T>
T* Component::GetComponent() const {
    return _gameObject ? _gameObject->GetComponent<T>() : nullptr;
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return _gameObject ? _gameObject->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
    return _gameObject ? _gameObject->GetComponentInParent<T>(includeInactive) : nullptr;
}

// A deep copy of the whole tree: every object and component is new; references
// inside the tree point at the copy, references outside it stay.
// With a parent the copy keeps the original's local pose under it.
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject* original, Vector3 position, Quaternion rotation,
                        Transform* parent = nullptr);
// Clones the component's object and returns the matching component of the copy.
template <class T>
requires std::is_base_of_v<Component, T> T* Instantiate(const T* original, Transform* parent = nullptr);

namespace detail {
// The clone's counterpart of `part`, a component of `original`'s tree.
Component* CloneAndFind(const Component* part, Transform* parent);
// Walks every object of the loaded scenes, depth first, roots in scene order.
void VisitLoadedObjects(bool includeInactive, void (*visit)(GameObject*, void*), void* context);
}  // namespace detail

template <class T>
requires std::is_base_of_v<Component, T> T* Instantiate(const T* original, Transform* parent) {
    return static_cast<T*>(detail::CloneAndFind(original, parent));
}

template <class T>
T* FindObjectOfType(bool includeInactive = false) {
    struct Ctx {
        T* found = nullptr;
    } ctx;
    detail::VisitLoadedObjects(
        includeInactive,
        [](GameObject* go, void* p) {
            auto* c = static_cast<Ctx*>(p);
            if (!c->found) c->found = go->GetComponent<T>();
        },
        &ctx);
    return ctx.found;
}

template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    detail::VisitLoadedObjects(
        includeInactive,
        [](GameObject* go, void* p) { go->GetComponents(*static_cast<std::vector<T*>*>(p)); }, &out);
    return out;
}

}  // namespace tidewind::engine
