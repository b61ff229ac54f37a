#include "platform/sdk/publisher_sdk.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unordered_map>

#include "engine/log/log.h"
#include "engine/resources/json_text.h"
#include "engine/time/frame_loop.h"

namespace tidewind::platform {
using engine::Log;

PublisherSdk& PublisherSdk::Instance() {
    static PublisherSdk sdk;
    return sdk;
}

namespace {

// Reads the file in one pass without building it as a whole: items keep file order (a later
// duplicate replaces the earlier value in place) and a value that is not a string becomes its
// compact JSON, written out as it is read.
class RemoteFileReader : public nlohmann::json_sax<nlohmann::json> {
public:
    PublisherSdk::RemoteItems items;
    std::vector<std::string> cohorts;
    bool tooDeep = false;
    bool tooMany = false;
    bool rootObject = false;
    std::string error;

    bool null() override { return Scalar("null"); }
    bool boolean(bool v) override { return Scalar(v ? "true" : "false"); }
    bool number_integer(number_integer_t v) override { return Scalar(std::to_string(v)); }
    bool number_unsigned(number_unsigned_t v) override { return Scalar(std::to_string(v)); }
    bool number_float(number_float_t v, const string_t&) override { return Scalar(nlohmann::json(v).dump()); }
    bool string(string_t& v) override {
        if (_depth == 2 && _section == Section::Items) {
            Put(std::move(v));
            return true;
        }
        if (_depth == 2 && _section == Section::Cohorts) {
            cohorts.push_back(std::move(v));
            return true;
        }
        return Scalar(nlohmann::json(v).dump());
    }
    bool binary(binary_t&) override { return true; }

    bool start_object(std::size_t) override { return Open('{'); }
    bool end_object() override { return Close('}'); }
    bool start_array(std::size_t) override { return Open('['); }
    bool end_array() override { return Close(']'); }
    bool key(string_t& k) override {
        if (_depth == 1) {
            _section = k == "items" ? Section::Items : k == "cohorts" ? Section::Cohorts : Section::Other;
            _pendingSection = _section;
        } else if (_depth == 2 && _section == Section::Items) {
            _name = std::move(k);
        } else if (Capturing()) {
            Comma();
            _text += nlohmann::json(k).dump();
            _text += ':';
            _afterKey = true;
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        error = e.what();
        return false;
    }

private:
    enum class Section { None, Items, Cohorts, Other };

    bool Capturing() const { return _depth >= 3 && _section == Section::Items && _itemObject; }
    void Comma() {
        if (_afterKey) {
            _afterKey = false;
        } else if (!_first.empty()) {
            if (!_first.back()) _text += ',';
            _first.back() = false;
        }
    }
    bool Scalar(const std::string& json) {
        if (_depth == 2 && _section == Section::Items) {
            Put(json);
        } else if (Capturing()) {
            Comma();
            _text += json;
        }
        return true;
    }
    bool Open(char bracket) {
        if (++_depth > engine::kMaxJsonDepth) {
            tooDeep = true;
            return false;
        }
        // The root must be an object, and so must "items"; "cohorts" must be an array.
        if (_depth == 1) {
            if (bracket != '{') return Fail("not a JSON object");
            rootObject = true;
        }
        if (_depth == 2) {
            _section = _pendingSection;
            _pendingSection = Section::None;
            if (_section == Section::Items && bracket != '{') _section = Section::Other;
            if (_section == Section::Cohorts && bracket != '[') _section = Section::Other;
        }
        if (_depth == 3 && _section == Section::Items) {
            _itemObject = true;
            _text.clear();
            _first.clear();
        }
        if (Capturing()) {
            if (_depth > 3) Comma();
            _text += bracket;
            _first.push_back(true);
        }
        return true;
    }
    bool Close(char bracket) {
        if (Capturing()) {
            _text += bracket;
            _first.pop_back();
            if (_depth == 3) {
                _itemObject = false;
                --_depth;
                Put(std::move(_text));
                _text.clear();
                return true;
            }
        }
        if (_depth == 2) _section = Section::None;
        --_depth;
        return true;
    }
    bool Fail(const char* why) {
        error = why;
        return false;
    }
    void Put(std::string value) {
        if (auto it = _index.find(_name); it != _index.end()) {
            items[it->second].second = std::move(value);
            return;
        }
        if (items.size() >= PublisherSdk::kMaxRemoteItems) {
            tooMany = true;
            return;
        }
        _index.emplace(_name, items.size());
        items.emplace_back(_name, std::move(value));
    }

    int _depth = 0;
    Section _section = Section::None, _pendingSection = Section::None;
    bool _itemObject = false, _afterKey = false;
    std::string _name, _text;
    std::vector<bool> _first;  // per open bracket of the captured value: nothing written in it yet
    std::unordered_map<std::string, size_t> _index;
};

}  // namespace

bool PublisherSdk::LoadRemoteConfigFile(const std::string& path) {
    _items.clear();
    _cohorts.clear();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        Log::Warning("[PublisherSdk] Remote config file not found: {}", path);
        return false;
    }
    if (auto size = std::filesystem::file_size(path, ec); !ec && size > kMaxRemoteFileBytes) {
        Log::Warning("[PublisherSdk] Remote config file is larger than {} bytes, no remote items: {}",
                     kMaxRemoteFileBytes, path);
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Warning("[PublisherSdk] Remote config file not found: {}", path);
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    RemoteFileReader reader;
    if (!nlohmann::json::sax_parse(text.str(), &reader) || !reader.rootObject) {
        if (reader.tooDeep)
            Log::Warning("[PublisherSdk] Remote config file nests deeper than {} levels, no remote items: {}",
                         engine::kMaxJsonDepth, path);
        else
            Log::Warning("[PublisherSdk] Remote config file is not a JSON object, no remote items: {}", path);
        return false;
    }
    if (reader.tooMany)
        Log::Warning("[PublisherSdk] Remote config file holds more than {} items; the rest are ignored: {}",
                     kMaxRemoteItems, path);
    _items = std::move(reader.items);
    _cohorts = std::move(reader.cohorts);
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
