/*
 * Answers ad calls with JSON events and hands them, one at a time, to a callback on a worker
 * thread. The bridge calls note themselves through Record, then take the mutex, change the state
 * and queue their events with Push, which starts the thread when none is running. LoadAd makes an
 * ad ready and ShowAd uses it up, so a show needs a successful load of the same kind before it.
 * One mutex guards the shared fields, and Run lets go of it during the callback.
 */
#include "platform/adnetwork/ad_network_plugin.h"

#include <fmt/format.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "engine/log/log.h"

namespace tidewind::platform {

AdNetworkPlugin& AdNetworkPlugin::Instance() {
    static AdNetworkPlugin plugin;
    return plugin;
}

// A std::thread that is still joinable when destroyed ends the program, so it has to be joined
// first.
AdNetworkPlugin::~AdNetworkPlugin() {
    Reset();
}

void AdNetworkPlugin::SetEventCallback(EventCallback callback) {
    std::lock_guard lock(_mutex);
    _callback = std::move(callback);
}

// Takes the mutex itself, and std::mutex is not recursive: callers record first and lock
// afterwards, or they would block on themselves.
void AdNetworkPlugin::Record(std::string name, std::string args) {
    std::lock_guard lock(_mutex);
    _calls.push_back({std::move(name), std::move(args)});
}

void AdNetworkPlugin::EnsureThread() {
    if (_thread.joinable()) return;
    _stop = false;
    _thread = std::thread([this] { Run(); });
}

void AdNetworkPlugin::Push(std::string json) {
    EnsureThread();
    _queue.push_back(std::move(json));
    _wake.notify_one();
}

void AdNetworkPlugin::Run() {
    {
        std::lock_guard lock(_mutex);
        _nativeId = std::this_thread::get_id();
    }
    std::unique_lock lock(_mutex);
    for (;;) {
        // The condition is tested before sleeping, so a text queued before the thread got here is
        // not missed. A stop wins over texts still in the queue.
        _wake.wait(lock, [this] { return _stop || !_queue.empty(); });
        if (_stop) break;
        std::string json = std::move(_queue.front());
        _queue.pop_front();
        // The queue may now be empty while the callback still runs; this flag keeps WaitIdle from
        // returning too early.
        _delivering = true;
        // Copied under the lock and called without it, so the callback can call LoadAd or replace
        // itself without a deadlock. With no callback set, the text is taken off the queue and
        // dropped.
        EventCallback callback = _callback;
        lock.unlock();
        // The managed side must never throw back into the plugin; if it does, the plugin survives.
        if (callback) {
            try {
                callback(json);
            } catch (...) {
                engine::Log::Error("[AdNetworkPlugin] The event callback threw; event dropped");
            }
        }
        lock.lock();
        _delivering = false;
        if (_queue.empty()) _idle.notify_all();
    }
    _delivering = false;
    _idle.notify_all();
}

void AdNetworkPlugin::Deliver(std::string json) {
    std::lock_guard lock(_mutex);
    Push(std::move(json));
}

// True once the queue is empty and no callback runs, false on timeout. Called from the callback it
// can only time out, since _delivering stays set until that callback returns.
bool AdNetworkPlugin::WaitIdle(int timeoutMs) {
    std::unique_lock lock(_mutex);
    return _idle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [this] { return _queue.empty() && !_delivering; });
}

bool AdNetworkPlugin::IsNativeThread() const {
    std::lock_guard lock(_mutex);
    return std::this_thread::get_id() == _nativeId;
}

// Reads the settings and the counter without locking, so callers hold the mutex. Only LoadAd
// raises the counter, for both formats: after the third load the id is qev-3, and the texts of one
// show share it.
std::string AdNetworkPlugin::AdJson(const std::string& event, bool rewarded, bool withRevenue) const {
    nlohmann::ordered_json j = {{"name", event},
                                {"id", fmt::format("qev-{}", _adCounter)},
                                {"adFormat", rewarded ? "REWARDED" : "INTER"},
                                {"creativeId", _settings.CreativeId},
                                {"networkName", _settings.NetworkName}};
    if (withRevenue) j["revenue"] = _settings.Revenue;
    return j.dump();
}

// --- bridge calls ------------------------------------------------------------------------------

void AdNetworkPlugin::Initialize(int mode) {
    Record("Initialize", std::to_string(mode));
    std::lock_guard lock(_mutex);
    // Later calls are still recorded but raise no second event until Reset.
    if (_initialized) return;
    _initialized = true;
    engine::Log::Info("[AdNetworkPlugin] Native SDK starting on its own thread");
    Push(R"({"name":"OnSdkInitializedEvent","isSuccessfullyInitialized":true})");
}

bool AdNetworkPlugin::IsInitialized() {
    Record("IsInitialized");
    std::lock_guard lock(_mutex);
    return _initialized;
}

void AdNetworkPlugin::SetHasUserConsent(bool value) {
    Record("SetHasUserConsent", value ? "true" : "false");
    std::lock_guard lock(_mutex);
    _consent = value;
}

void AdNetworkPlugin::SetDoNotSell(bool value) {
    Record("SetDoNotSell", value ? "true" : "false");
    std::lock_guard lock(_mutex);
    _doNotSell = value;
}

void AdNetworkPlugin::SetDebugModeEnabled(bool value) {
    Record("SetDebugModeEnabled", value ? "true" : "false");
    std::lock_guard lock(_mutex);
    _debugMode = value;
}

void AdNetworkPlugin::SetSdkParameter(const std::string& key, const std::string& value) {
    Record("SetSdkParameter", key + "=" + value);
    std::lock_guard lock(_mutex);
    _parameters.emplace_back(key, value);
}

// Leaves a record only; SignalsReceived returns just the texts given to SetPublisherSignals.
void AdNetworkPlugin::SetPublisherSignal(const std::string& key, const std::string& value) {
    Record("SetPublisherSignal", key + "=" + value);
}

void AdNetworkPlugin::SetPublisherSignals(const std::string& json) {
    Record("SetPublisherSignals", json);
    std::lock_guard lock(_mutex);
    _signals.push_back(json);
}

void AdNetworkPlugin::SetTestAdsEnabled(bool value) {
    Record("SetTestAdsEnabled", value ? "true" : "false");
    std::lock_guard lock(_mutex);
    _testAds = value;
}

std::string AdNetworkPlugin::LogSdkDebugInfo() {
    Record("LogSdkDebugInfo");
    std::lock_guard lock(_mutex);
    return fmt::format(
        "QEV native 4.25.2.1; initialized={}; consent={}; doNotSell={}; testAds={}; debug={}; "
        "signals={}",
        _initialized, _consent, _doNotSell, _testAds, _debugMode, _signals.size());
}

void AdNetworkPlugin::LoadAd(bool rewarded) {
    Record(rewarded ? "LoadRewardedAd" : "LoadInterstitial");
    const char* kind = rewarded ? "RewardedAd" : "Interstitial";
    std::lock_guard lock(_mutex);
    ++_adCounter;
    // A failed load has raised the counter too, so a success right after a failed first load
    // carries qev-2. The ready flag is left alone: an ad loaded earlier can still be shown.
    if (_settings.FailLoads) {
        Push(fmt::format(R"({{"name":"On{}LoadFailedEvent","errorCode":204,"errorMessage":"No fill"}})",
                         kind));
        return;
    }
    (rewarded ? _rewardedReady : _interstitialReady) = true;
    Push(AdJson(fmt::format("On{}LoadedEvent", kind), rewarded, true));
}

bool AdNetworkPlugin::IsReady(bool rewarded) {
    Record(rewarded ? "IsRewardedAdReady" : "IsInterstitialReady");
    std::lock_guard lock(_mutex);
    return rewarded ? _rewardedReady : _interstitialReady;
}

void AdNetworkPlugin::ShowAd(bool rewarded) {
    Record(rewarded ? "ShowRewardedAd" : "ShowInterstitial");
    const char* kind = rewarded ? "RewardedAd" : "Interstitial";
    std::lock_guard lock(_mutex);
    bool& ready = rewarded ? _rewardedReady : _interstitialReady;
    // With no ad ready nothing is queued, not even a failure event.
    if (!ready) return;
    ready = false;
    Push(AdJson(fmt::format("On{}DisplayedEvent", kind), rewarded, false));
    Push(AdJson(fmt::format("On{}ImpressionEvent", kind), rewarded, true));
    // Parsed back so that rewardUser can be added as the last key; interstitials go without it.
    auto hidden =
        nlohmann::ordered_json::parse(AdJson(fmt::format("On{}HiddenEvent", kind), rewarded, false));
    if (rewarded) hidden["rewardUser"] = _settings.RewardUser;
    Push(hidden.dump());
}

void AdNetworkPlugin::LoadInterstitial() {
    LoadAd(false);
}
bool AdNetworkPlugin::IsInterstitialReady() {
    return IsReady(false);
}
void AdNetworkPlugin::ShowInterstitial() {
    ShowAd(false);
}
void AdNetworkPlugin::LoadRewardedAd() {
    LoadAd(true);
}
bool AdNetworkPlugin::IsRewardedAdReady() {
    return IsReady(true);
}
void AdNetworkPlugin::ShowRewardedAd() {
    ShowAd(true);
}

// --- reads -----------------------------------------------------------------------------------

std::vector<AdNetworkPlugin::Call> AdNetworkPlugin::Calls() const {
    std::lock_guard lock(_mutex);
    return _calls;
}

std::vector<std::string> AdNetworkPlugin::CallNames() const {
    std::lock_guard lock(_mutex);
    std::vector<std::string> names;
    for (auto& c : _calls) names.push_back(c.Name);
    return names;
}

std::vector<std::string> AdNetworkPlugin::SignalsReceived() const {
    std::lock_guard lock(_mutex);
    return _signals;
}

std::vector<std::pair<std::string, std::string>> AdNetworkPlugin::SdkParameters() const {
    std::lock_guard lock(_mutex);
    return _parameters;
}

bool AdNetworkPlugin::HasUserConsent() const {
    std::lock_guard lock(_mutex);
    return _consent;
}

bool AdNetworkPlugin::DoNotSell() const {
    std::lock_guard lock(_mutex);
    return _doNotSell;
}

// Texts already queued keep the old values, because they are built when they are pushed.
void AdNetworkPlugin::SetSettings(const Settings& settings) {
    std::lock_guard lock(_mutex);
    _settings = settings;
}

AdNetworkPlugin::Settings AdNetworkPlugin::GetSettings() const {
    std::lock_guard lock(_mutex);
    return _settings;
}

void AdNetworkPlugin::Reset() {
    std::thread thread;
    {
        std::lock_guard lock(_mutex);
        _stop = true;
        _wake.notify_all();
        // Moved out so that join can run without the lock, which Run needs to see the stop and
        // leave. Reset must not be called from the event callback, as the thread would then join
        // itself.
        thread = std::move(_thread);
    }
    if (thread.joinable()) thread.join();
    std::lock_guard lock(_mutex);
    // Cleared only after the join, when the old thread can no longer read these fields; texts not
    // yet delivered are lost.
    _queue.clear();
    _delivering = _stop = false;
    _nativeId = {};
    _callback = nullptr;
    _settings = {};
    _calls.clear();
    _signals.clear();
    _parameters.clear();
    _initialized = _consent = _doNotSell = _testAds = _debugMode = false;
    _interstitialReady = _rewardedReady = false;
    _adCounter = 0;
}

}  // namespace tidewind::platform
