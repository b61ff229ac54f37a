#pragma once
#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <unordered_set>
#include <vector>

#include "core/views/game_behaviour_base.h"
#include "engine/bus/message_bus.h"
#include "engine/di/container_builder.h"
#include "engine/di/entry_points.h"
#include "engine/object/game_object.h"

namespace tidewind {

// The live views of one type.
class IBehaviourSet {
public:
    virtual ~IBehaviourSet() = default;
    virtual std::vector<GameBehaviourBase*> Raw() const = 0;
    virtual int Count() const = 0;
    virtual void Add(GameBehaviourBase* behaviour) = 0;
    virtual void Remove(GameBehaviourBase* behaviour) = 0;
    virtual void Clear() = 0;
    virtual bool TryGetFirst(GameBehaviourBase*& behaviour) const = 0;
};

template <class T>
class BehaviourSet : public IBehaviourSet {
public:
    std::vector<GameBehaviourBase*> Raw() const override { return {_set.begin(), _set.end()}; }
    int Count() const override { return static_cast<int>(_set.size()); }
    void Add(GameBehaviourBase* behaviour) override {
        if (auto* t = dynamic_cast<T*>(behaviour)) _set.insert(t);
    }
    void Remove(GameBehaviourBase* behaviour) override {
        if (auto* t = dynamic_cast<T*>(behaviour)) _set.erase(t);
    }
    void Clear() override { _set.clear(); }
    bool TryGetFirst(GameBehaviourBase*& behaviour) const override {
        behaviour = _set.empty() ? nullptr : *_set.begin();
        return behaviour != nullptr;
    }
    const std::unordered_set<T*>& Members() const { return _set; }

private:
    std::unordered_set<T*> _set;
};

// The scene's live pooled views by type, kept from their rent and return messages.
class SceneRegistry : public engine::IStartable, public engine::IDisposable {
public:
    using Interfaces = engine::TypeList<engine::IStartable, engine::IDisposable>;

    SceneRegistry() = default;
    explicit SceneRegistry(engine::IObjectResolver& resolver);

    // A view type and its base up to GameBehaviourBase, so that a rented T is also listed under Base.
    // C++ has no runtime base chain; an undeclared type is listed under itself alone.
    template <class T, class Base = GameBehaviourBase>
    static void DeclareType() {
        Chains().insert_or_assign(typeid(T), std::type_index(typeid(Base)));
    }

    void Start() override;
    void Dispose() override;
    void OnRented(GameBehaviourBase* view);
    void OnReturned(GameBehaviourBase* view);

    // Fills `list` (cleared first) with every live T.
    template <class T>
    void AllOf(std::vector<T*>& list) const {
        list.clear();
        ForEach<T>([&](T* t) { list.push_back(t); });
    }
    // Those whose own object is active.
    template <class T>
    void ActiveOf(std::vector<T*>& list) const {
        list.clear();
        ForEach<T>([&](T* t) {
            if (IsActive(t)) list.push_back(t);
        });
    }
    template <class T, class F>
    void ForEach(F&& action) const {
        if (auto* set = SetOf<T>())
            for (auto* view : set->Members())
                if (auto* t = dynamic_cast<T*>(view)) action(t);
    }
    template <class T>
    T* Any() const {
        auto* set = SetOf<T>();
        return set && !set->Members().empty() ? dynamic_cast<T*>(*set->Members().begin()) : nullptr;
    }
    template <class T>
    bool TryAny(T*& found) const {
        found = Any<T>();
        return found != nullptr;
    }
    template <class T>
    int CountOf() const {
        auto* set = SetOf<T>();
        return set ? set->Count() : 0;
    }
    template <class T>
    int ActiveCountOf() const {
        int n = 0;
        ForEach<T>([&](T* t) { n += IsActive(t) ? 1 : 0; });
        return n;
    }

private:
    // view type -> its declared base
    static std::map<std::type_index, std::type_index>& Chains();
    static bool IsActive(const GameBehaviourBase* view) {
        return view->gameObject() && view->gameObject()->activeSelf();
    }
    template <class T>
    const BehaviourSet<GameBehaviourBase>* SetOf() const {
        auto it = _map.find(typeid(T));
        return it == _map.end() ? nullptr : &it->second;
    }
    template <class F>
    void WalkChain(GameBehaviourBase* view, F&& step);

    // every set holds views as the base; the key says which type they all are
    std::map<std::type_index, BehaviourSet<GameBehaviourBase>> _map;
    std::shared_ptr<engine::MessageBus> _bus;
    engine::DisposableBag _messages;
};

}  // namespace tidewind
