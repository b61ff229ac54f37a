#pragma once
#include <coroutine>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace tidewind::engine {

// Where in a frame a callback or a continuation runs.
enum class PlayerLoopTiming { FixedUpdate = 0, Update = 1, LateUpdate = 2 };

// Order of the per-frame callbacks inside one timing; lower runs first.
namespace LoopOrder {
constexpr int Container = 100;   // the container's tick entry points
constexpr int World = 200;       // the level's entity world
constexpr int Components = 300;  // the components' own updates
constexpr int Async = 400;       // pending continuations
constexpr int Tweens = 500;      // running motions
}  // namespace LoopOrder

// The main thread's frame loop. Each Step is one frame: clocks, fixed steps,
// update, late update. Nothing here is thread-safe; everything runs on main.
class FrameLoop {
public:
    using Callback = std::function<void()>;
    // Polled once per frame at its timing until it returns false.
    using LoopItem = std::function<bool()>;

    static FrameLoop& Main();

    // One frame of `realDeltaSeconds` of real time.
    void Step(float realDeltaSeconds);
    // `frames` frames of `dt` each.
    void Run(int frames, float dt = 1.0f / 60.0f);

    // A callback run every frame at its timing, in `order`, then in adding order.
    // The returned id removes it; removal during a frame takes effect at once.
    int AddCallback(PlayerLoopTiming timing, int order, Callback callback);
    // Adds the callback unless the one added earlier through `hook` is still there: a hook lasts
    // until the loop's Reset drops its callback, and the next call adds it again.
    void AddCallbackOnce(std::weak_ptr<void>& hook, PlayerLoopTiming timing, int order, Callback callback);
    void RemoveCallback(int id);

    // An item first polled at the next frame's timing (never in the frame that adds it).
    // `onDrop` runs if the loop is reset before the item is done, so that a
    // waiting flow can end (cancelled) instead of staying suspended for ever.
    void AddItem(PlayerLoopTiming timing, LoopItem item, Callback onDrop = {});

    // Runs after each fixed step's callbacks with the step's length: the
    // physics step. Survives Reset, like the engine it belongs to.
    static void SetFixedStepHook(std::function<void(float)> hook);

    int64_t FrameCount() const;
    // Drops every callback and item (running each item's onDrop) and resets the clocks; for tests.
    void Reset();
    size_t PendingItems() const;

private:
    struct Entry {
        int id;
        int order;
        PlayerLoopTiming timing;
        Callback callback;
        bool removed = false;
    };
    void RunTiming(PlayerLoopTiming timing);

    struct Pending {
        int64_t addedInFrame;
        LoopItem item;
        Callback onDrop;
    };

    // Entries live until no pass that may still see them runs.
    std::vector<std::unique_ptr<Entry>> _callbacks, _removedWhileRunning;
    // One list per nesting level of RunTiming, kept to avoid allocating.
    std::deque<std::vector<Entry*>> _snapshots;
    int _runDepth = 0;
    std::vector<Pending> _items[3];
    std::vector<Pending> _running, _keep;
    int _nextId = 1;
    static inline std::function<void(float)> _fixedStepHook;
};

}  // namespace tidewind::engine
