/*
 * Hands out and retires entity ids, answers filter queries over the pools, and drives groups of
 * systems on frames and physics steps. Update first wakes the groups added since the last call and
 * then runs them in order, while FixedUpdate runs only groups already awake. Dispose disposes the
 * groups while their entities still exist, then drops the entities; later updates do nothing.
 */
#include "engine/ecs/world.h"

#include "engine/ecs/systems.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"

namespace tidewind::engine::ecs {

World::~World() {
    Dispose();
}

int World::NewEntity() {
    int id;
    if (!_free.empty()) {
        id = _free.back();
        _free.pop_back();
        // A retired slot holds its last generation negated, so reuse turns -1 into 2, and a
        // PackedEntity that still carries generation 1 no longer unpacks.
        _gens[id] = -_gens[id] + 1;
    } else {
        id = static_cast<int>(_gens.size());
        _gens.push_back(1);
    }
    ++_alive;
    return id;
}

void World::DelEntity(int entity) {
    if (!IsEntityAlive(entity)) return;
    for (auto& pool : _pools) pool->Del(entity);
    _gens[entity] = -_gens[entity];
    _free.push_back(entity);
    --_alive;
}

int Filter::Count() const {
    if (_include.empty()) return 0;
    int n = 0;
    // Every match must be in the first included pool, so only that one is scanned; naming the
    // rarest component first keeps the scan short.
    auto* first = _include.front();
    for (int i = 0; i < first->Count(); ++i)
        if (Matches(first->EntityAt(i))) ++n;
    return n;
}

int Filter::First() const {
    if (_include.empty()) return -1;
    auto* first = _include.front();
    for (int i = 0; i < first->Count(); ++i)
        if (Matches(first->EntityAt(i))) return first->EntityAt(i);
    return -1;
}

void Filter::Snapshot(std::vector<int>& out) const {
    out.clear();
    if (_include.empty()) return;
    auto* first = _include.front();
    for (int i = 0; i < first->Count(); ++i) {
        int e = first->EntityAt(i);
        if (Matches(e)) out.push_back(e);
    }
}

void World::AddGroup(std::shared_ptr<SystemGroup> group, int order) {
    // Inserts before the first group with a greater order: among orders 0, 0, 5 a new 0 lands at
    // index 2, behind its equals.
    auto at =
        std::find_if(_groups.begin(), _groups.end(), [&](const GroupEntry& g) { return g.order > order; });
    _groups.insert(at, GroupEntry{std::move(group), order, false});
}

void World::AttachToLoop() {
    if (_updateCallback || _disposed) return;
    auto& loop = FrameLoop::Main();
    // The callbacks hold a raw `this`, so Dispose has to remove them before the world goes.
    _updateCallback =
        loop.AddCallback(PlayerLoopTiming::Update, LoopOrder::World, [this] { Update(Time::deltaTime()); });
    _fixedCallback = loop.AddCallback(PlayerLoopTiming::FixedUpdate, LoopOrder::World,
                                      [this] { FixedUpdate(Time::fixedDeltaTime()); });
}

void World::WakePending() {
    for (size_t i = 0; i < _groups.size(); ++i) {
        if (_groups[i].awake) continue;
        // Set before Awake runs, so a group pushed to a higher index by an insertion is not woken
        // twice.
        _groups[i].awake = true;
        auto group = _groups[i].group;  // a system may add groups while waking
        group->Awake(*this);
    }
}

void World::Update(float deltaTime) {
    if (_disposed) return;
    WakePending();
    for (size_t i = 0; i < _groups.size() && !_disposed; ++i) _groups[i].group->Update(deltaTime);
}

void World::FixedUpdate(float deltaTime) {
    if (_disposed) return;
    // Physics steps before the first frame update find nothing awake yet.
    for (size_t i = 0; i < _groups.size() && !_disposed; ++i)
        if (_groups[i].awake) _groups[i].group->FixedUpdate(deltaTime);
}

void World::Dispose() {
    if (_disposed) return;
    // Set first, so a nested Dispose returns at once and a running update loop stops.
    _disposed = true;
    auto& loop = FrameLoop::Main();
    if (_updateCallback) loop.RemoveCallback(_updateCallback);
    if (_fixedCallback) loop.RemoveCallback(_fixedCallback);
    _updateCallback = _fixedCallback = 0;
    auto groups = std::move(_groups);
    _groups.clear();
    for (auto& g : groups) g.group->Dispose();
    for (int e = 0; e < static_cast<int>(_gens.size()); ++e)
        if (_gens[e] > 0) {
            for (auto& pool : _pools) pool->Del(e);
            _gens[e] = -_gens[e];
        }
    _alive = 0;
}

void SystemGroup::Add(std::shared_ptr<System> system, bool enabled) {
    system->_enabled = enabled;
    auto* raw = system.get();
    (raw->Step() == SystemStep::Fixed ? _fixed : _frame).push_back(raw);
    _all.push_back(std::move(system));
}

void SystemGroup::Awake(World& world) {
    if (_awake) return;
    _awake = true;
    // A separate pass, so an OnAwake that reaches another system of the group finds its world
    // already set.
    for (auto& s : _all) s->_world = &world;
    for (auto& s : _all) s->OnAwake();
}

void SystemGroup::Update(float deltaTime) {
    if (!_awake || _disposed) return;
    for (auto* s : _frame)
        if (s->_enabled) s->OnUpdate(deltaTime);
}

void SystemGroup::FixedUpdate(float deltaTime) {
    if (!_awake || _disposed) return;
    for (auto* s : _fixed)
        if (s->_enabled) s->OnUpdate(deltaTime);
}

void SystemGroup::Dispose() {
    if (_disposed) return;
    _disposed = true;
    for (auto& s : _all) s->Dispose();
}

}  // namespace tidewind::engine::ecs
