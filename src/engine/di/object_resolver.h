#pragma once
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/di/entry_points.h"
#include "engine/di/type_name.h"

namespace tidewind::engine {

class GameObject;

// Raised for a missing registration, a circular dependency or use of a
// disposed scope; the message names the types involved.
struct ResolveException : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Gives out the objects a scope (or one of its parents) has registrations for.
class IObjectResolver {
public:
    virtual ~IObjectResolver() = default;

    // The last registration for T; raises ResolveException when there is none.
    template <class T>
    std::shared_ptr<T> Resolve() {
        auto p = ResolveErased(typeid(T));
        if (!p) throw ResolveException("No registration for " + TypeName<T>());
        return std::static_pointer_cast<T>(p);
    }

    // Null when nothing is registered for T (optional dependencies).
    template <class T>
    std::shared_ptr<T> TryResolve() {
        return std::static_pointer_cast<T>(ResolveErased(typeid(T)));
    }

    // Every registration for T: the parents' first, each scope in registration order.
    template <class T>
    std::vector<std::shared_ptr<T>> ResolveAll() {
        std::vector<std::shared_ptr<void>> raw;
        ResolveAllErased(typeid(T), raw);
        std::vector<std::shared_ptr<T>> out;
        out.reserve(raw.size());
        for (auto& p : raw) out.push_back(std::static_pointer_cast<T>(p));
        return out;
    }

    // Hands this resolver to an object the container did not create.
    void Inject(IInjectable& target) { target.Inject(*this); }

    // Every injectable component on the object and below it, inactive ones
    // included, parents before children.
    void InjectGameObject(GameObject& target);

    // For any object: injects it when it is injectable and tells whether it was.
    template <class T>
    bool TryInject(T& target) {
        if constexpr (std::is_base_of_v<IInjectable, T>) {
            Inject(static_cast<IInjectable&>(target));
            return true;
        } else if constexpr (std::is_polymorphic_v<T>) {
            auto* injectable = dynamic_cast<IInjectable*>(&target);
            if (injectable) Inject(*injectable);
            return injectable != nullptr;
        } else {
            return false;
        }
    }

protected:
    // The object registered for `type`, already cast to that type; null when none.
    virtual std::shared_ptr<void> ResolveErased(std::type_index type) = 0;
    virtual void ResolveAllErased(std::type_index type, std::vector<std::shared_ptr<void>>& out) = 0;
};

}  // namespace tidewind::engine
