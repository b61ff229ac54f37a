/*
 * Takes ad SDK events as JSON text, turns them into typed arguments and calls the subscribed
 * handlers. ForwardEvent parses the text within size and depth limits, repairs single unreadable
 * values if the first parse fails, and picks the event by its name. Impression handlers run at
 * once on the calling thread; the others are queued in the executor and run when Pump is called.
 * Handler lists are captured as snapshots at dispatch, so later subscription changes do not affect
 * an event already queued. The queue is shared between threads under one lock.
 */
#include "sdk/qev/qev_callbacks.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "engine/log/log.h"
#include "engine/log/log_text.h"
#include "engine/object/game_object.h"
#include "engine/ui/utf8.h"
#include "sdk/qev/qev_logger.h"

namespace tidewind::qev {

QevEvent<bool> QevSdkCallbacks::OnSdkInitialized;
QevEvent<const QevAdInfo&> QevSdkCallbacks::Interstitial::OnAdLoaded;
QevEvent<const QevErrorInfo&> QevSdkCallbacks::Interstitial::OnAdLoadFailed;
QevEvent<const QevAdInfo&> QevSdkCallbacks::Interstitial::OnAdDisplayed;
QevEvent<const QevAdInfo&> QevSdkCallbacks::Interstitial::OnAdClicked;
QevEvent<const QevAdInfo&> QevSdkCallbacks::Interstitial::OnAdImpression;
QevEvent<const QevAdInfo&> QevSdkCallbacks::Interstitial::OnAdHidden;
QevEvent<const QevAdInfo&> QevSdkCallbacks::Rewarded::OnAdLoaded;
QevEvent<const QevErrorInfo&> QevSdkCallbacks::Rewarded::OnAdLoadFailed;
QevEvent<const QevAdInfo&> QevSdkCallbacks::Rewarded::OnAdDisplayed;
QevEvent<const QevAdInfo&> QevSdkCallbacks::Rewarded::OnAdClicked;
QevEvent<const QevAdInfo&> QevSdkCallbacks::Rewarded::OnAdImpression;
// Unlike the other rewarded events, this one carries the reward flag ahead of the ad info.
QevEvent<bool, const QevAdInfo&> QevSdkCallbacks::Rewarded::OnAdHidden;

namespace {
// False for a null or empty list, which lets the callers return before queueing work that nobody
// would receive. The subscriber limit is only a warning: five handlers pass quietly, six log the
// name of the last one, and the event is delivered in both cases.
template <class... A>
bool CanInvokeEvent(const typename QevEvent<A...>::Snapshot& handlers) {
    if (!handlers || handlers->empty()) return false;
    if (handlers->size() > 5)
        QevLogger::LogWarning("Event " + handlers->back().name + " has too many subscribers (>5)");
    return true;
}

// Calls every handler of the snapshot with the captured arguments; failures are logged per handler.
template <class... A, class... V>
void CallAll(const typename QevEvent<A...>::Snapshot& handlers, const std::string& eventName,
             const V&... values) {
    for (const auto& entry : *handlers) {
        // The try sits inside the loop, so a handler that throws does not keep the later ones from
        // being called.
        try {
            entry.handler(values...);
        } catch (const std::exception& e) {
            QevLogger::LogError(fmt::format("Error in event: {}, {}", eventName, e.what()));
        } catch (...) {
            QevLogger::LogError(fmt::format("Error in event: {}, unknown exception", eventName));
        }
    }
}

// The handlers and arguments are captured now: a subscriber added before the action runs is not
// called for this event.
template <class... A, class... V>
void Dispatch(QevEvent<A...>& event, const std::string& eventName, bool background, V... values) {
    auto handlers = event.Get();
    if (!CanInvokeEvent<A...>(handlers)) return;
    // Background events skip the queue: their handlers run before ForwardEvent returns, on
    // whatever thread called it, and must not assume the main thread.
    if (background) {
        CallAll<A...>(handlers, eventName, values...);
        return;
    }
    // Everything is captured by value because the action can run after ForwardEvent has returned
    // and its locals are gone.
    QevEventExecutor::ExecuteOnMainThread(
        [handlers, eventName, values...] { CallAll<A...>(handlers, eventName, values...); });
}

// Counts levels below the root, scalars included. For {"a":{"b":1}} the root is 0, the inner
// object 1 and the number 2, so the result is 2; an empty object gives 0. It recurses once per
// level, so it is called only on trees that passed the parse guard.
int Depth(const EventMap& j, int depth = 0) {
    int deepest = depth;
    if (j.is_structured())
        for (const auto& child : j) deepest = std::max(deepest, Depth(child, depth + 1));
    return deepest;
}

// Reads exactly four hex digits of either case: "00e9" gives 14 * 16 + 9 = 233. Four digits cannot
// exceed 65535, so the sum does not overflow. On failure value may hold a partial result and must
// not be used.
bool IsHex4(std::string_view s, size_t at, unsigned& value) {
    if (at + 4 > s.size()) return false;
    value = 0;
    for (size_t k = at; k < at + 4; ++k) {
        char c = s[k];
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
        if (d < 0) return false;
        value = value * 16 + static_cast<unsigned>(d);
    }
    return true;
}

// The event text with each value the parser cannot take in itself (a number no double holds, a
// lone surrogate escape, bytes that are not UTF-8) made readable: such a number becomes null and
// such a character U+FFFD, so only that field takes its default. The fields changed are named in
// `bad`, each once.
std::string Mend(std::string_view s, std::vector<std::string>& bad) {
    std::string out;
    out.reserve(s.size());
    // lastString is the latest string seen, and it becomes key only when a colon follows, so a
    // string value is not mistaken for a field name. Array elements are noted under the field
    // before them: in {"a":[1,1e999]} the second number is reported as "a".
    std::string lastString, key;
    auto note = [&] {
        if (std::find(bad.begin(), bad.end(), key) == bad.end()) bad.push_back(key);
    };
    for (size_t i = 0; i < s.size();) {
        char c = s[i];
        if (c == '"') {
            size_t start = out.size();
            out += '"';
            ++i;
            while (i < s.size() && s[i] != '"') {
                // An escape is copied as a two-character unit, so an escaped quote does not end
                // the string.
                if (s[i] == '\\' && i + 1 < s.size()) {
                    unsigned u = 0, low = 0;
                    if (s[i + 1] == 'u' && IsHex4(s, i + 2, u) && u >= 0xD800 && u <= 0xDFFF) {
                        bool pair = u < 0xDC00 && i + 12 <= s.size() && s.substr(i + 6, 2) == "\\u" &&
                                    IsHex4(s, i + 8, low) && low >= 0xDC00 && low <= 0xDFFF;
                        if (pair) {
                            out.append(s.substr(i, 12));
                            i += 12;
                        } else {
                            out += "\\uFFFD";
                            i += 6;
                            note();
                        }
                        continue;
                    }
                    out.append(s.substr(i, 2));
                    i += 2;
                    continue;
                }
                char32_t cp;
                size_t length;
                if (engine::DecodeUtf8At(s, i, cp, length)) {
                    out.append(s.substr(i, length));
                } else {
                    out += "\\uFFFD";
                    note();
                }
                // Both branches advance by the decoder's length, so it must be at least 1 for bad
                // bytes too or the scan would not move on.
                i += length;
            }
            // At the end of an unterminated string there is no quote to step over, yet a closing
            // one is still written to the output.
            if (i < s.size()) ++i;
            out += '"';
            // Takes the text between the two quotes: start is the opening quote's position, and
            // the 2 removes both quotes from the length. Escapes stay as written.
            lastString = out.substr(start + 1, out.size() - start - 2);
            continue;
        }
        if (c == ':') key = lastString;
        if (c == '-' || (c >= '0' && c <= '9')) {
            size_t end = i + 1;
            while (end < s.size() &&
                   std::string_view("0123456789+-.eE").find(s[end]) != std::string_view::npos)
                ++end;
            std::string number(s.substr(i, end - i));
            // strtod sets errno on a range error but does not clear it on success, so an old
            // ERANGE would otherwise condemn a good number.
            errno = 0;
            double value = std::strtod(number.c_str(), nullptr);
            // 1e999 comes back infinite and is replaced by null, while 1e-999 underflows to zero
            // and keeps its text.
            if (!std::isfinite(value) || (errno == ERANGE && value != 0)) {
                out += "null";
                note();
            } else {
                out += number;
            }
            i = end;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// Stops the parse as soon as the text goes too deep, before a tree of it is built. The fields
// that had to take their default are named in `unreadable`.
EventMap ParseBounded(const std::string& json, std::vector<std::string>& unreadable) {
    // Rejected input yields a null map, which is not an object; callers test for that instead of
    // catching an exception.
    if (json.empty() || json.size() > QevSdkCallbacks::MaxEventBytes) return EventMap();
    auto parse = [](const std::string& text) {
        bool tooDeep = false;
        auto guard = [&tooDeep](int depth, EventMap::parse_event_t, EventMap&) {
            if (depth > QevSdkCallbacks::MaxEventDepth) tooDeep = true;
            return !tooDeep;
        };
        // The last argument turns parse exceptions off, so a syntax error comes back as a
        // discarded value and is tested below.
        EventMap map = EventMap::parse(text, guard, false);
        if (tooDeep || map.is_discarded() || !map.is_object() || Depth(map) > QevSdkCallbacks::MaxEventDepth)
            return EventMap();
        return map;
    };
    EventMap map = parse(json);
    // Text that parsed is returned untouched, so the repair costs nothing for ordinary events.
    // Text with a raw NUL byte is not repaired and stays rejected.
    if (map.is_object() || json.find('\0') != std::string::npos) return map;
    // One bad field must not cost the whole event (a watched ad its reward).
    std::vector<std::string> bad;
    std::string mended = Mend(json, bad);
    // With nothing replaced, the failure has another cause, such as broken syntax or too much
    // depth, and a second parse would not help.
    if (bad.empty()) return map;
    map = parse(mended);
    if (!map.is_object()) return EventMap();
    // Filled only once the repaired text has parsed, so a rejected event reports no field names.
    unreadable = std::move(bad);
    return map;
}

// Must agree with the branches in ForwardEvent. A name missing here is reported as unknown before
// its branch is reached, and a name listed here without a branch would pass silently.
bool IsKnownEvent(const std::string& name) {
    static const char* const names[] = {
        "OnSdkInitializedEvent",        "OnInterstitialLoadedEvent",  "OnInterstitialLoadFailedEvent",
        "OnInterstitialDisplayedEvent", "OnInterstitialClickedEvent", "OnInterstitialImpressionEvent",
        "OnInterstitialHiddenEvent",    "OnRewardedAdLoadedEvent",    "OnRewardedAdLoadFailedEvent",
        "OnRewardedAdDisplayedEvent",   "OnRewardedAdClickedEvent",   "OnRewardedAdImpressionEvent",
        "OnRewardedAdHiddenEvent"};
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}
}  // namespace

// May be called from the plugin's thread. It is noexcept, so an exception leaving it would end the
// process; the outer catch turns failures into a log line instead.
void QevSdkCallbacks::ForwardEvent(const std::string& json) noexcept {
    try {
        std::vector<std::string> unreadable;
        EventMap map = ParseBounded(json, unreadable);
        if (!map.is_object()) {
            QevLogger::LogError("Failed to forward event due to invalid event data");
            return;
        }
        std::string name = QevSdkUtils::GetStringFromDictionary(&map, "name");
        if (name.empty()) {
            QevLogger::LogError("Event name is missing in the forwarded event data");
            return;
        }
        // An event nobody handles gets its one line, whatever its fields hold (an unreadable name
        // included), and a name from outside is logged only as an excerpt.
        if (!IsKnownEvent(name)) {
            QevLogger::LogWarning("Unknown QEV Ads event fired: " + engine::LogExcerpt(name));
            return;
        }
        for (const auto& field : unreadable)
            QevLogger::LogWarning(fmt::format("Event {} field \"{}\" is unreadable; its default is used",
                                              name, engine::LogExcerpt(field)));
        // Handled before the ad and error objects are built, because this event needs only its
        // success flag.
        if (name == "OnSdkInitializedEvent") {
            bool success = QevSdkUtils::GetBoolFromDictionary(&map, "isSuccessfullyInitialized", false);
            Dispatch(OnSdkInitialized, name, false, success);
            return;
        }
        // Both are read from the same map whatever the event; the load-failed branches pass the
        // error and the other branches the ad info. The true argument in the two impression
        // branches selects immediate delivery.
        QevAdInfo info(map);
        QevErrorInfo error(map);
        if (name == "OnInterstitialLoadedEvent")
            Dispatch(Interstitial::OnAdLoaded, name, false, info);
        else if (name == "OnInterstitialLoadFailedEvent")
            Dispatch(Interstitial::OnAdLoadFailed, name, false, error);
        else if (name == "OnInterstitialDisplayedEvent")
            Dispatch(Interstitial::OnAdDisplayed, name, false, info);
        else if (name == "OnInterstitialClickedEvent")
            Dispatch(Interstitial::OnAdClicked, name, false, info);
        else if (name == "OnInterstitialImpressionEvent")
            Dispatch(Interstitial::OnAdImpression, name, true, info);
        else if (name == "OnInterstitialHiddenEvent")
            Dispatch(Interstitial::OnAdHidden, name, false, info);
        else if (name == "OnRewardedAdLoadedEvent")
            Dispatch(Rewarded::OnAdLoaded, name, false, info);
        else if (name == "OnRewardedAdLoadFailedEvent")
            Dispatch(Rewarded::OnAdLoadFailed, name, false, error);
        else if (name == "OnRewardedAdDisplayedEvent")
            Dispatch(Rewarded::OnAdDisplayed, name, false, info);
        else if (name == "OnRewardedAdClickedEvent")
            Dispatch(Rewarded::OnAdClicked, name, false, info);
        else if (name == "OnRewardedAdImpressionEvent")
            Dispatch(Rewarded::OnAdImpression, name, true, info);
        else if (name == "OnRewardedAdHiddenEvent") {
            // A missing flag counts as a reward. The check below reads the field again with the
            // opposite default: a readable value gives the same answer twice, so a difference
            // means the default was used.
            bool rewardUser = QevSdkUtils::GetBoolFromDictionary(&map, "rewardUser", true);
            // a flag that reads as neither (both defaults answer differently) is said, not guessed silently
            if (auto it = map.find("rewardUser");
                it != map.end() && !it->is_null() &&
                QevSdkUtils::GetBoolFromDictionary(&map, "rewardUser", false) != rewardUser)
                QevLogger::LogWarning(
                    fmt::format("Event {} field \"rewardUser\" is unreadable ({}); its default is used", name,
                                engine::LogExcerpt(it->dump())));
            // Follows the steps of Dispatch by hand so that the debug line falls between the
            // subscriber check and the queueing, and is written only when somebody is subscribed.
            auto handlers = Rewarded::OnAdHidden.Get();
            if (!CanInvokeEvent<bool, const QevAdInfo&>(handlers)) return;
            QevLogger::LogDebug(
                fmt::format("Invoking event: {}. Params: {}, {}", name, rewardUser, info.ToString()));
            QevEventExecutor::ExecuteOnMainThread([handlers, name, rewardUser, info] {
                CallAll<bool, const QevAdInfo&>(handlers, name, rewardUser, info);
            });
        }
    } catch (...) {
        // Nothing may escape into the native plugin.
        engine::Log::Error("[QevSdk] Failed to forward event due to an internal error");
    }
}

// Drops subscribers only. Actions already queued hold their own snapshots and would still call the
// old handlers unless the executor is reset as well.
void QevSdkCallbacks::Reset() {
    OnSdkInitialized.Clear();
    Interstitial::OnAdLoaded.Clear();
    Interstitial::OnAdLoadFailed.Clear();
    Interstitial::OnAdDisplayed.Clear();
    Interstitial::OnAdClicked.Clear();
    Interstitial::OnAdImpression.Clear();
    Interstitial::OnAdHidden.Clear();
    Rewarded::OnAdLoaded.Clear();
    Rewarded::OnAdLoadFailed.Clear();
    Rewarded::OnAdDisplayed.Clear();
    Rewarded::OnAdClicked.Clear();
    Rewarded::OnAdImpression.Clear();
    Rewarded::OnAdHidden.Clear();
}

// --- executor --------------------------------------------------------------------------------

namespace {
struct ExecutorState {
    std::mutex lock;  // guards the queue; no other lock is taken while it is held
    std::vector<std::function<void()>> eventQueue;
    // Lets Pump find out that there is nothing to do without taking the lock. It is written only
    // while the lock is held, together with the queue.
    std::atomic<bool> isQueueEmpty{true};
    engine::Handle<QevEventExecutor> instance;  // main thread only
};
// Never destroyed: the plugin's thread may still hand over an event while the process exits.
ExecutorState& Exec() {
    // C++ initializes a local static once even when several threads arrive together, so the first
    // call may come from any thread.
    static auto* s = new ExecutorState;
    return *s;
}
}  // namespace

// Call from the main thread; repeated calls do nothing while the component lives. The object is
// kept across scene loads so that queued events still find something to pump them.
void QevEventExecutor::InitializeIfNeeded() {
    if (Exists()) return;
    auto* object = engine::GameObject::Create(ExecutorName);
    engine::Object::DontDestroyOnLoad(object);
    Exec().instance = object->AddComponent<QevEventExecutor>();
}

bool QevEventExecutor::Exists() {
    return Exec().instance.Get() != nullptr;
}

// Empty actions are dropped. No executor has to exist yet: the action waits in the queue until
// Pump runs.
void QevEventExecutor::ExecuteOnMainThread(std::function<void()> action) {
    if (!action) return;
    Enqueue(std::move(action));
}

void QevEventExecutor::Enqueue(std::function<void()> action) {
    auto& s = Exec();
    std::lock_guard lock(s.lock);
    s.eventQueue.push_back(std::move(action));
    // Cleared after the push and under the same lock, so Pump cannot mark the queue empty between
    // the two steps and leave the action stranded.
    s.isQueueEmpty = false;
}

void QevEventExecutor::Pump() {
    auto& s = Exec();
    // An action added just after this check is not lost; it waits for the next Pump.
    if (s.isQueueEmpty.load()) return;
    std::vector<std::function<void()>> run;
    {
        std::lock_guard lock(s.lock);
        // The batch is taken out so that the actions run without the lock. An action may then
        // enqueue another one, which would deadlock on this non-recursive mutex if it were still
        // held; the new one runs on the next Pump.
        run.swap(s.eventQueue);
        s.isQueueEmpty = true;
    }
    for (auto& action : run) {
        if (!action) continue;
        // Guards each action separately, so a failure does not discard the rest of the batch,
        // which has already left the queue.
        try {
            action();
        } catch (const std::exception& e) {
            engine::Log::Error(
                fmt::format("[{}] Exception during event execution: {}", ExecutorName, e.what()));
        } catch (...) {
            engine::Log::Error(fmt::format("[{}] Exception during event execution: unknown", ExecutorName));
        }
    }
}

// Counts waiting actions only; a batch that Pump has taken out is no longer included.
size_t QevEventExecutor::QueuedCount() {
    auto& s = Exec();
    std::lock_guard lock(s.lock);
    return s.eventQueue.size();
}

void QevEventExecutor::OnDisable() {
    // Only the registered component clears the handle, so disabling a stray second one leaves the
    // active executor in place.
    if (Exec().instance.Get() == this) Exec().instance = {};
}

// Waiting actions are discarded without being run. The handle is forgotten but the game object is
// not destroyed here, and the handle is main-thread state, so call this from the main thread.
void QevEventExecutor::Reset() {
    auto& s = Exec();
    {
        std::lock_guard lock(s.lock);
        s.eventQueue.clear();
        s.isQueueEmpty = true;
    }
    s.instance = {};
}

}  // namespace tidewind::qev
