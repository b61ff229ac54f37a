/*
 * Keeps a stack of idle clones per template, keyed by instance ID, and hands them out again
 * instead of instantiating. The Rent overloads end in RentImpl, which reuses a live idle clone or
 * makes a new one, records the rental and then calls OnRent. Return undoes this: it takes the
 * clone out of the rental table, parks it under the pool's holder and calls OnReturn. Two tables
 * share the clone's ID: _cloneReferences holds current rentals, while _rentSerials keeps the last
 * serial after a return. Initialize must have run with a bus for the scene pre-load message to
 * trigger ReturnAll.
 */
#include "services/pools/prefab_module.h"

#include <algorithm>
#include <stdexcept>

#include "engine/di/object_resolver.h"
#include "engine/scene/scene_manager.h"
#include "services/pools/pooled_object.h"
#include "services/scenes/scene_module.h"

namespace tidewind {
namespace {
void ThrowIfNull(const engine::GameObject* original) {
    if (!original) throw std::invalid_argument("Value cannot be null. (Parameter 'original')");
}

// Callback lists are reused; a callback may rent again, so each nesting level has its own.
struct ListPool {
    std::vector<std::vector<IPooledObject*>> free;
    std::vector<IPooledObject*> Borrow() {
        if (free.empty()) return {};
        auto list = std::move(free.back());
        free.pop_back();
        return list;
    }
    void Give(std::vector<IPooledObject*> list) {
        list.clear();
        free.push_back(std::move(list));
    }
};
ListPool& Lists() {
    static ListPool pool;
    return pool;
}

template <class F>
void Invoke(engine::GameObject* clone, F call) {
    if (!clone) return;
    auto list = Lists().Borrow();
    // The destructor gives the list back even when a callback throws.
    struct Back {
        std::vector<IPooledObject*>& list;
        ~Back() { Lists().Give(std::move(list)); }
    } back{list};
    clone->GetComponents(list);
    for (auto* pooled : list) call(*pooled);
}
}  // namespace

void PrefabModuleCallbackHelper::InvokeOnRent(engine::GameObject* clone) {
    Invoke(clone, [](IPooledObject& p) { p.OnRent(); });
}
void PrefabModuleCallbackHelper::InvokeOnReturn(engine::GameObject* clone) {
    Invoke(clone, [](IPooledObject& p) { p.OnReturn(); });
}

PrefabModule::PrefabModule(engine::IObjectResolver& resolver)
    : _bus(resolver.TryResolve<engine::MessageBus>()) {}

void PrefabModule::Initialize() {
    if (_bus)
        _scenePreLoadSub =
            _bus->Subscribe<ScenePreLoadMessage>([this](const ScenePreLoadMessage&) { ReturnAll(); });
}

engine::Scene PrefabModule::ActiveScene() {
    return engine::SceneManager::GetActiveScene();
}

engine::GameObject* PrefabModule::Rent(engine::GameObject* original) {
    return RentImpl(original, Placement::None, {}, {}, nullptr);
}
engine::GameObject* PrefabModule::Rent(engine::GameObject* original, engine::Transform* parent) {
    return RentImpl(original, Placement::Parent, {}, {}, parent);
}
engine::GameObject* PrefabModule::Rent(engine::GameObject* original, engine::Vector3 position,
                                       engine::Quaternion rotation) {
    return RentImpl(original, Placement::Pose, position, rotation, nullptr);
}
engine::GameObject* PrefabModule::Rent(engine::GameObject* original, engine::Vector3 position,
                                       engine::Quaternion rotation, engine::Transform* parent) {
    return RentImpl(original, Placement::PoseAndParent, position, rotation, parent);
}

PrefabModule::Pool& PrefabModule::PoolOf(engine::GameObject* original) {
    // Pools are never erased and sit behind a unique_ptr, so the Pool pointer kept in each
    // CloneRef stays valid while the map grows.
    auto& slot = _pools[original->GetInstanceID()];
    if (!slot) slot = std::make_unique<Pool>();
    return *slot;
}

engine::GameObject* PrefabModule::PoolParent(engine::GameObject* original, Pool& pool) {
    // Root and holders are made on first need, and again if their handles have died. The root is
    // inactive, so whatever is parked below it is inactive too.
    if (!_rootParent) {
        auto* root = engine::GameObject::Create("Prefab Module - Pools");
        root->SetActive(false);
        engine::Object::DontDestroyOnLoad(root);
        _rootParent = root;
    }
    if (!pool.holder) {
        auto* holder = engine::GameObject::Create(original->name() + " - Pool");
        holder->transform()->SetParent(_rootParent->transform());
        pool.holder = holder;
    }
    return pool.holder.Get();
}

engine::GameObject* PrefabModule::RentImpl(engine::GameObject* original, Placement placement,
                                           engine::Vector3 position, engine::Quaternion rotation,
                                           engine::Transform* parent) {
    ThrowIfNull(original);
    Pool& pool = PoolOf(original);
    engine::GameObject* clone = nullptr;
    // The newest idle clone comes first. Dead handles are popped on the way, and an emptied stack
    // leads to a new instance below.
    while (!clone && !pool.stack.empty()) {
        clone = pool.stack.back().Get();  // a clone destroyed while idle is dropped
        pool.stack.pop_back();
    }
    if (clone) {
        if (placement == Placement::None || placement == Placement::Pose) {
            // An idle clone sits under the persistent holder, so it must become a root before it
            // can move to the active scene.
            clone->transform()->SetParent(nullptr);
            engine::detail::MoveRootToScene(clone, engine::detail::ActiveSceneHandle());
        } else {
            clone->transform()->SetParent(parent);
        }
        if (placement == Placement::Pose || placement == Placement::PoseAndParent)
            clone->transform()->SetPositionAndRotation(position, rotation);
        // Switched on only after parent and pose are set, so code that runs on activation finds
        // the clone in its place.
        clone->SetActive(true);
    } else {
        switch (placement) {
            case Placement::None:
                clone = engine::Instantiate(original);
                break;
            case Placement::Parent:
                clone = engine::Instantiate(original, parent);
                break;
            case Placement::Pose:
                clone = engine::Instantiate(original, position, rotation);
                break;
            case Placement::PoseAndParent:
                clone = engine::Instantiate(original, position, rotation, parent);
                break;
        }
    }
    // Makes sure the holder exists by the time Return looks for it.
    PoolParent(original, pool);
    // Both tables get the same serial before the callbacks run, so a callback can already query or
    // return the clone. A clone rented as 5 and later as 9 lets a holder of the 5 see that its
    // rental is over.
    const uint64_t serial = _nextSerial++;
    _cloneReferences[clone->GetInstanceID()] = CloneRef{clone, &pool, serial};
    _rentSerials[clone->GetInstanceID()] = serial;
    PrefabModuleCallbackHelper::InvokeOnRent(clone);
    return clone;
}

void PrefabModule::Return(engine::GameObject* clone) {
    if (!clone || !engine::Handle<engine::GameObject>(clone)) return;
    auto it = _cloneReferences.find(clone->GetInstanceID());
    // A foreign object or a clone already returned has no entry, so a second Return cannot stack
    // the same clone twice.
    if (it == _cloneReferences.end() || !it->second.clone) return;
    Pool* pool = it->second.pool;
    clone->SetActive(false);
    pool->stack.emplace_back(clone);
    // The pool pointer was copied above because erasing ends the life of the entry behind it.
    _cloneReferences.erase(it);
    if (auto* holder = pool->holder.Get()) clone->transform()->SetParent(holder->transform());
    // Renting without a pose sets none on a reused clone, so the last renter's pose is cleared
    // here.
    clone->transform()->SetPositionAndRotation(engine::Vector3{}, engine::Quaternion{});
    PrefabModuleCallbackHelper::InvokeOnReturn(clone);
}

void PrefabModule::ReturnAll() {
    if (_cloneReferences.empty()) return;
    // Return erases entries and runs callbacks that may rent, so the sweep walks a copy instead of
    // the changing map.
    std::vector<std::pair<uint64_t, engine::Handle<engine::GameObject>>> rented;
    rented.reserve(_cloneReferences.size());
    for (auto& [id, ref] : _cloneReferences) rented.emplace_back(ref.serial, ref.clone);
    // Return ignores null, so the entries of destroyed clones would otherwise stay and count as
    // rented.
    std::erase_if(_cloneReferences,
                  [](auto& entry) { return !entry.second.clone.IsAlive(); });  // leaks, reported
    // The map has no useful order. Serials 3, 1, 2 go back as 1, 2, 3, which leaves 3 on top of
    // its stack as the next to be rented.
    std::sort(rented.begin(), rented.end(),
              [](auto& a, auto& b) { return a.first < b.first; });  // rent order
    for (auto& [serial, clone] : rented) Return(clone.Get());
}

void PrefabModule::Prewarm(engine::GameObject* original, int maxCount) {
    ThrowIfNull(original);
    Pool& pool = PoolOf(original);
    auto* holder = PoolParent(original, pool);
    // Tops the stack up to maxCount and never shrinks it: 4 stacked with maxCount 10 makes 6 more,
    // and 12 stacked makes none. Rented clones are not counted.
    const int missing = maxCount - static_cast<int>(pool.stack.size());
    for (int i = 0; i < missing; ++i) {
        auto* clone = engine::Instantiate(original, holder->transform());
        clone->SetActive(false);
        pool.stack.emplace_back(clone);
        PrefabModuleCallbackHelper::InvokeOnReturn(clone);
    }
}

// True only while the object is rented out; an idle clone in a stack gives false.
bool PrefabModule::IsObjectPooled(const engine::GameObject* object) const {
    return object && _cloneReferences.count(object->GetInstanceID()) > 0;
}

// The serial outlives the return, which lets a delayed return tell whether the clone was rented
// again.
uint64_t PrefabModule::RentSerial(const engine::GameObject* object) const {
    if (!object) return 0;
    auto it = _rentSerials.find(object->GetInstanceID());
    return it == _rentSerials.end() ? 0 : it->second;
}

size_t PrefabModule::IdleCount(const engine::GameObject* original) const {
    auto it = original ? _pools.find(original->GetInstanceID()) : _pools.end();
    if (it == _pools.end()) return 0;
    return std::count_if(it->second->stack.begin(), it->second->stack.end(),
                         [](auto& h) { return h.IsAlive(); });
}

}  // namespace tidewind
