#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tidewind::platform {

// Stand-in for the publisher's SDK on this machine: it "initialises" one frame
// after Initialize and serves remote-configuration items read from a local JSON
// file. Every item is untrusted text to the game.
class PublisherSdk {
public:
    using RemoteItems = std::vector<std::pair<std::string, std::string>>;
    using InitFinished = std::function<void()>;

    static PublisherSdk& Instance();

    // The file is refused above this size; items past this count are dropped (one line each).
    static constexpr size_t kMaxRemoteFileBytes = 16u << 20;
    static constexpr size_t kMaxRemoteItems = 1024;

    // Reads {"items": {name: value, ...}, "cohorts": [..]}. A string value is the
    // item's text as it stands; any other value is its compact JSON. A missing,
    // broken, too large or too deeply nested file logs one line and leaves no items.
    bool LoadRemoteConfigFile(const std::string& path);
    void SetRemoteItems(RemoteItems items) { _items = std::move(items); }
    void SetCohortNames(std::vector<std::string> names) { _cohorts = std::move(names); }

    // Starts initialisation; the finished event fires on the next frame, and on
    // the frame after a later subscription.
    void Initialize();
    bool IsInitialized() const { return _initialized; }
    int SubscribeOnInitFinishedEvent(InitFinished handler);
    void UnsubscribeOnInitFinishedEvent(int id);

    // Items in file order, name to JSON text.
    const RemoteItems& GetItemsJson() const { return _items; }
    const std::string* FindItem(const std::string& name) const;
    const std::vector<std::string>& GetPlayerCohortNames() const { return _cohorts; }

    void Reset();

private:
    RemoteItems _items;
    std::vector<std::string> _cohorts;
    std::vector<std::pair<int, InitFinished>> _handlers;
    int _nextId = 1;
    bool _initialized = false;
    bool _initializing = false;
};

}  // namespace tidewind::platform
