#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tidewind::platform {

// The ad network's native plugin as it behaves on this machine: a native thread of its own on
// which every event is delivered as one JSON text, as the real plugin does. Loads and shows
// answer with the events a real ad would raise; tests may script any text. It records each of
// the bridge's calls and keeps the publisher signals it was handed. Every operation is safe from
// any thread.
class AdNetworkPlugin {
public:
    using EventCallback = std::function<void(const std::string& json)>;

    struct Settings {
        bool RewardUser = true;
        bool FailLoads = false;
        double Revenue = 0.015;
        std::string NetworkName = "qev";
        std::string CreativeId = "qev-creative-7";
    };
    struct Call {
        std::string Name;
        std::string Args;
    };

    static AdNetworkPlugin& Instance();

    // The managed side's background event callback; it runs on the native thread.
    void SetEventCallback(EventCallback callback);

    // --- the bridge's calls ---
    void Initialize(int mode);
    bool IsInitialized();
    void SetHasUserConsent(bool value);
    void SetDoNotSell(bool value);
    void SetDebugModeEnabled(bool value);
    void SetSdkParameter(const std::string& key, const std::string& value);
    void SetPublisherSignal(const std::string& key, const std::string& value);
    void SetPublisherSignals(const std::string& json);
    void SetTestAdsEnabled(bool value);
    std::string LogSdkDebugInfo();
    void LoadInterstitial();
    bool IsInterstitialReady();
    void ShowInterstitial();
    void LoadRewardedAd();
    bool IsRewardedAdReady();
    void ShowRewardedAd();

    // --- what it was told ---
    std::vector<Call> Calls() const;
    std::vector<std::string> CallNames() const;
    std::vector<std::string> SignalsReceived() const;
    std::vector<std::pair<std::string, std::string>> SdkParameters() const;
    bool HasUserConsent() const;
    bool DoNotSell() const;

    // --- driving it ---
    void SetSettings(const Settings& settings);
    Settings GetSettings() const;
    // Delivers the text on the native thread, in order after everything queued before it.
    void Deliver(std::string json);
    // Blocks until everything queued has been delivered, at most `timeoutMs`.
    bool WaitIdle(int timeoutMs = 2000);
    bool IsNativeThread() const;

    // Stops the native thread and forgets everything; for tests.
    void Reset();
    ~AdNetworkPlugin();

private:
    AdNetworkPlugin() = default;
    void Record(std::string name, std::string args = {});
    void EnsureThread();  // under the lock
    void Run();
    void Push(std::string json);  // under the lock
    std::string AdJson(const std::string& event, bool rewarded, bool withRevenue) const;
    void LoadAd(bool rewarded);
    bool IsReady(bool rewarded);
    void ShowAd(bool rewarded);

    mutable std::mutex _mutex;
    std::condition_variable _wake, _idle;
    std::deque<std::string> _queue;
    bool _delivering = false;
    bool _stop = false;
    std::thread _thread;
    std::thread::id _nativeId;
    EventCallback _callback;

    Settings _settings;
    std::vector<Call> _calls;
    std::vector<std::string> _signals;
    std::vector<std::pair<std::string, std::string>> _parameters;
    bool _initialized = false;
    bool _consent = false;
    bool _doNotSell = false;
    bool _testAds = false;
    bool _debugMode = false;
    bool _interstitialReady = false;
    bool _rewardedReady = false;
    int _adCounter = 0;
};

}  // namespace tidewind::platform
