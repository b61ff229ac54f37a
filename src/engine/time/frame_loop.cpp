/*
 * Drives the engine frame by frame. Step advances the clocks, runs as many fixed passes as game
 * time calls for, then one update and one late update pass. RunTiming works from a snapshot of the
 * callbacks sorted by order and polls that timing's queued items at their place among them.
 * Callbacks may add or remove others while a pass runs, so a removed entry is marked and parked
 * until the outermost pass ends.
 */
#include "engine/time/frame_loop.h"

#include <algorithm>

#include "engine/time/time.h"

namespace tidewind::engine {

FrameLoop& FrameLoop::Main() {
    static FrameLoop loop;
    return loop;
}

int FrameLoop::AddCallback(PlayerLoopTiming timing, int order, Callback callback) {
    auto entry = std::make_unique<Entry>(Entry{_nextId++, order, timing, std::move(callback)});
    const int id = entry->id;
    // upper_bound lands after entries of equal order, which keeps adding order: a new 300 among
    // 100, 300, 300, 500 goes in just before the 500.
    auto at = std::upper_bound(_callbacks.begin(), _callbacks.end(), order,
                               [](int o, const auto& e) { return o < e->order; });
    _callbacks.insert(at, std::move(entry));
    return id;
}

void FrameLoop::AddCallbackOnce(std::weak_ptr<void>& hook, PlayerLoopTiming timing, int order,
                                Callback callback) {
    if (!hook.expired()) return;
    auto token = std::make_shared<int>(0);
    hook = token;
    // The stored callback holds the only lasting reference to the token, so the hook expires when
    // its entry is destroyed.
    AddCallback(timing, order, [token, callback = std::move(callback)] { callback(); });
}

void FrameLoop::RemoveCallback(int id) {
    auto it = std::find_if(_callbacks.begin(), _callbacks.end(), [id](auto& e) { return e->id == id; });
    if (it == _callbacks.end()) return;
    (*it)->removed = true;
    // A running pass may still hold it.
    if (_runDepth > 0) _removedWhileRunning.push_back(std::move(*it));
    // A parked entry has left an empty pointer in this slot; outside a pass, erasing destroys the
    // entry itself.
    _callbacks.erase(it);
}

void FrameLoop::AddItem(PlayerLoopTiming timing, LoopItem item, Callback onDrop) {
    _items[static_cast<int>(timing)].push_back({Time::frameCount(), std::move(item), std::move(onDrop)});
}

void FrameLoop::SetFixedStepHook(std::function<void(float)> hook) {
    _fixedStepHook = std::move(hook);
}

int64_t FrameLoop::FrameCount() const {
    return Time::frameCount();
}

size_t FrameLoop::PendingItems() const {
    return _items[0].size() + _items[1].size() + _items[2].size();
}

void FrameLoop::Reset() {
    for (auto& c : _callbacks) c->removed = true;
    if (_runDepth > 0)
        for (auto& c : _callbacks) _removedWhileRunning.push_back(std::move(c));
    _callbacks.clear();
    // A dropped wait may resume a flow that waits again: drain a bounded number of rounds.
    for (int round = 0; round < 16 && PendingItems() > 0; ++round) {
        // Moving the items out first lets an onDrop call AddItem without disturbing the list being
        // walked; what it adds is handled in the next round.
        std::vector<Pending> dropped;
        for (auto& v : _items) {
            for (auto& p : v) dropped.push_back(std::move(p));
            v.clear();
        }
        for (auto& p : dropped)
            if (p.onDrop) p.onDrop();
    }
    for (auto& v : _items) v.clear();
    _running.clear();
    _keep.clear();
    // The queues must be empty before the frame count returns to 0: an item stamped with frame 50
    // would not be polled until frame 51.
    Time::Reset();
}

void FrameLoop::RunTiming(PlayerLoopTiming timing) {
    // Callbacks, in order, and the loop items at their Async slot; those added
    // during the pass wait for the next one.
    if (static_cast<int>(_snapshots.size()) <= _runDepth) _snapshots.emplace_back();
    // A deque keeps references to its elements valid when it grows at the end, so a nested pass
    // can add a level while the outer one still uses its own.
    auto& snapshot = _snapshots[_runDepth];
    snapshot.clear();
    for (auto& entry : _callbacks)
        if (entry->timing == timing) snapshot.push_back(entry.get());
    struct Depth {
        FrameLoop& loop;
        explicit Depth(FrameLoop& l) : loop(l) { ++loop._runDepth; }
        // As a destructor this also runs when a callback throws, so the depth stays balanced.
        ~Depth() {
            if (--loop._runDepth == 0) loop._removedWhileRunning.clear();
        }
    } depth(*this);
    bool itemsDone = false;
    auto runItems = [&] {
        itemsDone = true;
        auto& queue = _items[static_cast<int>(timing)];
        // Items added in this frame (earlier callbacks included) wait for the next one.
        const int64_t frame = Time::frameCount();
        _running.clear();
        // The queue is left empty during polling, so an item that adds another does not grow the
        // list being walked.
        _running.swap(queue);
        _keep.clear();
        // An item added in frame 7 is kept unpolled for the rest of frame 7 and first polled in
        // frame 8. One that returns false is not kept.
        for (auto& pending : _running)
            if (pending.addedInFrame >= frame || pending.item()) _keep.push_back(std::move(pending));
        // Survivors stay ahead of those added during this pass.
        for (auto& added : queue) _keep.push_back(std::move(added));
        queue.swap(_keep);
        _running.clear();
    };
    for (size_t i = 0; i < snapshot.size(); ++i) {
        Entry* entry = snapshot[i];
        // Items run before the first callback of order 400 or more: with orders 300 and 500 they
        // run between the two.
        if (!itemsDone && entry->order >= LoopOrder::Async) runItems();
        if (!entry->removed) entry->callback();
    }
    if (!itemsDone) runItems();
}

void FrameLoop::Step(float realDeltaSeconds) {
    auto& s = Time::s;
    // Counted before any pass, so items added ahead of the first Step carry frame 0 and are due in
    // frame 1.
    ++s.frameCount;
    float unscaled = std::min(realDeltaSeconds, s.maximumDeltaTime);
    s.unscaledDeltaTime = unscaled;
    s.unscaledTime += unscaled;
    s.deltaTime = unscaled * s.timeScale;
    s.time += s.deltaTime;

    // Fixed steps catch game time up, in whole steps.
    s.fixedAccumulator += s.deltaTime;
    s.inFixedStep = true;
    // The small tolerance lets a sum that rounding left just short still count as a step. With
    // frames of 1/60 s and steps of 0.02 s, the first frame runs none and the second runs one,
    // leaving about 0.0133. A step length of 0 would never use the time up, hence the first test.
    while (s.fixedDeltaTime > 0 && s.fixedAccumulator + 1e-7 >= s.fixedDeltaTime) {
        s.fixedAccumulator -= s.fixedDeltaTime;
        s.fixedTime += s.fixedDeltaTime;
        // At scale 0.5 a step of 0.02 game seconds covers 0.04 unscaled seconds.
        s.fixedUnscaledTime += s.timeScale > 0 ? s.fixedDeltaTime / s.timeScale : 0;
        RunTiming(PlayerLoopTiming::FixedUpdate);
        if (_fixedStepHook) _fixedStepHook(s.fixedDeltaTime);
    }
    s.inFixedStep = false;

    RunTiming(PlayerLoopTiming::Update);
    RunTiming(PlayerLoopTiming::LateUpdate);
}

void FrameLoop::Run(int frames, float dt) {
    for (int i = 0; i < frames; ++i) Step(dt);
}

}  // namespace tidewind::engine
