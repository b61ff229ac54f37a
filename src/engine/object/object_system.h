#pragma once
#include <deque>
#include <memory>
#include <vector>

#include "engine/object/game_object.h"

namespace tidewind::engine::detail {

// Owns every GameObject and drives the component callbacks from the frame loop.
class ObjectSystem {
public:
    static ObjectSystem& Get();

    uint32_t AcquireSlot(Object* object);
    void ReleaseSlot(uint32_t index);
    int NextInstanceId() { return _nextInstanceId++; }
    std::vector<ObjectSlot>& slots() { return _slots; }

    GameObject* Own(std::unique_ptr<GameObject> go);

    // Brings the callbacks of the subtree's components in line with their
    // state: Awake when first active, OnEnable/OnDisable on change.
    void Refresh(GameObject* root);
    void Refresh(Component* component);

    void QueueDestroy(Object* object);
    void DestroyNow(GameObject* go);
    void DestroyNow(Component* component);
    // Every object, without callbacks.
    void DropAll();

    // Hooks the passes into the main frame loop again after it was reset.
    void EnsureRegistered();

private:
    void RefreshCollected(std::vector<Handle<Component>>& list);
    void Collect(GameObject* go, std::vector<Handle<Component>>& list, bool all);
    std::vector<Handle<Component>>& Scratch();
    void Enable(Component* c);
    void Disable(Component* c);
    void RunStarts();
    void RunPass(int timing);
    void EndOfFrame();
    void Bury(GameObject* go);

    std::vector<ObjectSlot> _slots;
    std::vector<uint32_t> _freeSlots;
    int _nextInstanceId = 1;

    std::vector<std::unique_ptr<GameObject>> _owned;
    std::vector<std::unique_ptr<GameObject>> _buriedObjects;
    std::vector<std::unique_ptr<Component>> _buriedComponents;

    // Per pass, the running components that have a callback for it, in enable order; one that
    // turns out to have none leaves the list, so a steady pass touches only what it calls.
    // Entries not started yet are skipped without touching the component.
    struct PassEntry {
        Component* component;
        bool started;
    };
    struct PassList {
        std::vector<PassEntry> entries;
        bool holes = false;
    };
    PassList _passes[3];
    void Unlist(Component* c, int timing);
    std::vector<Handle<Component>> _startQueue;
    std::vector<Handle<Object>> _destroyQueue;
    // One list per nesting level of Refresh, kept to avoid allocating.
    std::deque<std::vector<Handle<Component>>> _scratch;
    size_t _scratchDepth = 0;
    std::weak_ptr<int> _registration;

    friend struct ScratchScope;
};

}  // namespace tidewind::engine::detail
