#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/object/component.h"
#include "sdk/qev/qev_utils.h"

namespace tidewind::qev {

// One event's subscribers. Adding and removing copy the list, so the plugin's thread always
// dispatches to a whole snapshot while the main thread changes it.
template <class... A>
class QevEvent {
public:
    using Handler = std::function<void(A...)>;
    struct Entry {
        int id;
        std::string name;  // what the too-many-subscribers warning names
        Handler handler;
    };
    using Snapshot = std::shared_ptr<const std::vector<Entry>>;

    int Add(Handler handler, std::string name = "handler") {
        std::lock_guard lock(_mutex);
        auto next = std::make_shared<std::vector<Entry>>(*_list);
        int id = _nextId++;
        next->push_back({id, std::move(name), std::move(handler)});
        _list = std::move(next);
        return id;
    }
    void Remove(int id) {
        std::lock_guard lock(_mutex);
        auto next = std::make_shared<std::vector<Entry>>(*_list);
        std::erase_if(*next, [id](const Entry& e) { return e.id == id; });
        _list = std::move(next);
    }
    Snapshot Get() const {
        std::lock_guard lock(_mutex);
        return _list;
    }
    void Clear() {
        std::lock_guard lock(_mutex);
        _list = std::make_shared<const std::vector<Entry>>();
    }

private:
    mutable std::mutex _mutex;
    Snapshot _list = std::make_shared<const std::vector<Entry>>();
    int _nextId = 1;
};

// The ad network's native events as typed events. `ForwardEvent` runs on the plugin's thread; the
// two impression events are dispatched there, every other one on the main thread.
class QevSdkCallbacks {
public:
    static QevEvent<bool> OnSdkInitialized;
    struct Interstitial {
        static QevEvent<const QevAdInfo&> OnAdLoaded;
        static QevEvent<const QevErrorInfo&> OnAdLoadFailed;
        static QevEvent<const QevAdInfo&> OnAdDisplayed;
        static QevEvent<const QevAdInfo&> OnAdClicked;
        static QevEvent<const QevAdInfo&> OnAdImpression;
        static QevEvent<const QevAdInfo&> OnAdHidden;
    };
    struct Rewarded {
        static QevEvent<const QevAdInfo&> OnAdLoaded;
        static QevEvent<const QevErrorInfo&> OnAdLoadFailed;
        static QevEvent<const QevAdInfo&> OnAdDisplayed;
        static QevEvent<const QevAdInfo&> OnAdClicked;
        static QevEvent<const QevAdInfo&> OnAdImpression;
        static QevEvent<bool, const QevAdInfo&> OnAdHidden;
    };

    // Native texts larger or deeper than this are refused.
    static constexpr size_t MaxEventBytes = 64 * 1024;
    static constexpr int MaxEventDepth = 16;

    // Never throws: bad text and failing handlers are logged.
    static void ForwardEvent(const std::string& json) noexcept;

    // Drops every subscriber; for tests.
    static void Reset();
};

// Runs the native events' main-thread work once per frame, from a hidden object.
class QevEventExecutor : public engine::Component {
public:
    static constexpr const char* ExecutorName = "QevEventExecutor";

    static void InitializeIfNeeded();
    static bool Exists();
    static void ExecuteOnMainThread(std::function<void()> action);
    static void Enqueue(std::function<void()> action);
    // One frame's work: the queued actions in arrival order, each failure logged.
    static void Pump();
    static size_t QueuedCount();
    // Drops the queue and forgets the executor; for tests.
    static void Reset();

protected:
    void Update() override { Pump(); }
    void OnDisable() override;
};

}  // namespace tidewind::qev
