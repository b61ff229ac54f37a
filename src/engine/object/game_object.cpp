/*
 * Builds game objects, attaches their components and keeps track of which are active. A new object
 * gets its Transform before ObjectSystem takes ownership, and only then joins a scene as a root.
 * Changes to the active switch, scene or component list bump a global version counter, which makes
 * cached activity answers stale, and then call Refresh so that ObjectSystem can react to the new
 * state.
 */
#include "engine/object/game_object.h"

#include "engine/log/log.h"
#include "engine/object/object_system.h"
#include "engine/scene/scene_manager.h"

namespace tidewind::engine {

GameObject* detail::CreateDetached(std::string name, std::unique_ptr<Transform> transform) {
    if (!transform) transform = std::make_unique<Transform>();
    auto go = std::unique_ptr<GameObject>(new GameObject(std::move(name)));
    go->Attach(std::move(transform));
    return ObjectSystem::Get().Own(std::move(go));
}

GameObject::GameObject(std::string name) : _name(std::move(name)) {}
GameObject::~GameObject() = default;

// The raw pointer is taken before ownership moves into the list. On a new object this makes the
// Transform component 0.
void GameObject::Attach(std::unique_ptr<Transform> transform) {
    _transform = transform.get();
    transform->_gameObject = this;
    _components.push_back(std::move(transform));
}

GameObject* GameObject::Create(std::string name) {
    return Create(std::move(name), nullptr);
}

GameObject* GameObject::Create(std::string name, std::unique_ptr<Transform> transform) {
    GameObject* go = detail::CreateDetached(std::move(name), std::move(transform));
    go->_scene = detail::ActiveSceneHandle();
    detail::SceneAddRoot(go->_scene, go);
    return go;
}

// The version changes because activity depends on whether the root's scene is loaded.
void GameObject::SetSceneOfTree(int scene) {
    _scene = scene;
    ++detail::activityVersion;
    for (auto* c : _transform->children()) c->gameObject()->SetSceneOfTree(scene);
}

bool GameObject::activeInHierarchy() const {
    // Both counters are global, so a change anywhere makes this answer stale; a repeat call on an
    // unchanged tree costs two comparisons.
    if (_activeCacheStructure == detail::structureVersion && _activeCacheActivity == detail::activityVersion)
        return _activeCache;
    _activeCache = ComputeActiveInHierarchy();
    _activeCacheStructure = detail::structureVersion;
    _activeCacheActivity = detail::activityVersion;
    return _activeCache;
}

// Climbs to the root, stopping at the first object that is switched off or being destroyed. Only
// the root's scene is checked.
bool GameObject::ComputeActiveInHierarchy() const {
    const Transform* t = _transform;
    for (;; t = t->parent()) {
        auto* go = t->gameObject();
        if (!go->_activeSelf || go->_destroying) return false;
        if (!t->parent()) break;
    }
    return detail::SceneIsLoaded(t->gameObject()->_scene);
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    // Must come before Refresh, or activeInHierarchy could return the cached answer from before
    // the switch.
    ++detail::activityVersion;
    detail::ObjectSystem::Get().Refresh(this);
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
    if (!component) return nullptr;
    // Each object has exactly one Transform, set at creation; a second is logged and destroyed
    // with its unique_ptr on return.
    if (dynamic_cast<Transform*>(component.get())) {
        Log::Error("\"{}\" already has its Transform", _name);
        return nullptr;
    }
    Component* c = component.get();
    c->_gameObject = this;
    _components.push_back(std::move(component));
    ++detail::structureVersion;
    auto& sys = detail::ObjectSystem::Get();
    sys.EnsureRegistered();
    sys.Refresh(c);
    return c;
}

void Object::DontDestroyOnLoad(Object* object) {
    GameObject* go = dynamic_cast<GameObject*>(object);
    // A component stands for its object. A null argument fails both casts and is ignored.
    if (auto* c = dynamic_cast<Component*>(object)) go = c->gameObject();
    if (!go) return;
    GameObject* root = go->transform()->root()->gameObject();
    if (root != go)
        Log::Warning("DontDestroyOnLoad of \"{}\", which is not a root: keeping its root \"{}\"", go->name(),
                     root->name());
    detail::MoveRootToScene(root, detail::DontDestroyOnLoadHandle());
}

void detail::MoveRootToScene(GameObject* root, int scene) {
    if (root->_scene == scene) return;
    // Must run before SetSceneOfTree overwrites _scene, which still names the scene to leave.
    SceneRemoveRoot(root->_scene, root);
    root->SetSceneOfTree(scene);
    SceneAddRoot(scene, root);
    ObjectSystem::Get().Refresh(root);
}

}  // namespace tidewind::engine
