#include "platform/sdk/publisher_sdk.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/log/log.h"
#include "engine/time/frame_loop.h"

namespace tidewind::platform {
using engine::Log;

PublisherSdk& PublisherSdk::Instance() {
    static PublisherSdk sdk;
    return sdk;
}

bool PublisherSdk::LoadRemoteConfigFile(const std::string& path) {
    _items.clear();
    _cohorts.clear();
    std::ifstream in(path);
    if (!in) {
        Log::Warning("[PublisherSdk] Remote config file not found: {}", path);
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto root = nlohmann::ordered_json::parse(text.str(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        Log::Warning("[PublisherSdk] Remote config file is not a JSON object, no remote items: {}", path);
        return false;
    }
    if (auto items = root.find("items"); items != root.end() && items->is_object()) {
        for (auto& [name, value] : items->items())
            _items.emplace_back(name, value.is_string() ? value.get<std::string>() : value.dump());
    }
    if (auto cohorts = root.find("cohorts"); cohorts != root.end() && cohorts->is_array()) {
        for (auto& c : *cohorts)
            if (c.is_string()) _cohorts.push_back(c.get<std::string>());
    }
    return true;
}

void PublisherSdk::Initialize() {
    if (_initialized || _initializing) return;
    _initializing = true;
    engine::FrameLoop::Main().AddItem(engine::PlayerLoopTiming::Update, [this] {
        _initializing = false;
        _initialized = true;
        auto handlers = _handlers;  // a handler may unsubscribe itself
        for (auto& [id, handler] : handlers) handler();
        return false;
    });
}

int PublisherSdk::SubscribeOnInitFinishedEvent(InitFinished handler) {
    int id = _nextId++;
    _handlers.emplace_back(id, std::move(handler));
    // A late subscriber still hears of it once, on the next frame.
    if (_initialized) {
        engine::FrameLoop::Main().AddItem(engine::PlayerLoopTiming::Update, [this, id] {
            for (auto& [hid, h] : std::vector(_handlers))
                if (hid == id) h();
            return false;
        });
    }
    return id;
}

void PublisherSdk::UnsubscribeOnInitFinishedEvent(int id) {
    std::erase_if(_handlers, [id](auto& h) { return h.first == id; });
}

const std::string* PublisherSdk::FindItem(const std::string& name) const {
    for (auto& [key, text] : _items)
        if (key == name) return &text;
    return nullptr;
}

void PublisherSdk::Reset() { *this = PublisherSdk(); }

}  // namespace tidewind::platform
