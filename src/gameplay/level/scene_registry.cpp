/*
 * Keeps an index of rented views by type, so that queries read a ready set and need not search the
 * scene. Rent and return messages both walk the declared base chain, which keeps a view's entries
 * under its own type and its bases in step.
 */
#include "gameplay/level/scene_registry.h"

#include "engine/di/object_resolver.h"

namespace tidewind {

std::map<std::type_index, std::type_index>& SceneRegistry::Chains() {
    static std::map<std::type_index, std::type_index> chains;
    return chains;
}

SceneRegistry::SceneRegistry(engine::IObjectResolver& resolver)
    : _bus(resolver.TryResolve<engine::MessageBus>()) {}

void SceneRegistry::Start() {
    // Without a bus nothing is subscribed and the sets fill only through direct OnRented calls.
    if (!_bus) return;
    _messages += _bus->Subscribe<GameBehaviourRentedMessage>(
        [this](const GameBehaviourRentedMessage& m) { OnRented(m.Behaviour); });
    _messages += _bus->Subscribe<GameBehaviourReturnedMessage>(
        [this](const GameBehaviourReturnedMessage& m) { OnReturned(m.Behaviour); });
}

void SceneRegistry::Dispose() {
    _messages.Dispose();
    for (auto& [type, set] : _map) set.Clear();
}

template <class F>
void SceneRegistry::WalkChain(GameBehaviourBase* view, F&& step) {
    // The dynamic type, so view must not be null; both callers check first.
    std::type_index type = typeid(*view);
    // a chain is short; the bound only guards against a declared cycle
    for (int depth = 0; depth < 16 && type != std::type_index(typeid(GameBehaviourBase)); ++depth) {
        step(type);
        auto it = Chains().find(type);
        if (it == Chains().end()) break;
        type = it->second;
    }
}

void SceneRegistry::OnRented(GameBehaviourBase* view) {
    if (!view) return;
    WalkChain(view, [&](std::type_index type) { _map[type].Add(view); });
}

void SceneRegistry::OnReturned(GameBehaviourBase* view) {
    if (!view) return;
    WalkChain(view, [&](std::type_index type) {
        // A lookup, not operator[], so returning a type never rented adds no empty set.
        auto it = _map.find(type);
        if (it != _map.end()) it->second.Remove(view);
    });
}

}  // namespace tidewind
