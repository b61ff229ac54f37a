#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tidewind::platform {

// What the publisher's SDK reports when it has finished initialising.
struct SdkInitResult {
    bool AdsConsentGranted = true;
    bool AnalyticsConsentGranted = true;
    bool IsEmbargoCountry = false;
    bool IsAnalyticsEnforcementEnabled = false;
    std::string CountryCode = "FR";
};

// The SDK's analytics events that its subscribers may observe, in the order of its hub.
enum class SdkEvent : int {
    InterstitialLoadRequest,
    InterstitialLoaded,
    InterstitialShown,
    InterstitialClicked,
    InterstitialDismissed,
    InterstitialAdReview,
    RewardedLoadRequest,
    RewardedLoaded,
    RewardedShown,
    RewardedClicked,
    RewardedClosed,
    RewardedAdReview,
    GameFinished,
    ImpressionTracked,
    PerformanceMetrics,
    AttributionChanged,
};
constexpr int SdkEventCount = 16;

// One payload for every hub event; each event fills the fields it is about.
struct SdkEventArgs {
    // advertisement events
    std::string ImpressionId;
    std::string NetworkName;
    std::string CreativeId;
    std::string ReviewCreativeId;
    double InterstitialCpm = 0;
    double RewardedCpm = 0;
    long long DurationMs = 0;
    std::optional<bool> Rewarded;  // closes only
    // impression tracked
    std::optional<double> Revenue;
    std::string AdUnitFormat;  // "Interstitial", "RewardedVideo", "Banner"
    // game finished
    bool Status = false;
    long long GameDurationMs = 0;
    // performance metrics
    int BadFrames = 0;
    int TerribleFrames = 0;
    // attribution changed
    std::string Network, Campaign, CostType, CostCurrency;
    std::optional<double> CostAmount;
};

struct SdkAttribution {
    std::string UserId, Network, Campaign, CostType, CostCurrency;
    std::optional<double> CostAmount;
};

struct SdkSession {
    std::string Id;
    int Length = 0;  // seconds
    int Count = 0;
};

struct SdkPurchasedProduct {
    std::string Id;
    std::string Type;  // Consumable, NonConsumable, Subscription, Unknown
    std::string LocalizedPrice;
    std::string IsoCurrencyCode;
    bool HasPriceInfo = true;
};

// Persisted facts of the SDK's analytics.
struct SdkStorage {
    std::string FirstLaunchDate;  // round-trip text, empty when unknown
    int AppLaunchCount = 0;
    int GameCount = 0;
    int InterstitialShowCount = 0;
    int RewardedShowCount = 0;
};

// Where the SDK's advertisements come from once an ad network is attached.
class IMediatedAdNetwork {
public:
    virtual ~IMediatedAdNetwork() = default;
    virtual void Load(bool rewarded) = 0;
    virtual void Show(bool rewarded) = 0;
    // Blocks until the network has delivered what it was asked for, at most `timeoutMs`.
    virtual void WaitIdle(int timeoutMs) = 0;
};

// A network's report about an ad it was asked to load or show.
struct NetworkAdInfo {
    std::string Id;
    std::string NetworkName;
    std::string CreativeId;
    double Revenue = 0;
};

// The publisher's SDK as it behaves on this machine: it initialises one frame after Initialize,
// serves remote-configuration items and cohorts read from a local file, records every analytics
// event (in memory and as JSON lines), plays advertisements with a chosen outcome, delay and
// callback thread (or through an attached ad network), and keeps the player's premium status and
// purchased products. Everything but `ExecuteOnMainThread`, the hub's raise and subscribe and the
// show counters is main-thread only.
class PublisherSdk {
public:
    using RemoteItems = std::vector<std::pair<std::string, std::string>>;
    using InitFinished = std::function<void(const SdkInitResult&)>;
    using EventHandler = std::function<void(const SdkEventArgs&)>;
    using Watched = std::function<void(bool)>;
    using Json = nlohmann::ordered_json;

    enum class CallbackThread { Main, Background };
    struct AdSettings {
        bool RewardedWatched = true;
        bool InterstitialWatched = true;
        bool InterstitialReady = true;
        float DelaySeconds = 1.0f;  // unscaled game time an ad plays
        CallbackThread Thread = CallbackThread::Main;
        double Revenue = 0.012;
    };
    struct TrackedEvent {
        std::string Name;
        Json Params;
    };

    static PublisherSdk& Instance();

    // --- remote configuration ---
    // The file is refused above this size; items past this count are dropped (one line each).
    static constexpr size_t kMaxRemoteFileBytes = 16u << 20;
    static constexpr size_t kMaxRemoteItems = 1024;
    // Reads {"items": {name: value, ...}, "cohorts": [..], "debuggerAuthorization": bool}. A string
    // value is the item's text as it stands; any other value is its compact JSON. A missing,
    // broken, too large or too deeply nested file logs one line and leaves no items.
    bool LoadRemoteConfigFile(const std::string& path);
    void SetRemoteItems(RemoteItems items) { _items = std::move(items); }
    void SetCohortNames(std::vector<std::string> names) { _cohorts = std::move(names); }
    void SetDebuggerAuthorization(bool value) { _debuggerAuthorization = value; }
    const RemoteItems& GetItemsJson() const { return _items; }
    const std::string* FindItem(const std::string& name) const;
    const std::vector<std::string>& GetPlayerCohortNames() const { return _cohorts; }
    bool GetDebuggerAuthorization() const { return _debuggerAuthorization; }

    // --- initialisation ---
    // The finished event fires on the next frame; a later subscriber hears it at once.
    void Initialize();
    bool IsInitialized() const { return _initialized; }
    int SubscribeOnInitFinishedEvent(InitFinished handler);
    void UnsubscribeOnInitFinishedEvent(int id);
    SdkInitResult& InitResult() { return _initResult; }
    // Never finish initialising; for the start-up time-out.
    void SetStalled(bool stalled) { _stalled = stalled; }

    // --- analytics ---
    // Recorded in memory and appended to the analytics file.
    void Track(const std::string& name, Json params = Json::object());
    const std::vector<TrackedEvent>& Tracked() const { return _tracked; }
    // Hub events; safe from any thread. Handlers run on the raising thread.
    int Subscribe(SdkEvent event, EventHandler handler);
    void Unsubscribe(int id);
    void Raise(SdkEvent event, const SdkEventArgs& args);
    SdkAttribution GetAttributionData() const;
    void SetAttributionData(SdkAttribution data);

    // --- storage, session, user ---
    SdkStorage Storage() const;
    void CountGamePlayed();
    SdkSession& Session() { return _session; }
    std::string GetUserId();

    // --- main-thread executor ---
    // On the main thread the action runs at once; elsewhere it runs in the main thread's next update.
    void ExecuteOnMainThread(std::function<void()> action);
    bool IsMainThread() const { return std::this_thread::get_id() == _mainThread; }
    void PumpMainThread();

    // --- advertisements ---
    AdSettings& Ads() { return _ads; }
    void ShowRewardedVideo(const std::string& placement, Watched watched);
    void ShowInterstitial(const std::string& placement, bool ignoreConditions, Watched watched);
    bool InterstitialCanBeShown() const;
    bool IsShowing() const { return _showing; }
    void OnRewardedVideoButtonShown(const std::string& placement);
    void SetAdsEnabled(bool enabled) { _adsEnabled = enabled; }
    bool AdsEnabled() const { return _adsEnabled; }
    // The ad network behind the ads (none: the SDK plays them itself), and its reports, on the
    // main thread.
    void AttachAdNetwork(IMediatedAdNetwork* network) { _network = network; }
    void OnNetworkAdLoaded(bool rewarded, const NetworkAdInfo& info);
    void OnNetworkAdLoadFailed(bool rewarded, int code, const std::string& message);
    void OnNetworkAdDisplayed(bool rewarded, const NetworkAdInfo& info);
    void OnNetworkAdClicked(bool rewarded, const NetworkAdInfo& info);
    // Any thread: the impression is tracked on the thread that reports it.
    void OnNetworkAdImpression(bool rewarded, const NetworkAdInfo& info);
    void OnNetworkAdHidden(bool rewarded, bool rewardUser, const NetworkAdInfo& info);
    // What draws a rewarded video while it plays, for there is no ad network here to draw one:
    // shown once the video is displayed, with its play time, it answers once (true: played to its
    // end, false: the player closed it), and the video ends with that answer. False when it cannot
    // show; the video then plays unseen for its time.
    using RewardedScreen = std::function<bool(float seconds, Watched ended)>;
    void SetRewardedScreen(RewardedScreen screen) { _rewardedScreen = std::move(screen); }
    // The ad start-up hook: the ad network is started with the consent when the SDK initialises.
    using AdStartup = std::function<void(bool hasUserConsent, bool isCcpaApplicable)>;
    void SetAdStartup(AdStartup startup) { _adStartup = std::move(startup); }
    // Whether the player falls under CCPA when the ad network starts (off on this machine unless
    // a run asks for it).
    void SetCcpaApplicable(bool applicable) { _ccpaApplicable = applicable; }

    // --- premium and purchases ---
    bool IsPremium() const { return _premium; }
    void SetPremium(bool premium) { _premium = premium; }
    const std::vector<SdkPurchasedProduct>& PurchasedProducts() const { return _purchases; }
    void SetPurchasedProducts(std::vector<SdkPurchasedProduct> products) { _purchases = std::move(products); }

    // --- misc ---
    void CopyToClipboard(const std::string& text) { _clipboard = text; }
    const std::string& Clipboard() const { return _clipboard; }

    // Back to a fresh process; for tests.
    void Reset();
    ~PublisherSdk();

private:
    PublisherSdk();
    struct Show;
    void FinishInit();
    void EnsurePump();
    void Play(std::shared_ptr<Show> show);
    void Complete(std::shared_ptr<Show> show, bool watched);
    void CountShow(bool rewarded);
    void TrackNetworkEvent(const char* event, bool rewarded, const std::string& id);
    void JoinCallbackThreads();

    RemoteItems _items;
    std::vector<std::string> _cohorts;
    bool _debuggerAuthorization = false;

    std::vector<std::pair<int, InitFinished>> _initHandlers;
    int _nextId = 1;
    bool _initialized = false;
    bool _initializing = false;
    bool _stalled = false;
    bool _ccpaApplicable = false;
    SdkInitResult _initResult;

    std::vector<TrackedEvent> _tracked;

    // Copy-on-write: raising from the plugin's thread reads a snapshot.
    struct Subscriber {
        int id;
        SdkEvent event;
        EventHandler handler;
    };
    mutable std::mutex _hubMutex;
    std::shared_ptr<const std::vector<Subscriber>> _subscribers;
    std::atomic<int> _nextSubscriber{1};
    SdkAttribution _attribution;

    mutable std::mutex _storageMutex;
    SdkStorage _storage;
    bool _storageLoaded = false;
    void LoadStorage();
    SdkSession _session;
    std::string _userId;

    std::thread::id _mainThread;
    std::mutex _mainQueueMutex;
    std::vector<std::function<void()>> _mainQueue;
    std::atomic<bool> _mainQueueEmpty{true};
    bool _pumping = false;

    AdSettings _ads;
    bool _showing = false;
    bool _adsEnabled = true;
    std::shared_ptr<Show> _current;
    int _generation = 0;  // a Reset orphans the shows in flight
    int _impressionCounter = 0;
    IMediatedAdNetwork* _network = nullptr;
    AdStartup _adStartup;
    RewardedScreen _rewardedScreen;
    std::mutex _callbackMutex;
    std::vector<std::thread> _callbackThreads;

    bool _premium = false;
    std::vector<SdkPurchasedProduct> _purchases;
    std::string _clipboard;
};

}  // namespace tidewind::platform
