#pragma once
#include <map>
#include <typeindex>

#include "core/bootstrap/scope_component.h"
#include "engine/object/game_object.h"
#include "engine/object/object.h"

namespace tidewind {

// Finds the live scope of a type for objects the container did not create.
class ScopeH {
public:
    template <class T>
    static T* FindScope() {
        auto& cached = Cache()[typeid(T)];
        if (auto* live = cached.Get()) return static_cast<T*>(live);
        T* found = engine::FindObjectOfType<T>(true);
        cached = engine::Handle<ScopeComponent>(found);
        return found;
    }

    // False when there is no such scope or it has no container yet.
    template <class T, class Target>
    static bool InjectIfNotScoped(Target& target) {
        auto* scope = FindScope<T>();
        if (!scope || !scope->Container()) return false;
        if constexpr (std::is_base_of_v<engine::GameObject, Target>) {
            scope->Container()->InjectGameObject(target);
        } else {
            scope->Container()->TryInject(target);
        }
        return true;
    }

    static void ResetCache() { Cache().clear(); }

private:
    static std::map<std::type_index, engine::Handle<ScopeComponent>>& Cache();
};

}  // namespace tidewind
