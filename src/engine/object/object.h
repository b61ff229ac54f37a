#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

namespace tidewind::engine {

class Object;

namespace detail {
// Slot table behind every Object: a slot's generation moves on when its object
// dies, so handles taken earlier see it as gone even if the slot is reused.
struct ObjectSlot {
    Object* object = nullptr;
    uint32_t generation = 1;
};
ObjectSlot& SlotAt(uint32_t index);
uint32_t SlotCount();
// Moves on whenever a parent, a sibling order or a component list changes anywhere, so a
// cache of what sits on or above an object knows when to look again.
inline uint64_t structureVersion = 1;
// Moves on whenever an object is activated, deactivated or starts being destroyed.
inline uint64_t activityVersion = 1;
}  // namespace detail

// Base of everything the engine owns and the game refers to by identity.
class Object {
public:
    Object();
    // A copy is a new object: it gets its own identity.
    Object(const Object&);
    Object& operator=(const Object&) { return *this; }
    virtual ~Object();

    int GetInstanceID() const { return _instanceId; }
    virtual const std::string& name() const = 0;

    // Destroyed at the end of the frame; until then the object still answers.
    static void Destroy(Object* object);
    // Destroyed now: callbacks run, handles die at once.
    static void DestroyImmediate(Object* object);
    // Moves the object's root into the scene that survives scene loads.
    static void DontDestroyOnLoad(Object* object);

    uint32_t slotIndex() const { return _slot; }

private:
    friend struct ObjectAccess;
    void Kill();

    int _instanceId;
    uint32_t _slot;
    bool _dead = false;
};

// A reference that knows when its object has been destroyed. Get() never hands
// out a stale pointer.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* object) {
        if (!object) return;
        _index = object->slotIndex();
        _generation = detail::SlotAt(_index).generation;
    }

    bool IsAlive() const {
        if (_index >= detail::SlotCount()) return false;
        auto& slot = detail::SlotAt(_index);
        return slot.generation == _generation && slot.object != nullptr;
    }
    T* Get() const { return IsAlive() ? static_cast<T*>(detail::SlotAt(_index).object) : nullptr; }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return IsAlive(); }
    bool operator==(const Handle& o) const { return _index == o._index && _generation == o._generation; }
    void Reset() { *this = Handle(); }

private:
    uint32_t _index = UINT32_MAX;
    uint32_t _generation = 0;
};

// Old object → its clone, filled while a tree is cloned; components use it to
// point their references at the clone's own parts.
class ObjectRemap {
public:
    void Add(const Object* from, Object* to) { _map[from] = to; }
    Object* Find(const Object* from) const {
        auto it = _map.find(from);
        return it == _map.end() ? nullptr : it->second;
    }
    template <class T>
    void Remap(T*& ref) const {
        if (auto* to = Find(ref)) ref = static_cast<T*>(to);
    }
    template <class T>
    void Remap(Handle<T>& ref) const {
        if (auto* to = Find(ref.Get())) ref = Handle<T>(static_cast<T*>(to));
    }

private:
    std::unordered_map<const Object*, Object*> _map;
};

}  // namespace tidewind::engine
