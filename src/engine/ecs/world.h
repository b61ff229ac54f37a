#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tidewind::engine::ecs {

class World;

// An entity as stored outside its world: id, generation and world, so a stale
// or foreign reference is told apart from a live one.
struct PackedEntity {
    int Id = -1;
    int Gen = 0;
    const World* Owner = nullptr;
    bool operator==(const PackedEntity&) const = default;
};

// Type-erased side of a component pool. Which entities it holds is kept here, not behind a
// virtual call: filters ask it for every entity of every system each frame.
class IPool {
public:
    virtual ~IPool() = default;
    bool Has(int entity) const {
        return entity >= 0 && entity < static_cast<int>(_sparse.size()) && _sparse[entity] >= 0;
    }
    virtual void Del(int entity) = 0;
    int Count() const { return static_cast<int>(_entities.size()); }
    int EntityAt(int denseIndex) const { return _entities[denseIndex]; }
    virtual std::type_index Type() const = 0;

protected:
    std::vector<int> _entities;
    std::vector<int> _sparse;  // entity → dense index, -1 when absent
};

// The components of one type, dense in insertion order: iteration and every
// "first found" rule follow the order in which entities got the component.
// Removal keeps the order of the rest.
template <class T>
class Pool final : public IPool {
public:
    explicit Pool(World* world) : _world(world) {}

    // Adds a default component; adding one the entity already has is a fault.
    T& Add(int entity);
    T& Get(int entity) {
        if (!Has(entity)) throw std::logic_error("entity has no such component");
        return _dense[_sparse[entity]];
    }
    const T& Get(int entity) const { return const_cast<Pool*>(this)->Get(entity); }
    // The component, added when missing.
    T& Ensure(int entity) { return Has(entity) ? Get(entity) : Add(entity); }
    void Del(int entity) override;
    std::type_index Type() const override { return typeid(T); }

private:
    World* _world;
    std::vector<T> _dense;
};

// The entities that have every included and none of the excluded components,
// in the insertion order of the first included pool. Changes show at once.
class Filter {
public:
    Filter(std::vector<IPool*> include, std::vector<IPool*> exclude)
        : _include(std::move(include)), _exclude(std::move(exclude)) {}

    bool Matches(int entity) const {
        for (auto* p : _include)
            if (!p->Has(entity)) return false;
        for (auto* p : _exclude)
            if (p->Has(entity)) return false;
        return true;
    }
    // Calls fn(entity) for each match. Matches are taken before the first
    // call, so the callee may add and remove components freely; an entity that
    // stops matching meanwhile is skipped. Reentrant: nested calls use their
    // own buffer, and buffers are kept, so a steady state allocates nothing.
    template <class F>
    void ForEach(F&& fn) {
        auto& buffer = Acquire();
        Snapshot(buffer);
        struct Release {
            Filter* f;
            ~Release() { --f->_depth; }
        } release{this};
        for (int e : buffer)
            if (Matches(e)) fn(e);
    }
    int Count() const;
    // The first match, or -1.
    int First() const;
    bool SameAs(const std::vector<IPool*>& include, const std::vector<IPool*>& exclude) const {
        return _include == include && _exclude == exclude;
    }

private:
    std::vector<int>& Acquire() {
        if (_depth == static_cast<int>(_buffers.size())) _buffers.emplace_back();
        return _buffers[_depth++];
    }
    void Snapshot(std::vector<int>& out) const;

    std::vector<IPool*> _include, _exclude;
    std::vector<std::vector<int>> _buffers;
    int _depth = 0;
};

template <class... T>
struct Inc {};
template <class... T>
struct Exc {};

class SystemGroup;

// Entities with generations, component pools and filters. Everything commits
// at once: there is no deferred buffer.
class World {
public:
    World() = default;
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World();

    int NewEntity();
    // Removes every component, then retires the id; its generation moves on.
    void DelEntity(int entity);
    bool IsEntityAlive(int entity) const {
        return entity >= 0 && entity < static_cast<int>(_gens.size()) && _gens[entity] > 0;
    }
    int GetEntityGen(int entity) const { return IsEntityAlive(entity) ? _gens[entity] : 0; }
    int EntityCount() const { return _alive; }

    PackedEntity Pack(int entity) const { return {entity, GetEntityGen(entity), this}; }
    // True with the id when the packed entity is alive in this world.
    bool Unpack(const PackedEntity& packed, int& entity) const {
        if (_disposed || packed.Owner != this || !IsEntityAlive(packed.Id) || _gens[packed.Id] != packed.Gen)
            return false;
        entity = packed.Id;
        return true;
    }

    template <class T>
    Pool<T>& GetPool() {
        auto it = _poolByType.find(typeid(T));
        if (it != _poolByType.end()) return *static_cast<Pool<T>*>(it->second);
        auto pool = std::make_unique<Pool<T>>(this);
        auto* raw = pool.get();
        _pools.push_back(std::move(pool));
        _poolByType.emplace(typeid(T), raw);
        return *raw;
    }

    // The same filter object for the same include and exclude lists.
    template <class... I, class... E>
    Filter& GetFilter(Inc<I...>, Exc<E...> = {}) {
        std::vector<IPool*> include{static_cast<IPool*>(&GetPool<I>())...};
        std::vector<IPool*> exclude{static_cast<IPool*>(&GetPool<E>())...};
        for (auto& f : _filters)
            if (f->SameAs(include, exclude)) return *f;
        _filters.push_back(std::make_unique<Filter>(std::move(include), std::move(exclude)));
        return *_filters.back();
    }

    // Groups run by order, then in adding order. The world wakes a group at
    // its first update after the add.
    void AddGroup(std::shared_ptr<SystemGroup> group, int order = 0);
    // Hooks Update and FixedUpdate into the main frame loop.
    void AttachToLoop();
    void Update(float deltaTime);
    void FixedUpdate(float deltaTime);
    // Disposes every group (each system's Dispose), drops every entity and
    // unhooks from the loop. Safe twice.
    void Dispose();
    bool IsDisposed() const { return _disposed; }

private:
    void WakePending();

    std::vector<int> _gens;  // > 0 alive, < 0 retired (negated last generation)
    std::vector<int> _free;
    int _alive = 0;
    std::vector<std::unique_ptr<IPool>> _pools;
    std::unordered_map<std::type_index, IPool*> _poolByType;
    std::vector<std::unique_ptr<Filter>> _filters;
    struct GroupEntry {
        std::shared_ptr<SystemGroup> group;
        int order;
        bool awake;
    };
    std::vector<GroupEntry> _groups;
    int _updateCallback = 0;
    int _fixedCallback = 0;
    bool _disposed = false;
};

template <class T>
T& Pool<T>::Add(int entity) {
    if (!_world->IsEntityAlive(entity)) throw std::logic_error("component added to a dead entity");
    if (Has(entity)) throw std::logic_error("entity already has this component");
    if (entity >= static_cast<int>(_sparse.size())) _sparse.resize(entity + 1, -1);
    _sparse[entity] = static_cast<int>(_dense.size());
    _dense.emplace_back();
    _entities.push_back(entity);
    return _dense.back();
}

template <class T>
void Pool<T>::Del(int entity) {
    if (!Has(entity)) return;
    int at = _sparse[entity];
    _dense.erase(_dense.begin() + at);
    _entities.erase(_entities.begin() + at);
    _sparse[entity] = -1;
    for (int i = at; i < static_cast<int>(_entities.size()); ++i) _sparse[_entities[i]] = i;
}

}  // namespace tidewind::engine::ecs
