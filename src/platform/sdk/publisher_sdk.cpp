/*
 * Plays the part of a publisher's SDK: it reads remote config, completes initialisation from the
 * frame loop, records analytics and runs one ad at a time. An ad enters through ShowRewardedVideo
 * or ShowInterstitial, passes through Play and the coroutine RunShow, is marked by the OnNetworkAd
 * methods and ends in Complete, which answers the caller. Reset raises _generation, by which
 * pending initialisation and unfinished shows notice that they are out of date. Subscribers,
 * storage, queued actions and callback threads are each guarded by a mutex of their own.
 */
#include "platform/sdk/publisher_sdk.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <unordered_map>

#include "engine/async/loop_awaiters.h"
#include "engine/async/task.h"
#include "engine/datetime/date_time_offset.h"
#include "engine/log/log.h"
#include "engine/prefs/player_prefs.h"
#include "engine/resources/json_text.h"
#include "engine/resources/outside_file.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"
#include "platform/analytics/local_analytics.h"

namespace tidewind::platform {
using engine::Log;

namespace {
// The SDK's own keys in the device's preference store.
constexpr const char* FirstLaunchKey = "pivora_first_launch_date";
constexpr const char* LaunchCountKey = "pivora_app_launch_count";
constexpr const char* GameCountKey = "pivora_game_count";
constexpr const char* FsCountKey = "pivora_fs_show_count";
constexpr const char* RvCountKey = "pivora_rv_show_count";
constexpr const char* SessionCountKey = "pivora_session_count";
constexpr const char* UserIdKey = "pivora_user_id";
// How long a show waits for an attached network beyond its own play time.
constexpr float NetworkGraceSeconds = 5.0f;

// The SDK's own ids; never the game's shared random source, whose sequence a seeded run relies on.
unsigned RandomId() {
    // Seeded once from the system's random device, so ids differ between runs even when the game
    // itself is seeded.
    static std::mt19937 generator{std::random_device{}()};
    return static_cast<unsigned>(generator());
}

const char* Kind(bool rewarded) {
    return rewarded ? "Rewarded video" : "Interstitial";
}
}  // namespace

// One ad from request to answer, shared between _current and the lambdas that RunShow holds. The
// hidden flag means the ad is over, by closing or by a failed load, and rewardUser counts only
// together with it. A refused show never reaches Play and so keeps an empty impressionId.
struct PublisherSdk::Show {
    bool rewarded = false;
    std::string placement;
    std::string impressionId;
    Watched watched;
    int generation = 0;
    bool loaded = false;
    bool shown = false;
    bool hidden = false;
    bool rewardUser = false;
    // drawn on the rewarded-video screen, which ends it
    bool onScreen = false;
    bool screenEnded = false;
    bool closedByPlayer = false;
    NetworkAdInfo info;
};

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
    // Too deep a nesting stops the parse and the file is rejected; too many items only sets the
    // flag and the ones already kept are used.
    bool tooDeep = false;
    bool tooMany = false;
    bool rootObject = false;
    bool debuggerAuthorization = false;
    std::string error;

    bool null() override { return Scalar("null"); }
    bool boolean(bool v) override {
        // Only a real boolean directly under the root counts: the string "true" or a deeper key of
        // the same name leaves the flag false.
        if (_depth == 1 && _topKey == "debuggerAuthorization") debuggerAuthorization = v;
        return Scalar(v ? "true" : "false");
    }
    bool number_integer(number_integer_t v) override { return Scalar(std::to_string(v)); }
    bool number_unsigned(number_unsigned_t v) override { return Scalar(std::to_string(v)); }
    // Written from the parsed value, not from the source text, so 1.50 comes out as 1.5.
    bool number_float(number_float_t v, const string_t&) override { return Scalar(nlohmann::json(v).dump()); }
    bool string(string_t& v) override {
        // A string directly under "items" is stored without quotes, while one inside a nested
        // value keeps them: "x" gives x, but ["x"] gives ["x"].
        if (_depth == 2 && _section == Section::Items) {
            Put(std::move(v));
            return true;
        }
        // Entries of "cohorts" that are not strings fall through to the scalar and bracket
        // handling, which ignores them.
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
        // A key under the root selects the section for the value that follows. If that value is a
        // scalar, as in "items": 5, no bracket opens, the depth stays 1 and nothing is stored.
        if (_depth == 1) {
            _topKey = k;
            _section = k == "items" ? Section::Items : k == "cohorts" ? Section::Cohorts : Section::Other;
            _pendingSection = _section;
        } else if (_depth == 2 && _section == Section::Items) {
            _name = std::move(k);
        } else if (Capturing()) {
            // The comma goes before the key, and _afterKey then tells the next Comma call that the
            // value needs none.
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

    // Depth 1 is the root and depth 2 the "items" object, so depth 3 is the outer bracket of one
    // item's value. It holds from that opening bracket through the matching closing one.
    bool Capturing() const { return _depth >= 3 && _section == Section::Items && _itemObject; }
    // Runs before each element or key of a captured value. For {"a":1,"b":2} the first key finds
    // the flag true and clears it, the value 1 follows a key and gets nothing, and the second key
    // finds the flag false and writes the comma.
    void Comma() {
        if (_afterKey) {
            _afterKey = false;
        } else if (!_first.empty()) {
            if (!_first.back()) _text += ',';
            _first.back() = false;
        }
    }
    // Directly under "items" the scalar is the item's whole text; inside a captured value it is
    // appended; anywhere else it is skipped.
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
        // Returning false makes the parser stop, so the depth is bounded before deeper brackets
        // are read.
        if (++_depth > engine::kMaxJsonDepth) {
            tooDeep = true;
            return false;
        }
        // The root must be an object, and so must "items"; "cohorts" must be an array.
        if (_depth == 1) {
            if (bracket != '{') return Fail("not a JSON object");
            rootObject = true;
        }
        // A section of the wrong type is treated as an unknown one: with "items": [1] the file is
        // still accepted but yields no items.
        if (_depth == 2) {
            _section = _pendingSection;
            _pendingSection = Section::None;
            if (_section == Section::Items && bracket != '{') _section = Section::Other;
            if (_section == Section::Cohorts && bracket != '[') _section = Section::Other;
        }
        // Starts a fresh capture for this item; the text and the bracket flags of the one before
        // must not leak into it.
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
    // For "a": {"b":[1,2]} the array closes at depth 4 and is only appended. The object closes at
    // depth 3, which completes the value, so it is stored under "a" and the depth returns to 2,
    // ready for the next item name.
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
    // A repeated name replaces its value and does not count toward the limit. A new name past the
    // limit is only flagged and reading goes on, so later values for names already kept still
    // apply.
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
    std::string _name, _text, _topKey;
    std::vector<bool> _first;  // per open bracket of the captured value: nothing written in it yet
    // Maps a name to its position in items; positions stay valid because entries are only ever
    // appended.
    std::unordered_map<std::string, size_t> _index;
};

}  // namespace

// The subscriber list starts empty rather than null, because Subscribe and Raise dereference it
// without a check.
PublisherSdk::PublisherSdk()
    : _subscribers(std::make_shared<const std::vector<Subscriber>>()),
      _mainThread(std::this_thread::get_id()) {}

PublisherSdk::~PublisherSdk() {
    // A std::thread destroyed while still joinable ends the process, so the callback threads are
    // joined first.
    JoinCallbackThreads();
}

bool PublisherSdk::LoadRemoteConfigFile(const std::string& path) {
    // Cleared before reading, so a failed load leaves no items instead of those of an earlier
    // file.
    _items.clear();
    _cohorts.clear();
    _debuggerAuthorization = false;
    std::string why;
    auto text = engine::ReadOutsideFile(path, kMaxRemoteFileBytes, why);
    if (!text) {
        Log::Warning("[PublisherSdk] Remote config file is {}, no remote items: {}", why, path);
        return false;
    }
    RemoteFileReader reader;
    // Parsing fails on bad syntax or when a handler returns false. The root test is needed
    // besides, since a file holding just 5 is valid JSON and parses without an error. Nothing is
    // taken from the reader until both hold, so a half-read file contributes no items.
    if (!nlohmann::json::sax_parse(*text, &reader) || !reader.rootObject) {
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
    _debuggerAuthorization = reader.debuggerAuthorization;
    return true;
}

// The pointer leads into _items and holds only until the next LoadRemoteConfigFile or Reset. The
// search is linear in file order.
const std::string* PublisherSdk::FindItem(const std::string& name) const {
    for (auto& [key, text] : _items)
        if (key == name) return &text;
    return nullptr;
}

// --- initialisation ---------------------------------------------------------------------------

void PublisherSdk::Initialize() {
    _mainThread = std::this_thread::get_id();
    // Comes before the early return so that a repeated call restores the pump after a loop reset,
    // even when initialisation is already done.
    EnsurePump();
    if (_initialized || _initializing) return;
    _initializing = true;
    int generation = _generation;
    engine::FrameLoop::Main().AddItem(engine::PlayerLoopTiming::Update, [this, generation] {
        // Returning true keeps the item in the loop for the next frame and false removes it. A
        // stalled start thus keeps waiting, while one from before a Reset ends without finishing.
        if (generation != _generation) return false;
        if (_stalled) return true;
        FinishInit();
        return false;
    });
}

void PublisherSdk::FinishInit() {
    _initializing = false;
    _initialized = true;
    // Must precede the increment, which would otherwise start from zero instead of the stored
    // count.
    LoadStorage();
    {
        std::lock_guard lock(_storageMutex);
        _storage.AppLaunchCount++;
        engine::PlayerPrefs::SetInt(LaunchCountKey, _storage.AppLaunchCount);
    }
    _session.Count = engine::PlayerPrefs::GetInt(SessionCountKey, 0) + 1;
    engine::PlayerPrefs::SetInt(SessionCountKey, _session.Count);
    // Eight random hex digits and the low 16 bits of the session count: session 18 ends in
    // "-0012".
    _session.Id = fmt::format("{:08x}-{:04x}", RandomId(), _session.Count & 0xffff);
    Log::Info("[PublisherSdk] Initialized (session {}, country {})", _session.Count, _initResult.CountryCode);
    // The ad network starts with the SDK's advertisements, before the game hears of the end.
    if (_adStartup) _adStartup(_initResult.AdsConsentGranted, _ccpaApplicable);
    // The copy also keeps a handler added during this loop from being called twice: _initialized
    // is already set, so subscribing answers it at once.
    auto handlers = _initHandlers;  // a handler may unsubscribe itself
    for (auto& [id, handler] : handlers) handler(_initResult);
}

int PublisherSdk::SubscribeOnInitFinishedEvent(InitFinished handler) {
    int id = _nextId++;
    _initHandlers.emplace_back(id, handler);
    // A subscriber that comes after the end hears of it at once.
    if (_initialized) handler(_initResult);
    return id;
}

void PublisherSdk::UnsubscribeOnInitFinishedEvent(int id) {
    std::erase_if(_initHandlers, [id](auto& h) { return h.first == id; });
}

// --- analytics --------------------------------------------------------------------------------

void PublisherSdk::Track(const std::string& name, Json params) {
    if (params.is_null()) params = Json::object();
    // The result is ignored, so an event stays in _tracked even when its line could not be
    // written.
    LocalAnalytics::Track(name, params);
    _tracked.push_back({name, std::move(params)});
}

int PublisherSdk::Subscribe(SdkEvent event, EventHandler handler) {
    int id = _nextSubscriber++;
    std::lock_guard lock(_hubMutex);
    // The list is copied, changed and swapped in, never edited in place, so a Raise in progress
    // keeps walking the list it took.
    auto next = std::make_shared<std::vector<Subscriber>>(*_subscribers);
    next->push_back({id, event, std::move(handler)});
    _subscribers = std::move(next);
    return id;
}

void PublisherSdk::Unsubscribe(int id) {
    std::lock_guard lock(_hubMutex);
    // A Raise that took its snapshot earlier may still call the removed handler after this
    // returns.
    auto next = std::make_shared<std::vector<Subscriber>>(*_subscribers);
    std::erase_if(*next, [id](auto& s) { return s.id == id; });
    _subscribers = std::move(next);
}

// Handlers run on the calling thread with the mutex released, so one may subscribe, unsubscribe or
// raise another event without blocking itself. A handler that throws a std::exception is logged
// and the remaining ones still run.
void PublisherSdk::Raise(SdkEvent event, const SdkEventArgs& args) {
    std::shared_ptr<const std::vector<Subscriber>> snapshot;
    {
        std::lock_guard lock(_hubMutex);
        snapshot = _subscribers;
    }
    for (auto& s : *snapshot) {
        if (s.event != event) continue;
        try {
            s.handler(args);
        } catch (const std::exception& e) {
            Log::Error("[PublisherSdk] Analytics event handler failed: {}", e.what());
        }
    }
}

SdkAttribution PublisherSdk::GetAttributionData() const {
    std::lock_guard lock(_hubMutex);
    return _attribution;
}

void PublisherSdk::SetAttributionData(SdkAttribution data) {
    {
        // The lock ends with this block because Raise takes the same mutex.
        std::lock_guard lock(_hubMutex);
        _attribution = data;
    }
    SdkEventArgs args;
    args.Network = data.Network;
    args.Campaign = data.Campaign;
    args.CostType = data.CostType;
    args.CostCurrency = data.CostCurrency;
    args.CostAmount = data.CostAmount;
    Raise(SdkEvent::AttributionChanged, args);
}

// --- storage ----------------------------------------------------------------------------------

void PublisherSdk::LoadStorage() {
    // Takes _storageMutex itself, so callers must not hold it. The stored values are read once;
    // later calls return at the flag until Reset clears it.
    std::lock_guard lock(_storageMutex);
    if (_storageLoaded) return;
    _storageLoaded = true;
    _storage.FirstLaunchDate = engine::PlayerPrefs::GetString(FirstLaunchKey);
    // An empty date marks the first launch; the current UTC time is then stored and later runs
    // read it back.
    if (_storage.FirstLaunchDate.empty()) {
        _storage.FirstLaunchDate = engine::DateTimeOffset::UtcNow().ToRoundTripString();
        engine::PlayerPrefs::SetString(FirstLaunchKey, _storage.FirstLaunchDate);
    }
    _storage.AppLaunchCount = engine::PlayerPrefs::GetInt(LaunchCountKey, 0);
    _storage.GameCount = engine::PlayerPrefs::GetInt(GameCountKey, 0);
    _storage.InterstitialShowCount = engine::PlayerPrefs::GetInt(FsCountKey, 0);
    _storage.RewardedShowCount = engine::PlayerPrefs::GetInt(RvCountKey, 0);
}

SdkStorage PublisherSdk::Storage() const {
    std::lock_guard lock(_storageMutex);
    return _storage;
}

void PublisherSdk::CountGamePlayed() {
    // Called before the lock below, since it takes the same mutex; it also makes sure the count
    // goes on from the stored value.
    LoadStorage();
    std::lock_guard lock(_storageMutex);
    engine::PlayerPrefs::SetInt(GameCountKey, ++_storage.GameCount);
}

void PublisherSdk::CountShow(bool rewarded) {
    LoadStorage();
    std::lock_guard lock(_storageMutex);
    if (rewarded)
        engine::PlayerPrefs::SetInt(RvCountKey, ++_storage.RewardedShowCount);
    else
        engine::PlayerPrefs::SetInt(FsCountKey, ++_storage.InterstitialShowCount);
}

std::string PublisherSdk::GetUserId() {
    if (_userId.empty()) {
        _userId = engine::PlayerPrefs::GetString(UserIdKey);
        if (_userId.empty()) {
            // Two random 32-bit numbers give 16 hex digits after the prefix. The id is stored at
            // once, so later runs, and calls after a Reset, read the same one.
            _userId = fmt::format("oan-{:08x}{:08x}", RandomId(), RandomId());
            engine::PlayerPrefs::SetString(UserIdKey, _userId);
        }
    }
    return _userId;
}

// --- main-thread executor ---------------------------------------------------------------------

void PublisherSdk::ExecuteOnMainThread(std::function<void()> action) {
    if (!action) return;
    // On the main thread the action runs before this returns, ahead of anything queued, and its
    // exceptions reach the caller. Queued actions have theirs logged by the pump instead.
    if (IsMainThread()) {
        action();
        return;
    }
    std::lock_guard lock(_mainQueueMutex);
    _mainQueue.push_back(std::move(action));
    _mainQueueEmpty = false;
}

void PublisherSdk::PumpMainThread() {
    // Spares the lock on frames with nothing queued; an action added just after this test waits
    // for the next frame.
    if (_mainQueueEmpty) return;
    std::vector<std::function<void()>> run;
    {
        std::lock_guard lock(_mainQueueMutex);
        // The queue is swapped out so the actions run without the lock. Other threads can queue
        // meanwhile, and what they add waits for the next pump.
        run.swap(_mainQueue);
        _mainQueueEmpty = true;
    }
    for (auto& action : run) {
        try {
            action();
        } catch (const std::exception& e) {
            Log::Error("[PublisherSdk] Main-thread action failed: {}", e.what());
        }
    }
}

void PublisherSdk::EnsurePump() {
    if (_pumping) return;
    _pumping = true;
    // Dropped by a loop reset; the next Initialize registers it again.
    engine::FrameLoop::Main().AddItem(
        engine::PlayerLoopTiming::Update,
        [this] {
            PumpMainThread();
            return true;
        },
        [this] { _pumping = false; });
}

// --- advertisements ---------------------------------------------------------------------------

bool PublisherSdk::InterstitialCanBeShown() const {
    return _ads.InterstitialReady && _adsEnabled && !_showing;
}

void PublisherSdk::OnRewardedVideoButtonShown(const std::string& placement) {
    Track("rewarded_video_button_shown", {{"placement", placement}});
}

void PublisherSdk::ShowRewardedVideo(const std::string& placement, Watched watched) {
    auto show = std::make_shared<Show>();
    show->rewarded = true;
    show->placement = placement;
    show->watched = std::move(watched);
    if (_showing) {
        Log::Info("[PublisherSdk] Rewarded video at {} refused: another ad is showing", placement);
        // This show never became _current, so Complete leaves the running ad alone and only
        // answers false.
        Complete(show, false);
        return;
    }
    Play(show);
}

void PublisherSdk::ShowInterstitial(const std::string& placement, bool ignoreConditions, Watched watched) {
    auto show = std::make_shared<Show>();
    show->placement = placement;
    show->watched = std::move(watched);
    // Ignoring the conditions skips the readiness and ads-enabled tests, but a running ad still
    // refuses the new one.
    bool allowed = ignoreConditions ? !_showing : InterstitialCanBeShown();
    if (!allowed) {
        Complete(show, false);
        return;
    }
    Play(show);
}

namespace {
// Starts the ad, waits out its play time or its screen, then waits for the network's closing
// report and calls finish. The functions are taken by value so that they live in the coroutine's
// frame across the suspensions.
engine::Task<> RunShow(PublisherSdk* sdk, std::function<void()> start, std::function<bool()> done,
                       std::function<void()> finish, float seconds, IMediatedAdNetwork* network,
                       std::function<int()> screen) {
    start();
    if (!screen) {
        co_await engine::Delay(seconds, engine::DelayType::UnscaledDeltaTime);
    } else {
        // A video on screen ends when the screen says so; one that never got there plays its
        // time unseen. A screen that went away without answering is given up on after the grace.
        for (float played = 0;; played += engine::Time::unscaledDeltaTime()) {
            // With 1 second of play time and the 5-second grace, state 0 leaves the loop after 1
            // second, state 1 stays until the screen reports 2 or 6 seconds have passed.
            int state = screen();
            if (state == 2 || (state == 0 && played >= seconds) || played >= seconds + NetworkGraceSeconds)
                break;
            // the network's answer to the load, so the video reaches the screen on the same frame
            // every time
            if (state == 0 && network) network->WaitIdle(200);
            co_await engine::NextFrame();
        }
    }
    // The network's thread reports on its own time; past the ad's play time, give it the frames
    // it needs so that a headless run ends its shows on the same frame every time.
    float waited = 0;
    // Counts frames, not clock time: each adds a sixtieth of a second, so the 5-second grace is
    // about 300 frames.
    while (network && !done() && waited < NetworkGraceSeconds) {
        network->WaitIdle(200);
        co_await engine::NextFrame();
        waited += 1.0f / 60.0f;
    }
    (void)sdk;
    finish();
}
}  // namespace

void PublisherSdk::Play(std::shared_ptr<Show> show) {
    // Set before any event is raised, so a handler that asks for another ad is refused.
    _showing = true;
    _current = show;
    show->generation = _generation;
    // Both formats share one counter, so a rewarded video followed by an interstitial gives "rv-1"
    // and "fs-2".
    show->impressionId = fmt::format("{}-{}", show->rewarded ? "rv" : "fs", ++_impressionCounter);
    Log::Info("[PublisherSdk] {} requested at {} ({})", Kind(show->rewarded), show->placement,
              show->impressionId);
    Track(show->rewarded ? "rewarded_video_requested" : "interstitial_requested",
          {{"placement", show->placement}, {"impression_id", show->impressionId}});
    SdkEventArgs request;
    request.ImpressionId = show->impressionId;
    Raise(show->rewarded ? SdkEvent::RewardedLoadRequest : SdkEvent::InterstitialLoadRequest, request);

    // Read once, so start, finish and the waiting agree on whether this show has a network.
    IMediatedAdNetwork* network = _network;
    auto start = [this, show, network] {
        if (network) {
            network->Load(show->rewarded);
            return;
        }
        // No network: the SDK plays its own house ad.
        NetworkAdInfo info{show->impressionId, "house", "house-creative", _ads.Revenue};
        // The house ad reports through the same methods a network calls, in the same order, so
        // subscribers get the usual events.
        OnNetworkAdLoaded(show->rewarded, info);
        OnNetworkAdDisplayed(show->rewarded, info);
        OnNetworkAdImpression(show->rewarded, info);
    };
    auto done = [show] { return show->hidden; };
    auto finish = [this, show, network] {
        // After a Reset the show ends here silently, and its caller gets no answer.
        if (show->generation != _generation) return;
        if (!network) {
            // No network will report the end of a house ad, so it is closed here with the
            // configured result, unless the player closed it early.
            bool watched = show->rewarded ? _ads.RewardedWatched : _ads.InterstitialWatched;
            OnNetworkAdHidden(show->rewarded, watched && !show->closedByPlayer, show->info);
        }
        if (!show->hidden)
            Log::Warning("[PublisherSdk] {} at {} timed out", Kind(show->rewarded), show->placement);
        // A show that timed out was never hidden and counts as not watched. An interstitial
        // carries no reward, so its result comes from the settings.
        bool watched = show->hidden && !show->closedByPlayer &&
                       (show->rewarded ? show->rewardUser : _ads.InterstitialWatched);
        Complete(show, watched);
    };
    // 0: not on screen yet, 1: on screen, 2: the screen has ended it
    std::function<int()> screen;
    // Left empty for interstitials or without a rewarded screen, which makes RunShow use the plain
    // delay.
    if (show->rewarded && _rewardedScreen)
        screen = [show] { return show->screenEnded ? 2 : show->onScreen ? 1 : 0; };
    RunShow(this, start, done, finish, _ads.DelaySeconds, network, std::move(screen)).Forget();
}

void PublisherSdk::Complete(std::shared_ptr<Show> show, bool watched) {
    // Freed before the callback runs, so the callback can start the next ad. A refused show is not
    // _current and changes nothing here.
    if (_current == show) {
        _current.reset();
        _showing = false;
    }
    Log::Info("[PublisherSdk] {} at {} ended: {}", Kind(show->rewarded), show->placement,
              watched ? "watched" : "not watched");
    // Refused shows have no impression id and leave no completed event, just as they left no
    // requested one.
    if (show->generation == _generation && !show->impressionId.empty())
        Track(show->rewarded ? "rewarded_video_completed" : "interstitial_completed",
              {{"placement", show->placement}, {"impression_id", show->impressionId}, {"watched", watched}});
    if (!show->watched) return;
    if (_ads.Thread == CallbackThread::Main) {
        show->watched(watched);
        return;
    }
    // Some SDK builds answer on a thread of their own.
    std::lock_guard lock(_callbackMutex);
    // The thread gets its own copy of the callback and is kept in the list, so that Reset and the
    // destructor can join it.
    _callbackThreads.emplace_back([cb = show->watched, watched] { cb(watched); });
}

void PublisherSdk::JoinCallbackThreads() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(_callbackMutex);
        // Swapped out first, so the joins do not hold the mutex that Complete needs to add a
        // thread.
        threads.swap(_callbackThreads);
    }
    for (auto& t : threads)
        if (t.joinable()) t.join();
}

void PublisherSdk::TrackNetworkEvent(const char* event, bool rewarded, const std::string& id) {
    // The file is written on the main thread; the line says where the network's event arrived.
    std::string thread = IsMainThread() ? "main" : "background";
    ExecuteOnMainThread([this, event, rewarded, id, thread] {
        Track("ad_network_event",
              {{"event", event}, {"format", rewarded ? "rv" : "fs"}, {"id", id}, {"thread", thread}});
    });
}

namespace {
// Carries the network's own id; methods that match the report to the current show put that show's
// id in its place.
SdkEventArgs AdArgs(const NetworkAdInfo& info) {
    SdkEventArgs args;
    args.ImpressionId = info.Id;
    args.NetworkName = info.NetworkName;
    args.CreativeId = info.CreativeId;
    return args;
}
}  // namespace

void PublisherSdk::OnNetworkAdLoaded(bool rewarded, const NetworkAdInfo& info) {
    TrackNetworkEvent("loaded", rewarded, info.Id);
    auto show = _current;
    SdkEventArgs args = AdArgs(info);
    // A report of the other format leaves the current show alone but is still raised as an event.
    // For a match the network's id gives way to the show's own. The Cpm value is the revenue of
    // one ad times 1000, so 0.02 becomes 20.
    if (show && show->rewarded == rewarded) {
        args.ImpressionId = show->impressionId;
        show->loaded = true;
        show->info = info;
        show->info.Id = show->impressionId;
    }
    (rewarded ? args.RewardedCpm : args.InterstitialCpm) = info.Revenue * 1000.0;
    Raise(rewarded ? SdkEvent::RewardedLoaded : SdkEvent::InterstitialLoaded, args);
    // Asked for after the loaded event, so subscribers hear of the load before the display. A
    // house ad has no network and is displayed by Play instead.
    if (show && show->rewarded == rewarded && _network) _network->Show(rewarded);
}

void PublisherSdk::OnNetworkAdLoadFailed(bool rewarded, int code, const std::string& message) {
    Log::Warning("[PublisherSdk] {} failed to load: {} {}", Kind(rewarded), code, message);
    // Marking the show hidden ends RunShow's wait for the network, and Complete then answers
    // false. The failure is not counted as a show and raises no closing event.
    if (auto show = _current; show && show->rewarded == rewarded)
        show->hidden = true, show->rewardUser = false;
}

void PublisherSdk::OnNetworkAdDisplayed(bool rewarded, const NetworkAdInfo& info) {
    TrackNetworkEvent("displayed", rewarded, info.Id);
    auto show = _current;
    SdkEventArgs args = AdArgs(info);
    if (show && show->rewarded == rewarded) {
        show->shown = true;
        args.ImpressionId = show->impressionId;
    }
    Raise(rewarded ? SdkEvent::RewardedShown : SdkEvent::InterstitialShown, args);
    // The screen is opened once per show. If it declines, onScreen stays false and the video plays
    // its time unseen.
    if (show && show->rewarded && rewarded && !show->onScreen && _rewardedScreen) {
        // The weak pointer keeps the screen's callback from holding the show alive; an answer that
        // comes after the show is gone is ignored, and so is a second one.
        std::weak_ptr<Show> weak = show;
        show->onScreen = _rewardedScreen(_ads.DelaySeconds, [weak](bool toEnd) {
            auto s = weak.lock();
            if (!s || s->screenEnded) return;
            s->screenEnded = true;
            // An early close makes the result not watched, even if the network reports a reward.
            s->closedByPlayer = !toEnd;
            if (!toEnd) Log::Info("[PublisherSdk] Rewarded video at {} closed by the player", s->placement);
        });
    }
}

void PublisherSdk::OnNetworkAdClicked(bool rewarded, const NetworkAdInfo& info) {
    Raise(rewarded ? SdkEvent::RewardedClicked : SdkEvent::InterstitialClicked, AdArgs(info));
}

void PublisherSdk::OnNetworkAdImpression(bool rewarded, const NetworkAdInfo& info) {
    TrackNetworkEvent("impression", rewarded, info.Id);
    SdkEventArgs args = AdArgs(info);
    args.Revenue = info.Revenue;
    args.AdUnitFormat = rewarded ? "RewardedVideo" : "Interstitial";
    Raise(SdkEvent::ImpressionTracked, args);
}

void PublisherSdk::OnNetworkAdHidden(bool rewarded, bool rewardUser, const NetworkAdInfo& info) {
    TrackNetworkEvent(rewardUser ? "hidden_rewarded" : "hidden", rewarded, info.Id);
    auto show = _current;
    SdkEventArgs args = AdArgs(info);
    if (show && show->rewarded == rewarded) {
        show->hidden = true;
        show->rewardUser = rewardUser;
        args.ImpressionId = show->impressionId;
        // Details noted at loading win; those of the closing report fill in only what is empty.
        args.NetworkName = show->info.NetworkName.empty() ? info.NetworkName : show->info.NetworkName;
        args.CreativeId = show->info.CreativeId.empty() ? info.CreativeId : show->info.CreativeId;
    }
    // The configured play time, not a measured one: 1.5 seconds gives 1500.
    args.DurationMs = static_cast<long long>(_ads.DelaySeconds * 1000.0f);
    if (rewarded) args.Rewarded = rewardUser;
    // Each closing report counts as a show, whether or not the ad was watched to its end.
    CountShow(rewarded);
    Raise(rewarded ? SdkEvent::RewardedClosed : SdkEvent::InterstitialDismissed, args);
}

// Clears the state in memory only; counters and the user id stay in the preference store. _pumping
// keeps its value because the pump is still registered in the frame loop.
void PublisherSdk::Reset() {
    // Joined first, so no callback is still running while the state below is cleared.
    JoinCallbackThreads();
    // The generation only ever rises; starting again from zero could let a leftover coroutine pass
    // for one of the new run.
    int generation = _generation + 1;
    _items.clear();
    _cohorts.clear();
    _debuggerAuthorization = false;
    _initHandlers.clear();
    _nextId = 1;
    _initialized = _initializing = _stalled = _ccpaApplicable = false;
    _initResult = {};
    _tracked.clear();
    {
        std::lock_guard lock(_hubMutex);
        _subscribers = std::make_shared<const std::vector<Subscriber>>();
        _attribution = {};
    }
    {
        std::lock_guard lock(_storageMutex);
        _storage = {};
        _storageLoaded = false;
    }
    _session = {};
    _userId.clear();
    {
        std::lock_guard lock(_mainQueueMutex);
        _mainQueue.clear();
        _mainQueueEmpty = true;
    }
    _mainThread = std::this_thread::get_id();
    _ads = {};
    _showing = false;
    _adsEnabled = true;
    _current.reset();
    _generation = generation;
    _impressionCounter = 0;
    _network = nullptr;
    _adStartup = nullptr;
    _rewardedScreen = nullptr;
    _premium = false;
    _purchases.clear();
    _clipboard.clear();
}

}  // namespace tidewind::platform
