#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/bootstrap/installer_base.h"
#include "engine/bus/message_bus.h"
#include "engine/di/container_builder.h"
#include "engine/math/math.h"
#include "engine/object/game_object.h"
#include "engine/scene/scene.h"

namespace tidewind {
namespace engine {
class IObjectResolver;
}

// One pool of reusable clones per template. Gameplay rents clones and returns
// them; every rented clone comes back before a scene load, and the clones
// outlive the scenes under one inactive holder.
class PrefabModule : public ModuleBase, public engine::IInitializable {
public:
    using Interfaces = engine::TypeList<engine::IInitializable>;

    PrefabModule() = default;
    explicit PrefabModule(engine::IObjectResolver& resolver);

    // In the active scene at the root.
    engine::GameObject* Rent(engine::GameObject* original);
    engine::GameObject* Rent(engine::GameObject* original, engine::Transform* parent);
    engine::GameObject* Rent(engine::GameObject* original, engine::Vector3 position,
                             engine::Quaternion rotation);
    engine::GameObject* Rent(engine::GameObject* original, engine::Vector3 position,
                             engine::Quaternion rotation, engine::Transform* parent);
    void Return(engine::GameObject* clone);
    void Prewarm(engine::GameObject* original, int maxCount);
    bool IsObjectPooled(const engine::GameObject* object) const;
    // Moves on at every rent of the clone; 0 for an object that was never rented.
    uint64_t RentSerial(const engine::GameObject* object) const;
    static engine::Scene ActiveScene();

    void Initialize() override;
    // The pre-load sweep: every rented clone goes back.
    void ReturnAll();

    size_t RentedCount() const { return _cloneReferences.size(); }
    size_t IdleCount(const engine::GameObject* original) const;

private:
    struct Pool {
        std::vector<engine::Handle<engine::GameObject>> stack;
        engine::Handle<engine::GameObject> holder;
    };
    struct CloneRef {
        engine::Handle<engine::GameObject> clone;
        Pool* pool = nullptr;
        uint64_t serial = 0;
    };
    enum class Placement { None, Parent, Pose, PoseAndParent };

    engine::GameObject* RentImpl(engine::GameObject* original, Placement placement, engine::Vector3 position,
                                 engine::Quaternion rotation, engine::Transform* parent);
    Pool& PoolOf(engine::GameObject* original);
    engine::GameObject* PoolParent(engine::GameObject* original, Pool& pool);

    std::unordered_map<int, std::unique_ptr<Pool>> _pools;
    std::unordered_map<int, CloneRef> _cloneReferences;
    std::unordered_map<int, uint64_t> _rentSerials;
    engine::Handle<engine::GameObject> _rootParent;
    uint64_t _nextSerial = 1;
    std::shared_ptr<engine::MessageBus> _bus;
    engine::Subscription _scenePreLoadSub;
};

// Tells the components of a clone's own object that it was rented or returned.
class PrefabModuleCallbackHelper {
public:
    static void InvokeOnRent(engine::GameObject* clone);
    static void InvokeOnReturn(engine::GameObject* clone);
};

// Rents by component: the template component's object, and the same
// component type found on the clone's own object.
class PrefabModuleExtensions {
public:
    template <class T, class... A>
    static T* Rent(PrefabModule& module, T* original, A&&... args) {
        auto* clone = module.Rent(original ? original->gameObject() : nullptr, std::forward<A>(args)...);
        return clone->template GetComponent<T>();
    }
};

}  // namespace tidewind
