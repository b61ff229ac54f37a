#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/datetime/date_time_offset.h"
#include "platform/sdk/publisher_sdk.h"

namespace tidewind::qev {

using SignalMap = nlohmann::ordered_json;

struct QevSignalsConstants {
    static constexpr const char* Interstitial = "fs";
    static constexpr const char* Rewarded = "rv";
    static constexpr int SESSION_CAPACITY = 20;
    static constexpr int MILLIS_PER_SECOND = 1000;
};

// The clock the signals read; tests fix it.
struct QevSignalsClock {
    static std::function<engine::DateTimeOffset()> Now;
};

// One advertisement shown or loaded.
struct QevAdData {
    std::string Id, Placement, AdNetwork;
    std::optional<double> Cpm;
    std::string CreativeId, ReviewCreativeId;
    bool IsShown = false;
    std::optional<bool> IsClicked;
    std::optional<int> Duration;
    std::optional<bool> IsSkipped;
    std::string Date;

    // Merges a newer record of the same advertisement into this one.
    void Update(const QevAdData* newer);
    SignalMap ToSignal() const;
};
struct QevAdsAmount {
    double FsAmount = 0, RvAmount = 0;
};
struct QevAdsClick {
    bool IsRvClicked = false, IsFsClicked = false;
};
struct QevAdsCount {
    int FsCount = 0, RvCount = 0;
};
struct QevAdsIndex {
    int FsIndex = 1, RvIndex = 1;
};
struct QevImpressionIds {
    std::string FsId, RvId, CurrentAdId;
};
struct QevPerfMetrics {
    int BadFrames = 0, TerribleFrames = 0;
};
struct QevAttributionData {
    std::string Network, Campaign, CostType;
    std::optional<double> CostAmount;
    std::string CostCurrency;
};

// Stores and loads the ad records in the preference store. Never throws; writes go to the main
// thread (at once when called there), reads are made there.
struct QevSignalsHelper {
    static constexpr const char* FirstSessionsKey = "first_ad_sessions_key";
    static constexpr const char* PrevSessionKey = "prev_ad_session_key";
    static constexpr const char* TotalRevenueKey = "total_ads_revenue_key";
    static constexpr const char* FsClickCountKey = "fs_click_count_key";
    static constexpr const char* RvClickCountKey = "rv_click_count_key";
    static constexpr const char* SessionStartDateKey = "session_start_date_key";
    static constexpr const char* AttributionDataKey = "attribution_data_key";

    // At most SESSION_CAPACITY records: a longer stored list keeps its first ones.
    static std::vector<QevAdData> GetAdsSession(const std::string& key);
    static std::vector<SignalMap> GetAdsSessionAsDictionary(const std::string& key);
    static QevAdsAmount GetAdsRevenue(const std::string& key);
    static int GetAdsCount(const std::string& key);
    static void SaveAdsSession(const std::string& key, const std::vector<QevAdData>& list);
    static void SaveAdsRevenue(const std::string& key, const QevAdsAmount& amount);
    static void SaveAdsCount(const std::string& key, int count);
    static std::vector<SignalMap> ToDictionaryList(const std::vector<QevAdData>& records);
    static std::vector<SignalMap> GetUserPurchases();
    static QevAttributionData GetAttributionData();
    static void SaveAttributionData(const QevAttributionData& data);
    // The previous run's start text; the key then holds this run's.
    static std::string GetAndUpdateSessionDate(const std::string& sessionStartDate);
};

// The advertisement side of the signals. One lock guards all of its state: SDK events reach it
// from the main thread and, for impressions, from the plugin's thread.
class QevAdsSignalsCollector {
public:
    using Info = platform::SdkEventArgs;
    QevAdsSignalsCollector();

    void UpdateLoadRequestInfo(const std::string& placement, const Info* info);
    void UpdateAdLoadedInfo(const std::string& placement, const Info* info);
    void UpdateAdShownInfo(const std::string& placement, const Info* info);
    void UpdateAdClickInfo(const std::string& placement, const Info* info);
    void UpdateAdReviewInfo(const std::string& placement, const Info* info);
    void UpdateAdImpressionInfo(const Info* info);
    void UpdateAdCloseInfo(const std::string& placement, const Info* info);
    void UpdateUserPurchaseInfo();

    // Snapshots.
    std::vector<SignalMap> FirstSessionsAds() const;
    std::vector<SignalMap> ActiveSessionAds() const;
    std::vector<SignalMap> PreviousSessionAds() const;
    std::vector<SignalMap> UserPurchases() const;
    int InterstitialCountSinceInstall() const;
    int RewardedVideoCountSinceInstall() const;
    int InterstitialClickCountSinceInstall() const;
    int RewardedVideoClickCountSinceInstall() const;
    int IsPremiumUser() const;
    int HaSkippedRv() const;
    SignalMap AdsClick() const;
    SignalMap AdsSessionRevenue() const;
    SignalMap AdsRevenueSinceInstall() const;
    int LoadRequestCount() const;
    QevAdsIndex AdLoadedIndex() const;
    QevImpressionIds AdImpressionIds() const;

private:
    void AddToActiveQueue(const QevAdData& record);    // under the lock
    void AddToFirstSessions(const QevAdData& record);  // under the lock

    mutable std::mutex _syncRoot;
    int _loadRequestCount = 0;
    QevAdsIndex _adLoadedIndex;
    QevImpressionIds _adImpressionIds;
    std::vector<QevAdData> _firstSessionAdsList;
    std::deque<QevAdData> _activeSessionAdsQueue;
    std::vector<SignalMap> _prevSessionAdsList;
    std::string _fsReviewCreativeId, _rvReviewCreativeId;
    bool _isPremiumUser = false;
    std::vector<SignalMap> _userPurchase;
    bool _isRvSkipped = false;
    QevAdsClick _adClick;
    QevAdsCount _adClickCount;
    QevAdsAmount _sessionRevenue, _totalRevenue, _lastCpm;
    // A close adds only the revenue of an impression it has not added yet.
    bool _fsFreshImpression = false, _rvFreshImpression = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The app side of the signals; one lock over its counters.
class QevAppSignalsCollector {
public:
    QevAppSignalsCollector();
    void OnGameFinished(bool status, long long durationMs);
    void OnPerformanceMetrics(int badFrames, int terribleFrames);
    void OnAttributionChanged(const platform::SdkEventArgs& args);
    // Keys 1 to 19 of the signals.
    void AppendTo(SignalMap& signals);

private:
    mutable std::mutex _mutex;
    engine::DateTimeOffset _startTime;
    QevPerfMetrics _perfMetrics;
    QevAttributionData _attributionData;
    std::string FirstAppLaunchDate, SessionStartDate, PreviousSessionStartDate;
    int AppOpenCountSinceInstall = 0;
    int _initialGameCount = 0;
    std::string EngineVersion, PrVersion, OanUserId;
    std::optional<std::string> AppStoreId;
    int PlayTime = 0;
    int GameWonCount = 0;
    std::string _attributionUserId;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

class QevSignalsCollector {
public:
    ~QevSignalsCollector();
    // Once: a later call with the same consent only sends again; one that withdraws it stops
    // observing and sends the consent-less object; one that grants it starts observing.
    void Initialize(bool consent, bool isCcpaApplicable);
    void SendSignals();
    std::string LastCollectedSignals() const;
    SignalMap BuildSignals();
    QevAdsSignalsCollector* Ads() { return _adsSignalsCollector.get(); }

private:
    void StartObserving();
    void StopObserving();

    std::mutex _sendSerial;         // one build-and-send at a time
    mutable std::mutex _sendMutex;  // guards the fields below
    bool _isInitialized = false;
    bool _canCollectSignals = false;
    std::shared_ptr<QevAppSignalsCollector> _appSignalsCollector;
    std::shared_ptr<QevAdsSignalsCollector> _adsSignalsCollector;
    std::vector<int> _subscriptions;
    std::string _lastCollectedSignals;
};

class QevPublisherSignals {
public:
    static QevPublisherSignals& Instance();
    static void Initialize(bool consent, bool isCcpaApplicable);
    // Null before the signals exist.
    static std::optional<std::string> GetLastCollectedSignals();
    static void Reset();
    std::unique_ptr<QevSignalsCollector> signalsCollector = std::make_unique<QevSignalsCollector>();
};

// This engine's version text, as the signals report it.
constexpr const char* EngineVersionText = "tidewind-engine 1.0.0";

}  // namespace tidewind::qev
