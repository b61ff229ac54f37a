/*
 * Runs the life of objects from slot and ownership to callbacks and destruction. A change of state
 * goes through Refresh, which collects handles and calls Awake, OnEnable or OnDisable as needed;
 * Enable also enters the component in the pass lists and the start queue, which RunPass works
 * through each time the frame loop calls it. Destruction kills an object's handles at once but
 * keeps its memory until EndOfFrame or DropAll. Callbacks may re-enter nearly all of this, so
 * flags are set before a callback is invoked and object state is checked again after it.
 */
#include "engine/object/object_system.h"

#include <exception>
#include <limits>

#include "engine/log/log.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"

namespace tidewind::engine {

struct ObjectAccess {
    static void Kill(Object* o) { o->Kill(); }
    static bool Dead(const Object* o) { return o->_dead; }
};

namespace detail {

// The reference points into a vector that AcquireSlot may grow, so it must not be held while
// objects are created. The index is not checked here; Handle compares it with SlotCount first.
ObjectSlot& SlotAt(uint32_t index) {
    return ObjectSystem::Get().slots()[index];
}
uint32_t SlotCount() {
    return static_cast<uint32_t>(ObjectSystem::Get().slots().size());
}

namespace {
// A callback that throws is logged; the frame goes on.
template <class F>
void Invoke(Component* c, const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error("{} in {} of \"{}\": {}", "Exception", what, c->name(), e.what());
    } catch (...) {
        Log::Error("Exception in {} of \"{}\"", what, c->name());
    }
}
}  // namespace

// Borrows one scratch list for one nesting level and gives it back on scope exit. If a callback
// run from list 0 calls SetEnabled, the nested Refresh uses list 1; growing the deque at its end
// leaves the outer reference valid.
struct ScratchScope {
    ObjectSystem& sys;
    std::vector<Handle<Component>>& list;
    explicit ScratchScope(ObjectSystem& s) : sys(s), list(s.Scratch()) {}
    ~ScratchScope() { --sys._scratchDepth; }
};

ObjectSystem& ObjectSystem::Get() {
    // Never destroyed: objects may outlive other statics at exit.
    static ObjectSystem* system = new ObjectSystem();
    return *system;
}

// A reused slot keeps the generation that ReleaseSlot already advanced, so it must not be reset
// here.
uint32_t ObjectSystem::AcquireSlot(Object* object) {
    if (!_freeSlots.empty()) {
        uint32_t index = _freeSlots.back();
        _freeSlots.pop_back();
        _slots[index].object = object;
        return index;
    }
    _slots.push_back({object, 1});
    return static_cast<uint32_t>(_slots.size() - 1);
}

// If slot 4 is released at generation 1 it moves to 2: old handles holding (4, 1) are dead, and
// the next object in the slot is known as (4, 2).
void ObjectSystem::ReleaseSlot(uint32_t index) {
    _slots[index].object = nullptr;
    ++_slots[index].generation;
    _freeSlots.push_back(index);
}

GameObject* ObjectSystem::Own(std::unique_ptr<GameObject> go) {
    EnsureRegistered();
    // The stored index lets Bury remove the object without searching.
    go->_ownerIndex = _owned.size();
    _owned.push_back(std::move(go));
    return _owned.back().get();
}

std::vector<Handle<Component>>& ObjectSystem::Scratch() {
    if (_scratchDepth == _scratch.size()) _scratch.emplace_back();
    auto& list = _scratch[_scratchDepth++];
    list.clear();
    return list;
}

// Lists an object's components before those of its children, so parents get their callbacks first.
// Handles are stored because a callback may destroy components further down the list.
void ObjectSystem::Collect(GameObject* go, std::vector<Handle<Component>>& list, bool all) {
    for (auto& c : go->_components)
        if (all || c->_lifecycle) list.emplace_back(c.get());
    for (auto* child : go->_transform->children()) Collect(child->gameObject(), list, all);
}

void ObjectSystem::Refresh(GameObject* root) {
    ScratchScope scope(*this);
    Collect(root, scope.list, false);
    RefreshCollected(scope.list);
}

void ObjectSystem::Refresh(Component* component) {
    if (!component->_lifecycle) return;
    ScratchScope scope(*this);
    scope.list.emplace_back(component);
    RefreshCollected(scope.list);
}

void ObjectSystem::RefreshCollected(std::vector<Handle<Component>>& list) {
    for (auto& h : list) {
        Component* c = h.Get();
        if (!c || !c->_gameObject) continue;
        GameObject* go = c->_gameObject;
        bool live = go->activeInHierarchy();
        // Awake depends only on the object being active, so a disabled component still gets it,
        // without OnEnable. The flag is set first so that a nested Refresh cannot call Awake
        // twice.
        if (live && !c->_awoken) {
            c->_awoken = true;
            Invoke(c, "Awake", [c] { c->Awake(); });
            // Awake may have destroyed the component or deactivated its object, so both are looked
            // at again.
            if (!h.IsAlive()) continue;
            live = go->activeInHierarchy();
        }
        bool want = live && c->_enabled;
        if (want && !c->_running)
            Enable(c);
        else if (!want && c->_running)
            Disable(c);
    }
}

void ObjectSystem::Enable(Component* c) {
    c->_running = true;
    for (int t = 0; t < 3; ++t) {
        // Each set bit excludes one pass: a mask of 5 has bits 0 and 2 set, which leaves only pass
        // 1.
        if (c->_passesWithout & (1u << t)) continue;
        auto& list = _passes[t].entries;
        c->_passIndex[t] = static_cast<int>(list.size());
        // A component enabled again after its Start is callable at once; a new one is skipped
        // until RunStarts flips the flag.
        list.push_back({c, c->_started});
    }
    // The queued flag prevents a second entry when a component is disabled and enabled again
    // before its Start.
    if (!c->_started && !c->_startQueued) {
        c->_startQueued = true;
        _startQueue.emplace_back(c);
    }
    Invoke(c, "OnEnable", [c] { c->OnEnable(); });
}

// Blanks the entry instead of erasing it, because RunPass may be walking this list by index and
// erasing would shift the entries after it. RunPass closes the holes when its walk is done.
void ObjectSystem::Unlist(Component* c, int timing) {
    int& index = c->_passIndex[timing];
    if (index < 0) return;
    _passes[timing].entries[index] = {nullptr, false};
    _passes[timing].holes = true;
    index = -1;
}

void ObjectSystem::Disable(Component* c) {
    c->_running = false;
    for (int t = 0; t < 3; ++t) Unlist(c, t);
    Invoke(c, "OnDisable", [c] { c->OnDisable(); });
}

void ObjectSystem::RunStarts() {
    // Starts queued by a Start run in this same pass.
    for (size_t i = 0; i < _startQueue.size(); ++i) {
        Component* c = _startQueue[i].Get();
        if (!c) continue;
        // Cleared even when the component is disabled by now, so that the next Enable can queue it
        // again.
        c->_startQueued = false;
        if (c->_running && !c->_started) {
            // Set before the call, so a Start that throws is not repeated and the component still
            // joins its passes.
            c->_started = true;
            for (int t = 0; t < 3; ++t)
                if (c->_passIndex[t] >= 0) _passes[t].entries[c->_passIndex[t]].started = true;
            Invoke(c, "Start", [c] { c->Start(); });
        }
    }
    _startQueue.clear();
}

void ObjectSystem::RunPass(int timing) {
    // Late update only reaches components that have started in an earlier pass.
    if (timing != static_cast<int>(PlayerLoopTiming::LateUpdate)) RunStarts();
    auto& pass = _passes[timing];
    const unsigned bit = 1u << timing;
    // Components enabled during the pass wait for the next one.
    for (size_t i = 0, n = pass.entries.size(); i < n; ++i) {
        if (!pass.entries[i].started) continue;
        Component* c = pass.entries[i].component;
        switch (static_cast<PlayerLoopTiming>(timing)) {
            case PlayerLoopTiming::FixedUpdate:
                Invoke(c, "FixedUpdate", [c] { c->FixedUpdate(); });
                break;
            case PlayerLoopTiming::Update:
                Invoke(c, "Update", [c] { c->Update(); });
                break;
            case PlayerLoopTiming::LateUpdate:
                Invoke(c, "LateUpdate", [c] { c->LateUpdate(); });
                break;
        }
        // Unless the call disabled or destroyed it, a component found to have no callback for this
        // pass leaves its list.
        if (pass.entries[i].component == c && (c->_passesWithout & bit)) Unlist(c, timing);
    }
    // Closing the holes keeps the enable order and updates each stored position: in [A, hole, C],
    // C moves from 2 to 1 and its _passIndex follows.
    if (pass.holes) {
        size_t w = 0;
        for (auto& e : pass.entries) {
            if (!e.component) continue;
            e.component->_passIndex[timing] = static_cast<int>(w);
            pass.entries[w++] = e;
        }
        pass.entries.resize(w);
        pass.holes = false;
    }
}

// The size is read on every step, so objects queued by an OnDestroy go in the same frame. An
// object queued twice is harmless, as its second handle is already dead. Buried memory is freed
// last, when those callbacks have returned.
void ObjectSystem::EndOfFrame() {
    for (size_t i = 0; i < _destroyQueue.size(); ++i)
        if (Object* o = _destroyQueue[i].Get()) Object::DestroyImmediate(o);
    _destroyQueue.clear();
    _buriedObjects.clear();
    _buriedComponents.clear();
}

// The callbacks hold the only lasting copies of the token. When the loop drops them the weak
// pointer expires, and the next call registers the passes again; until then repeated calls do
// nothing.
void ObjectSystem::EnsureRegistered() {
    if (!_registration.expired()) return;
    auto token = std::make_shared<int>(0);
    _registration = token;
    auto& loop = FrameLoop::Main();
    for (auto timing :
         {PlayerLoopTiming::FixedUpdate, PlayerLoopTiming::Update, PlayerLoopTiming::LateUpdate})
        loop.AddCallback(timing, LoopOrder::Components,
                         [this, token, t = static_cast<int>(timing)] { RunPass(t); });
    // After everything else in the frame.
    loop.AddCallback(PlayerLoopTiming::LateUpdate, std::numeric_limits<int>::max(),
                     [this, token] { EndOfFrame(); });
}

void ObjectSystem::QueueDestroy(Object* object) {
    EnsureRegistered();
    _destroyQueue.emplace_back(object);
}

void ObjectSystem::Bury(GameObject* go) {
    for (auto* child : go->_transform->children()) Bury(child->gameObject());
    for (auto& c : go->_components) ObjectAccess::Kill(c.get());
    ObjectAccess::Kill(go);
    // Read only after the children are buried, since each removal may have moved this object to
    // another index.
    size_t index = go->_ownerIndex;
    _buriedObjects.push_back(std::move(_owned[index]));
    // The last object fills the gap: removing index 1 of 4 moves the object at 3 to 1.
    if (index + 1 != _owned.size()) {
        _owned[index] = std::move(_owned.back());
        _owned[index]->_ownerIndex = index;
    }
    _owned.pop_back();
}

void ObjectSystem::DestroyNow(GameObject* go) {
    if (go->_destroying || ObjectAccess::Dead(go)) return;
    {
        ScratchScope scope(*this);
        Collect(go, scope.list, true);
        // The transform serves to visit each object once. The whole tree is marked before any
        // callback runs.
        for (auto& h : scope.list)
            if (auto* c = h.Get(); c && c->_gameObject->_transform == c) c->_gameObject->_destroying = true;
        ++activityVersion;
        RefreshCollected(scope.list);  // OnDisable
        for (auto& h : scope.list) {
            Component* c = h.Get();
            if (c && c->_awoken) {
                c->_awoken = false;
                Invoke(c, "OnDestroy", [c] { c->OnDestroy(); });
            }
        }
    }
    // A callback may have destroyed an ancestor, which has already buried this tree.
    if (ObjectAccess::Dead(go)) return;
    go->_transform->Unlink();
    Bury(go);
}

void ObjectSystem::DestroyNow(Component* c) {
    if (ObjectAccess::Dead(c)) return;
    GameObject* go = c->_gameObject;
    if (c == go->_transform) {
        Log::Error("A Transform cannot be destroyed without its object (\"{}\")", go->name());
        return;
    }
    // OnDisable or OnDestroy may destroy this same component, so the handle is checked after each.
    Handle<Component> h(c);
    if (c->_running) Disable(c);
    if (h.IsAlive() && c->_awoken) {
        c->_awoken = false;
        Invoke(c, "OnDestroy", [c] { c->OnDestroy(); });
    }
    if (!h.IsAlive()) return;
    for (size_t i = 0; i < go->_components.size(); ++i) {
        if (go->_components[i].get() != c) continue;
        ObjectAccess::Kill(c);
        _buriedComponents.push_back(std::move(go->_components[i]));
        go->_components.erase(go->_components.begin() + static_cast<std::ptrdiff_t>(i));
        ++structureVersion;
        break;
    }
}

void ObjectSystem::DropAll() {
    // All objects are killed before any is freed, so a destructor that looks through a handle
    // finds nothing instead of freed memory.
    for (auto& go : _owned) {
        for (auto& c : go->_components) ObjectAccess::Kill(c.get());
        ObjectAccess::Kill(go.get());
    }
    _owned.clear();
    ++structureVersion;
    _buriedObjects.clear();
    _buriedComponents.clear();
    for (auto& pass : _passes) {
        pass.entries.clear();
        pass.holes = false;
    }
    _startQueue.clear();
    _destroyQueue.clear();
}

}  // namespace detail

// --- Object ---

Object::Object() {
    auto& sys = detail::ObjectSystem::Get();
    _slot = sys.AcquireSlot(this);
    _instanceId = sys.NextInstanceId();
}

Object::Object(const Object&) : Object() {}

Object::~Object() {
    Kill();
}

void Object::Kill() {
    // Releasing twice would put the slot on the free list twice and let two objects share it.
    // Buried objects arrive here again from their destructor.
    if (_dead) return;
    _dead = true;
    detail::ObjectSystem::Get().ReleaseSlot(_slot);
}

void Object::Destroy(Object* object) {
    if (!object || object->_dead) return;
    detail::ObjectSystem::Get().QueueDestroy(object);
}

void Object::DestroyImmediate(Object* object) {
    if (!object || object->_dead) return;
    auto& sys = detail::ObjectSystem::Get();
    if (auto* go = dynamic_cast<GameObject*>(object))
        sys.DestroyNow(go);
    else if (auto* c = dynamic_cast<Component*>(object))
        sys.DestroyNow(c);
}

// --- Component ---

Component::Component() = default;
// Awake, running and pass state are not copied, so a clone goes through its own callbacks from the
// beginning.
Component::Component(const Component& other)
    : Object(other), _lifecycle(other._lifecycle), _enabled(other._enabled) {}
Component::~Component() = default;

Transform* Component::transform() const {
    return _gameObject ? _gameObject->transform() : nullptr;
}

const std::string& Component::name() const {
    static const std::string none;
    return _gameObject ? _gameObject->name() : none;
}

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    if (_gameObject) detail::ObjectSystem::Get().Refresh(this);
}

}  // namespace tidewind::engine
