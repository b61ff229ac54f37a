#pragma once

#include <vector>

namespace tidewind {

// Points from an entity back to its view, so systems can reach the view.
template <class T>
struct BehaviourView {
    T* Behaviour = nullptr;
    operator T*() const { return Behaviour; }
};

// Carried while the view's object is active.
struct Enabled {};

// The views of T whose objects are active, in the pool's order.
template <class T, class World>
std::vector<T*> EnabledBehaviours(World& world) {
    std::vector<T*> out;
    auto& views = world.template GetPool<BehaviourView<T>>();
    auto& enabled = world.template GetPool<Enabled>();
    for (int i = 0; i < views.Count(); ++i) {
        int e = views.EntityAt(i);
        if (enabled.Has(e) && views.Get(e).Behaviour) out.push_back(views.Get(e).Behaviour);
    }
    return out;
}

}  // namespace tidewind
