/*
 * Copies a tree of game objects with their components and places the copy under a parent or in the
 * active scene. The whole tree is cloned first while an ObjectRemap records which clone stands for
 * which original. The copied components then have their references redirected through that map,
 * and only after that is the root attached.
 */
#include "engine/log/log.h"
#include "engine/object/component_registry.h"
#include "engine/object/object_system.h"
#include "engine/scene/scene_manager.h"

namespace tidewind::engine {

namespace {
// The lookup uses the runtime type, so a registered subclass of Transform keeps its own data; the
// fallback copies only the Transform part.
std::unique_ptr<Transform> CloneTransform(const Transform* source) {
    auto* type = ComponentRegistry::Find(typeid(*source));
    if (!type || !type->clone) {
        Log::Warning("\"{}\": its transform type is not registered; cloned as a plain Transform",
                     source->name());
        return std::make_unique<Transform>(*source);
    }
    return std::unique_ptr<Transform>(static_cast<Transform*>(type->clone(*source).release()));
}

GameObject* CloneTree(const GameObject* source, ObjectRemap& map, std::vector<Component*>& clones) {
    GameObject* go = detail::CreateDetached(source->name(), CloneTransform(source->transform()));
    go->SetActive(source->activeSelf());
    go->SetLayer(source->layer());
    map.Add(source, go);
    map.Add(source->transform(), go->transform());
    for (int i = 1; i < source->componentCount(); ++i) {
        const Component* part = source->GetComponentAt(i);
        auto* type = ComponentRegistry::Find(typeid(*part));
        if (!type || !type->clone) {
            Log::Warning("\"{}\": a component of type {} cannot be cloned and was left out", source->name(),
                         typeid(*part).name());
            continue;
        }
        Component* copy = go->AddComponent(type->clone(*part));
        map.Add(part, copy);
        clones.push_back(copy);
    }
    // Passing false keeps the copied local pose, and the original child order is preserved.
    for (auto* child : source->transform()->children())
        CloneTree(child->gameObject(), map, clones)->transform()->SetParent(go->transform(), false);
    return go;
}

GameObject* InstantiateTree(const GameObject* original, const Vector3* position, const Quaternion* rotation,
                            Transform* parent, ObjectRemap& map) {
    if (!original) {
        Log::Error("Instantiate: the original is null");
        return nullptr;
    }
    // Built outside any scene, so no callback runs before the references are remapped.
    std::vector<Component*> clones;
    GameObject* root = CloneTree(original, map, clones);
    root->SetName(original->name() + "(Clone)");
    // Remapping waits for the complete tree because a component may refer to one cloned after it.
    // References to objects outside the tree are not in the map and stay unchanged.
    for (auto* c : clones) {
        if (auto* type = ComponentRegistry::Find(typeid(*c)))
            for (auto& remap : type->remaps) remap(*c, map);
        c->RemapReferences(map);
    }
    Transform* t = root->transform();
    // Attaching below keeps local values, so the given world pose is converted first: under an
    // unrotated, unscaled parent at x = 10, x = 12 becomes local x = 2. Rotation must be given
    // whenever position is.
    if (position) {
        t->SetLocalPosition(parent ? parent->InverseTransformPoint(*position) : *position);
        t->SetLocalRotation(parent ? parent->rotation().Inverse() * *rotation : *rotation);
    }
    if (parent) {
        t->SetParent(parent, false);
    } else {
        detail::MoveRootToScene(root, detail::ActiveSceneHandle());
    }
    return root;
}
}  // namespace

GameObject* Instantiate(const GameObject* original, Transform* parent) {
    ObjectRemap map;
    return InstantiateTree(original, nullptr, nullptr, parent, map);
}

GameObject* Instantiate(const GameObject* original, Vector3 position, Quaternion rotation,
                        Transform* parent) {
    ObjectRemap map;
    return InstantiateTree(original, &position, &rotation, parent, map);
}

// Clones the whole object holding the part, then looks up the part's copy; the result is null if
// that component was left out.
Component* detail::CloneAndFind(const Component* part, Transform* parent) {
    if (!part) {
        Log::Error("Instantiate: the original is null");
        return nullptr;
    }
    ObjectRemap map;
    InstantiateTree(part->gameObject(), nullptr, nullptr, parent, map);
    return static_cast<Component*>(map.Find(part));
}

}  // namespace tidewind::engine
