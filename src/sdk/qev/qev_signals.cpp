/*
 * Collects facts about the app, its sessions and its ads, and sends them to the ad network as one
 * JSON text. With consent, QevSignalsCollector subscribes to analytics events, which update an app
 * collector and an ads collector, each behind its own mutex. Load requests and loaded ads also
 * trigger a send; other events only change state that the next send picks up. Ad lists, revenue,
 * click counts and attribution are kept in the preference store, read when a collector is built
 * and written back on the main thread. Without consent the handlers are removed and a minimal text
 * is sent.
 */
#include "sdk/qev/qev_signals.h"

#include <algorithm>
#include <cmath>

#include "engine/log/log.h"
#include "engine/prefs/player_prefs.h"
#include "sdk/facade/pivora.h"
#include "sdk/facade/sdk_extensions.h"
#include "sdk/qev/qev_logger.h"
#include "sdk/qev/qev_sdk.h"

namespace tidewind::qev {
using pivora::AnalyticsManager;
using pivora::MainThreadExecutor;
using Json = nlohmann::ordered_json;

// Record dates, the session start and total_time all read the time here, so replacing this
// function moves them together.
std::function<engine::DateTimeOffset()> QevSignalsClock::Now = [] {
    return engine::DateTimeOffset::UtcNow();
};

namespace {
// One limit for the stored ad lists, the active queue and the purchase list.
constexpr int Capacity = QevSignalsConstants::SESSION_CAPACITY;

std::string NowIso() {
    return pivora::DateTimeExtension::ToIsoFormat(QevSignalsClock::Now().ToUniversalTime());
}

// A missing value is written as an explicit null, which GetOptional reads back as missing, so
// "unknown" stays distinct from 0 or false across a save.
template <class T>
void PutOptional(Json& j, const char* key, const std::optional<T>& v) {
    j[key] = v ? Json(*v) : Json();
}
template <class T>
std::optional<T> GetOptional(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    // Throws when the stored type doesn't fit, such as text where a number belongs. GetText is
    // more lenient and turns a wrong type into empty text.
    return it->get<T>();
}
std::string GetText(const Json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Json ToJson(const QevAdData& d) {
    Json j;
    j["Id"] = d.Id;
    j["Placement"] = d.Placement;
    j["AdNetwork"] = d.AdNetwork;
    PutOptional(j, "Cpm", d.Cpm);
    j["CreativeId"] = d.CreativeId;
    j["ReviewCreativeId"] = d.ReviewCreativeId;
    j["IsShown"] = d.IsShown;
    PutOptional(j, "IsClicked", d.IsClicked);
    PutOptional(j, "Duration", d.Duration);
    PutOptional(j, "IsSkipped", d.IsSkipped);
    j["Date"] = d.Date;
    return j;
}

QevAdData FromJson(const Json& j) {
    QevAdData d;
    d.Id = GetText(j, "Id");
    d.Placement = GetText(j, "Placement");
    d.AdNetwork = GetText(j, "AdNetwork");
    d.Cpm = GetOptional<double>(j, "Cpm");
    d.CreativeId = GetText(j, "CreativeId");
    d.ReviewCreativeId = GetText(j, "ReviewCreativeId");
    // The default covers a missing key only; a value of another type throws and is handled in
    // GetAdsSession.
    d.IsShown = j.value("IsShown", false);
    d.IsClicked = GetOptional<bool>(j, "IsClicked");
    d.Duration = GetOptional<int>(j, "Duration");
    d.IsSkipped = GetOptional<bool>(j, "IsSkipped");
    d.Date = GetText(j, "Date");
    return d;
}

// Preference writes happen on the main thread only: from anywhere else they are carried there.
void OnMain(std::function<void()> write) {
    // The write may run after the caller has returned and released its lock, so callers capture
    // finished values by copy and no reference to a collector.
    MainThreadExecutor::Execute([write = std::move(write)] {
        try {
            write();
        } catch (...) {
            // a failed save is ignored: the values are rebuilt from the next change
        }
    });
}

// NaN, infinity and negative amounts become 0. One NaN added to a running total would make every
// later total NaN, and JSON would store it as null.
double Finite(double v) {
    return std::isfinite(v) && v >= 0 ? v : 0;
}

// The record an ad event makes, dated now.
QevAdData Record(const std::string& placement, const platform::SdkEventArgs& info, bool shown) {
    // Cpm, Duration and the click and skip flags stay unset here, so merging this record into an
    // older one keeps what the older one knew unless the caller fills them in.
    QevAdData d;
    d.Id = info.ImpressionId;
    d.Placement = placement;
    d.AdNetwork = info.NetworkName;
    d.CreativeId = info.CreativeId;
    d.IsShown = shown;
    d.Date = NowIso();
    return d;
}
}  // namespace

// --- records ---------------------------------------------------------------------------------

void QevAdData::Update(const QevAdData* newer) {
    // Merges a later event for the same ad; null changes nothing. For example, an ad loaded with
    // Cpm 2.5 and closed with no Cpm and Duration 12 ends with Cpm 2.5 and Duration 12. Id and
    // Placement are left alone, since the callers have already matched on Id.
    if (!newer) return;
    // Texts: an empty newer one keeps ours (the SDK's null).
    if (!newer->AdNetwork.empty()) AdNetwork = newer->AdNetwork;
    if (!newer->CreativeId.empty()) CreativeId = newer->CreativeId;
    if (!newer->ReviewCreativeId.empty()) ReviewCreativeId = newer->ReviewCreativeId;
    if (newer->Cpm) Cpm = newer->Cpm;
    if (newer->IsClicked) IsClicked = newer->IsClicked;
    if (newer->Duration) Duration = newer->Duration;
    if (newer->IsSkipped) IsSkipped = newer->IsSkipped;
    // These two have no "unknown" state, so the newer record's values are taken as they are.
    Date = newer->Date;
    IsShown = newer->IsShown;
}

// The placement and is_shown keys are in each record, the placement as null when empty. Other keys
// appear only when their value is known, so is_clicked 0 means "not clicked" while no key means
// "not known". Flags are sent as 0 or 1, and the record's Id is left out.
SignalMap QevAdData::ToSignal() const {
    SignalMap m;
    m["placement"] = Placement.empty() ? Json() : Json(Placement);
    if (!CreativeId.empty()) m["crea_id"] = CreativeId;
    if (!ReviewCreativeId.empty()) m["review_crea_id"] = ReviewCreativeId;
    if (!AdNetwork.empty()) m["ad_network"] = AdNetwork;
    if (Cpm) m["cpm"] = *Cpm;
    if (!Date.empty()) m["date"] = Date;
    if (Duration) m["duration"] = *Duration;
    m["is_shown"] = IsShown ? 1 : 0;
    if (IsClicked) m["is_clicked"] = *IsClicked ? 1 : 0;
    if (IsSkipped) m["is_skipped"] = *IsSkipped ? 1 : 0;
    return m;
}

// --- helper ----------------------------------------------------------------------------------

std::vector<QevAdData> QevSignalsHelper::GetAdsSession(const std::string& key) {
    std::vector<QevAdData> out;
    try {
        // With exceptions switched off, text that doesn't parse gives a discarded value, which is
        // not an array, so the result is an empty list.
        auto j = Json::parse(engine::PlayerPrefs::GetString(key), nullptr, false);
        if (!j.is_array()) return out;
        for (const auto& item : j) {
            // Items that are not objects are skipped without counting towards Capacity.
            if (!item.is_object()) continue;
            if (static_cast<int>(out.size()) >= Capacity) break;
            out.push_back(FromJson(item));
        }
    } catch (...) {
        // One record with a wrongly typed field empties the whole list, so callers get either all
        // readable records or none, not the part read before the failure.
        out.clear();
    }
    return out;
}

std::vector<SignalMap> QevSignalsHelper::GetAdsSessionAsDictionary(const std::string& key) {
    return ToDictionaryList(GetAdsSession(key));
}

QevAdsAmount QevSignalsHelper::GetAdsRevenue(const std::string& key) {
    QevAdsAmount amount;
    try {
        auto j = Json::parse(engine::PlayerPrefs::GetString(key), nullptr, false);
        if (j.is_object()) {
            // A missing amount reads as 0. An amount of the wrong type throws, and then both
            // amounts go back to their defaults.
            amount.FsAmount = Finite(j.value("FsAmount", 0.0));
            amount.RvAmount = Finite(j.value("RvAmount", 0.0));
        }
    } catch (...) {
        amount = {};
    }
    return amount;
}

int QevSignalsHelper::GetAdsCount(const std::string& key) {
    try {
        // A negative stored count is treated as 0, so later increments start from a sensible base.
        return std::max(0, engine::PlayerPrefs::GetInt(key, 0));
    } catch (...) {
        return 0;
    }
}

void QevSignalsHelper::SaveAdsSession(const std::string& key, const std::vector<QevAdData>& list) {
    Json j = Json::array();
    for (const auto& d : list) j.push_back(ToJson(d));
    // The text is built now, while the calling collector still holds its lock; only the finished
    // string travels to the main thread. dump throws on text that is not valid UTF-8, which the ad
    // update methods catch.
    OnMain([key, text = j.dump()] { engine::PlayerPrefs::SetString(key, text); });
}

void QevSignalsHelper::SaveAdsRevenue(const std::string& key, const QevAdsAmount& amount) {
    Json j = {{"FsAmount", amount.FsAmount}, {"RvAmount", amount.RvAmount}};
    OnMain([key, text = j.dump()] { engine::PlayerPrefs::SetString(key, text); });
}

void QevSignalsHelper::SaveAdsCount(const std::string& key, int count) {
    OnMain([key, count] { engine::PlayerPrefs::SetInt(key, count); });
}

std::vector<SignalMap> QevSignalsHelper::ToDictionaryList(const std::vector<QevAdData>& records) {
    std::vector<SignalMap> out;
    for (const auto& r : records) out.push_back(r.ToSignal());
    return out;
}

std::vector<SignalMap> QevSignalsHelper::GetUserPurchases() {
    std::vector<SignalMap> out;
    try {
        for (const auto& p : platform::PublisherSdk::Instance().PurchasedProducts()) {
            // Keeps the first Capacity products in the SDK's order and leaves out the rest.
            if (static_cast<int>(out.size()) >= Capacity) break;
            SignalMap m;
            if (!p.Id.empty()) m["id"] = p.Id;
            // The type key is present for each purchase, with "Unknown" standing in for an empty
            // type; the id, price and currency keys are left out when there is nothing to put in
            // them.
            m["type"] = p.Type.empty() ? std::string("Unknown") : p.Type;
            if (p.HasPriceInfo) {
                if (!p.LocalizedPrice.empty()) m["price"] = p.LocalizedPrice;
                if (!p.IsoCurrencyCode.empty()) m["currency"] = p.IsoCurrencyCode;
            }
            out.push_back(std::move(m));
        }
    } catch (...) {
        out.clear();
    }
    return out;
}

QevAttributionData QevSignalsHelper::GetAttributionData() {
    QevAttributionData data;
    try {
        auto j = Json::parse(engine::PlayerPrefs::GetString(AttributionDataKey), nullptr, false);
        if (!j.is_object()) return data;
        data.Network = GetText(j, "Network");
        data.Campaign = GetText(j, "Campaign");
        data.CostType = GetText(j, "CostType");
        // A cost that is not a finite number stays unset, so it is left out of the signals and not
        // sent as a cost of 0.
        if (auto it = j.find("CostAmount");
            it != j.end() && it->is_number() && std::isfinite(it->get<double>()))
            data.CostAmount = it->get<double>();
        data.CostCurrency = GetText(j, "CostCurrency");
    } catch (...) {
        data = {};
    }
    return data;
}

void QevSignalsHelper::SaveAttributionData(const QevAttributionData& d) {
    Json j = {{"Network", d.Network}, {"Campaign", d.Campaign}, {"CostType", d.CostType}};
    PutOptional(j, "CostAmount", d.CostAmount);
    j["CostCurrency"] = d.CostCurrency;
    OnMain([text = j.dump()] { engine::PlayerPrefs::SetString(AttributionDataKey, text); });
}

std::string QevSignalsHelper::GetAndUpdateSessionDate(const std::string& sessionStartDate) {
    std::string previous;
    try {
        // Read before the write below is handed over, or this session's own date could come back
        // as the previous one. If the read fails, the result is empty and the new date is still
        // saved.
        previous = engine::PlayerPrefs::GetString(SessionStartDateKey);
    } catch (...) {
    }
    OnMain([sessionStartDate] { engine::PlayerPrefs::SetString(SessionStartDateKey, sessionStartDate); });
    return previous;
}

// --- ads collector ---------------------------------------------------------------------------

QevAdsSignalsCollector::QevAdsSignalsCollector() {
    {
        // The previous session's list must be read here, before the first ad event:
        // AddToActiveQueue saves the current session under the same PrevSessionKey and overwrites
        // it. The first-sessions list, by contrast, carries on from the stored one.
        std::lock_guard lock(_syncRoot);
        _firstSessionAdsList = QevSignalsHelper::GetAdsSession(QevSignalsHelper::FirstSessionsKey);
        _prevSessionAdsList = QevSignalsHelper::GetAdsSessionAsDictionary(QevSignalsHelper::PrevSessionKey);
        _totalRevenue = QevSignalsHelper::GetAdsRevenue(QevSignalsHelper::TotalRevenueKey);
        _adClickCount.FsCount = QevSignalsHelper::GetAdsCount(QevSignalsHelper::FsClickCountKey);
        _adClickCount.RvCount = QevSignalsHelper::GetAdsCount(QevSignalsHelper::RvClickCountKey);
    }
    // Called with the lock released, because its job takes _syncRoot itself.
    UpdateUserPurchaseInfo();
}

void QevAdsSignalsCollector::UpdateLoadRequestInfo(const std::string& placement, const Info* info) {
    std::lock_guard lock(_syncRoot);
    // Counts the request even when there is no info to go with it. CurrentAdId then follows the
    // latest request of either format, while FsId and RvId follow their own format.
    ++_loadRequestCount;
    if (!info) return;
    _adImpressionIds.CurrentAdId = info->ImpressionId;
    if (placement == QevSignalsConstants::Interstitial) _adImpressionIds.FsId = info->ImpressionId;
    if (placement == QevSignalsConstants::Rewarded) _adImpressionIds.RvId = info->ImpressionId;
}

void QevAdsSignalsCollector::UpdateAdLoadedInfo(const std::string& placement, const Info* info) {
    if (!info) return;
    try {
        // A load makes a record with IsShown false. The close event later finds it by Id in both
        // lists and completes it, so one ad fills one entry.
        QevAdData d = Record(placement, *info, false);
        std::lock_guard lock(_syncRoot);
        if (placement == QevSignalsConstants::Interstitial) {
            d.Cpm = Finite(info->InterstitialCpm);
            ++_adLoadedIndex.FsIndex;
        } else if (placement == QevSignalsConstants::Rewarded) {
            d.Cpm = Finite(info->RewardedCpm);
            ++_adLoadedIndex.RvIndex;
        }
        // Any other placement is still recorded, just without a Cpm or a load index.
        AddToActiveQueue(d);
        AddToFirstSessions(d);
    } catch (...) {
    }
}

void QevAdsSignalsCollector::UpdateAdShownInfo(const std::string& placement, const Info* info) {
    if (!info) return;
    std::lock_guard lock(_syncRoot);
    // Clears what the last ad of this format left behind; otherwise its click or review id would
    // be copied into this ad's close record.
    if (placement == QevSignalsConstants::Interstitial) {
        _adClick.IsFsClicked = false;
        _fsReviewCreativeId.clear();
    } else if (placement == QevSignalsConstants::Rewarded) {
        _adClick.IsRvClicked = false;
        _rvReviewCreativeId.clear();
        _isRvSkipped = false;
    }
}

void QevAdsSignalsCollector::UpdateAdClickInfo(const std::string& placement, const Info* info) {
    if (!info) return;
    std::lock_guard lock(_syncRoot);
    // The flag belongs to the ad on screen and is copied into its record on close. The counter
    // runs since install and is written to the store only by UpdateAdCloseInfo.
    if (placement == QevSignalsConstants::Interstitial) {
        _adClick.IsFsClicked = true;
        ++_adClickCount.FsCount;
    } else if (placement == QevSignalsConstants::Rewarded) {
        _adClick.IsRvClicked = true;
        ++_adClickCount.RvCount;
    }
}

void QevAdsSignalsCollector::UpdateAdReviewInfo(const std::string& placement, const Info* info) {
    if (!info) return;
    std::lock_guard lock(_syncRoot);
    // Held until the close event copies it into the record. UpdateAdShownInfo clears it, so a
    // review that arrives before the shown event is lost to that ad.
    if (placement == QevSignalsConstants::Interstitial) _fsReviewCreativeId = info->ReviewCreativeId;
    if (placement == QevSignalsConstants::Rewarded) _rvReviewCreativeId = info->ReviewCreativeId;
}

void QevAdsSignalsCollector::UpdateAdImpressionInfo(const Info* info) {
    // An impression without revenue or format is ignored, and so is a format other than the two
    // texts below.
    if (!info || !info->Revenue || info->AdUnitFormat.empty()) return;
    double revenue = Finite(*info->Revenue);
    std::lock_guard lock(_syncRoot);
    if (info->AdUnitFormat == "Interstitial") {
        // Only remembers the amount and marks it fresh. The totals change when the ad closes, so
        // an impression has to arrive before the close to count with that ad.
        _lastCpm.FsAmount = revenue;
        _fsFreshImpression = true;
    } else if (info->AdUnitFormat == "RewardedVideo") {
        _lastCpm.RvAmount = revenue;
        _rvFreshImpression = true;
    }
}

void QevAdsSignalsCollector::UpdateAdCloseInfo(const std::string& placement, const Info* info) {
    if (!info) return;
    try {
        QevAdData d = Record(placement, *info, true);
        // Clamped before the cast, so a negative duration becomes 0 and a huge one still fits an
        // int. The division drops any remainder.
        d.Duration = static_cast<int>(std::clamp<long long>(info->DurationMs, 0, 2'000'000'000LL) /
                                      QevSignalsConstants::MILLIS_PER_SECOND);
        std::lock_guard lock(_syncRoot);
        _isRvSkipped = !info->Rewarded.value_or(false);
        bool fs = placement == QevSignalsConstants::Interstitial;
        if (fs || placement == QevSignalsConstants::Rewarded) {
            // A pointer to member picks the interstitial or rewarded amount once, so the same
            // lines below serve the record, the total and the session for either format.
            auto amount = fs ? &QevAdsAmount::FsAmount : &QevAdsAmount::RvAmount;
            bool& fresh = fs ? _fsFreshImpression : _rvFreshImpression;
            d.IsSkipped = fs ? false : _isRvSkipped;
            d.IsClicked = fs ? _adClick.IsFsClicked : _adClick.IsRvClicked;
            d.ReviewCreativeId = fs ? _fsReviewCreativeId : _rvReviewCreativeId;
            // Each impression is added once. With a remembered 0.02, the first close adds 0.02 to
            // both the total and the session revenue and lowers the flag; another close with no
            // new impression adds nothing and leaves Cpm unset, so the merge keeps the earlier
            // value.
            if (fresh) {
                d.Cpm = _lastCpm.*amount;
                _totalRevenue.*amount += _lastCpm.*amount;
                _sessionRevenue.*amount += _lastCpm.*amount;
                fresh = false;
            }
            QevSignalsHelper::SaveAdsCount(
                fs ? QevSignalsHelper::FsClickCountKey : QevSignalsHelper::RvClickCountKey,
                fs ? _adClickCount.FsCount : _adClickCount.RvCount);
        }
        AddToActiveQueue(d);
        AddToFirstSessions(d);
        QevSignalsHelper::SaveAdsRevenue(QevSignalsHelper::TotalRevenueKey, _totalRevenue);
    } catch (...) {
    }
    // Placed after the try block, so purchases and premium state are refreshed on each close even
    // if recording the ad failed, and with _syncRoot free for the job.
    UpdateUserPurchaseInfo();
}

void QevAdsSignalsCollector::UpdateUserPurchaseInfo() {
    // The job captures this but may run after the collector is gone. The weak pointer expires with
    // the collector, and the job then returns before touching a member.
    std::weak_ptr<bool> alive = _alive;
    MainThreadExecutor::Execute([this, alive] {
        if (alive.expired()) return;
        bool premium = false;
        std::vector<SignalMap> purchases;
        try {
            // The SDK is queried before _syncRoot is taken, so ad events on other threads don't
            // wait for it. If the query throws, the purchases are stored as empty.
            premium = platform::PublisherSdk::Instance().IsPremium();
            purchases = QevSignalsHelper::GetUserPurchases();
        } catch (...) {
            purchases.clear();
        }
        std::lock_guard lock(_syncRoot);
        _isPremiumUser = premium;
        _userPurchase = std::move(purchases);
    });
}

void QevAdsSignalsCollector::AddToActiveQueue(const QevAdData& record) {
    // The caller must hold _syncRoot, here and in AddToFirstSessions. Records are matched by Id,
    // so those with an empty Id share one entry.
    auto it = std::find_if(_activeSessionAdsQueue.begin(), _activeSessionAdsQueue.end(),
                           [&](const QevAdData& d) { return d.Id == record.Id; });
    if (it != _activeSessionAdsQueue.end()) {
        it->Update(&record);
    } else {
        // When full, the oldest ad makes room, so the queue holds the latest ones of this session.
        if (static_cast<int>(_activeSessionAdsQueue.size()) >= Capacity) _activeSessionAdsQueue.pop_front();
        _activeSessionAdsQueue.push_back(record);
    }
    // Saved after each change under the previous-session key, so the next run finds this session's
    // ads there however this one ends.
    QevSignalsHelper::SaveAdsSession(QevSignalsHelper::PrevSessionKey,
                                     {_activeSessionAdsQueue.begin(), _activeSessionAdsQueue.end()});
}

void QevAdsSignalsCollector::AddToFirstSessions(const QevAdData& record) {
    auto it = std::find_if(_firstSessionAdsList.begin(), _firstSessionAdsList.end(),
                           [&](const QevAdData& d) { return d.Id == record.Id; });
    if (it != _firstSessionAdsList.end()) {
        it->Update(&record);
    } else {
        // The opposite of the active queue: once full, new ads are refused and the earliest ones
        // since install stay. Ads already listed are still updated and saved.
        if (static_cast<int>(_firstSessionAdsList.size()) >= Capacity) return;
        _firstSessionAdsList.push_back(record);
    }
    QevSignalsHelper::SaveAdsSession(QevSignalsHelper::FirstSessionsKey, _firstSessionAdsList);
}

std::vector<SignalMap> QevAdsSignalsCollector::FirstSessionsAds() const {
    std::lock_guard lock(_syncRoot);
    // Getters return copies made under the lock. Each one locks separately, so an event can fall
    // between two getters while BuildSignals is running.
    return QevSignalsHelper::ToDictionaryList(_firstSessionAdsList);
}
std::vector<SignalMap> QevAdsSignalsCollector::ActiveSessionAds() const {
    std::lock_guard lock(_syncRoot);
    return QevSignalsHelper::ToDictionaryList({_activeSessionAdsQueue.begin(), _activeSessionAdsQueue.end()});
}
std::vector<SignalMap> QevAdsSignalsCollector::PreviousSessionAds() const {
    std::lock_guard lock(_syncRoot);
    return _prevSessionAdsList;
}
std::vector<SignalMap> QevAdsSignalsCollector::UserPurchases() const {
    std::lock_guard lock(_syncRoot);
    return _userPurchase;
}
int QevAdsSignalsCollector::InterstitialCountSinceInstall() const {
    // Show counts come from the analytics storage and need no lock here; this class keeps only the
    // click counts.
    return pivora::AnalyticsStorageHelper::Instance().InterstitialShowCount();
}
int QevAdsSignalsCollector::RewardedVideoCountSinceInstall() const {
    return pivora::AnalyticsStorageHelper::Instance().RewardedVideoShowCount();
}
int QevAdsSignalsCollector::InterstitialClickCountSinceInstall() const {
    std::lock_guard lock(_syncRoot);
    return _adClickCount.FsCount;
}
int QevAdsSignalsCollector::RewardedVideoClickCountSinceInstall() const {
    std::lock_guard lock(_syncRoot);
    return _adClickCount.RvCount;
}
int QevAdsSignalsCollector::IsPremiumUser() const {
    std::lock_guard lock(_syncRoot);
    return _isPremiumUser ? 1 : 0;
}
int QevAdsSignalsCollector::HaSkippedRv() const {
    std::lock_guard lock(_syncRoot);
    return _isRvSkipped ? 1 : 0;
}
SignalMap QevAdsSignalsCollector::AdsClick() const {
    std::lock_guard lock(_syncRoot);
    // A list of pairs that each start with a text becomes a JSON object, such as fs 1 and rv 0
    // after a click on the last interstitial only.
    return {{"fs", _adClick.IsFsClicked ? 1 : 0}, {"rv", _adClick.IsRvClicked ? 1 : 0}};
}
SignalMap QevAdsSignalsCollector::AdsSessionRevenue() const {
    std::lock_guard lock(_syncRoot);
    return {{"fs", _sessionRevenue.FsAmount}, {"rv", _sessionRevenue.RvAmount}};
}
SignalMap QevAdsSignalsCollector::AdsRevenueSinceInstall() const {
    std::lock_guard lock(_syncRoot);
    return {{"fs", _totalRevenue.FsAmount}, {"rv", _totalRevenue.RvAmount}};
}
int QevAdsSignalsCollector::LoadRequestCount() const {
    std::lock_guard lock(_syncRoot);
    return _loadRequestCount;
}
QevAdsIndex QevAdsSignalsCollector::AdLoadedIndex() const {
    std::lock_guard lock(_syncRoot);
    return _adLoadedIndex;
}
QevImpressionIds QevAdsSignalsCollector::AdImpressionIds() const {
    std::lock_guard lock(_syncRoot);
    return _adImpressionIds;
}

// --- app collector ---------------------------------------------------------------------------

QevAppSignalsCollector::QevAppSignalsCollector() {
    auto& storage = pivora::AnalyticsStorageHelper::Instance();
    _startTime = QevSignalsClock::Now();
    _attributionData = QevSignalsHelper::GetAttributionData();
    // A first launch date that doesn't parse leaves the field as it was, and AppendTo leaves out
    // empty text.
    if (auto first = engine::DateTimeOffset::TryParse(storage.FirstLaunchDate()))
        FirstAppLaunchDate = pivora::DateTimeExtension::ToIsoFormat(first->ToUniversalTime());
    SessionStartDate = pivora::DateTimeExtension::ToIsoFormat(_startTime.ToUniversalTime());
    PreviousSessionStartDate = QevSignalsHelper::GetAndUpdateSessionDate(SessionStartDate);
    AppOpenCountSinceInstall = storage.AppLaunchCount();
    // The baseline for game_count: with 42 games stored here and 45 at the time of a send, this
    // session has 3.
    _initialGameCount = storage.GameCount();
    EngineVersion = EngineVersionText;
    PrVersion = pivora::OmbrixConfig::Version;
    OanUserId = pivora::AnalyticsUserIdHelper::GetUserId();
    // The store id is set only on iOS and only if the settings load; elsewhere the appstore_id key
    // is left out.
    if (pivora::PlatformUtils::IsIos())
        if (auto* settings = pivora::AnalyticsSettings::Load()) AppStoreId = settings->StoreId;
}

void QevAppSignalsCollector::OnGameFinished(bool status, long long durationMs) {
    std::lock_guard lock(_mutex);
    if (status) ++GameWonCount;
    // Each game is cut to whole seconds before it is added: 61500 ms adds 61, and two games of
    // 1999 ms add 2, not 3. A negative duration adds 0.
    PlayTime += static_cast<int>(std::clamp<long long>(durationMs, 0, 2'000'000'000LL) / 1000);
}

void QevAppSignalsCollector::OnPerformanceMetrics(int badFrames, int terribleFrames) {
    std::lock_guard lock(_mutex);
    // The latest report replaces the one before; the counts are not summed.
    _perfMetrics.BadFrames = badFrames;
    _perfMetrics.TerribleFrames = terribleFrames;
}

void QevAppSignalsCollector::OnAttributionChanged(const platform::SdkEventArgs& args) {
    QevAttributionData copy;
    {
        std::lock_guard lock(_mutex);
        _attributionData.Campaign = args.Campaign;
        _attributionData.Network = args.Network;
        _attributionData.CostAmount = args.CostAmount;
        _attributionData.CostType = args.CostType;
        _attributionData.CostCurrency = args.CostCurrency;
        // Copied under the lock and saved after it, so the mutex is not held while the text is
        // built and handed to the main thread.
        copy = _attributionData;
    }
    QevSignalsHelper::SaveAttributionData(copy);
}

void QevAppSignalsCollector::AppendTo(SignalMap& s) {
    auto& storage = pivora::AnalyticsStorageHelper::Instance();
    auto& session = pivora::AnalyticsSessionManager::Instance().SessionInfo();
    int gameCount = storage.GameCount();
    std::lock_guard lock(_mutex);
    auto text = [&s](const char* key, const std::string& v) {
        // Empty text means the key is left out, so the network doesn't receive blank values.
        if (!v.empty()) s[key] = v;
    };
    text("engine_version", EngineVersion);
    text("pivora_version", PrVersion);
    text("plugin_version", QevVersion::PluginVersion);
    text("session_id", session.Id);
    text("install_date", FirstAppLaunchDate);
    text("session_start_date", SessionStartDate);
    text("prev_session_start_date", PreviousSessionStartDate);
    s["app_open_count_since_install"] = AppOpenCountSinceInstall;
    s["session_count_since_install"] = session.Count;
    text("oan_user_id", OanUserId);
    // Asked again on each build while it is still empty, then kept for the life of this collector.
    if (_attributionUserId.empty()) _attributionUserId = AnalyticsManager::GetAttributionData().UserId;
    text("mmp_id", _attributionUserId);
    s["game_count_since_install"] = gameCount;
    s["game_count"] = gameCount - _initialGameCount;
    s["perf_metrics"] = {{"bad_frames", _perfMetrics.BadFrames},
                         {"terrible_frames", _perfMetrics.TerribleFrames}};
    s["game_count_success"] = GameWonCount;
    s["play_time"] = PlayTime;
    // Whole seconds since this collector was built. If the clock was set back, the difference is
    // negative and is sent as 0.
    long long total = static_cast<long long>((QevSignalsClock::Now() - _startTime).TotalSeconds());
    s["total_time"] = static_cast<int>(std::clamp<long long>(total, 0, 2'000'000'000LL));
    if (AppStoreId) text("appstore_id", *AppStoreId);
    // Created as an object, so that with no attribution known the key holds an empty object and
    // not null.
    SignalMap attribution = SignalMap::object();
    if (!_attributionData.Network.empty()) attribution["network"] = _attributionData.Network;
    if (!_attributionData.Campaign.empty()) attribution["campaign"] = _attributionData.Campaign;
    if (!_attributionData.CostType.empty()) attribution["cost_type"] = _attributionData.CostType;
    if (_attributionData.CostAmount) attribution["cost_amount"] = *_attributionData.CostAmount;
    if (!_attributionData.CostCurrency.empty()) attribution["cost_currency"] = _attributionData.CostCurrency;
    s["attribution"] = attribution;
}

// --- collector -------------------------------------------------------------------------------

QevSignalsCollector::~QevSignalsCollector() {
    // Some handlers capture this, so they must be unsubscribed before the collector goes away.
    StopObserving();
}

void QevSignalsCollector::Initialize(bool consent, bool /*isCcpaApplicable*/) {
    try {
        {
            std::lock_guard lock(_sendMutex);
            if (_isInitialized && consent == _canCollectSignals) {
                // Same consent again: nothing new to observe, the plugin just hears the signals again.
            } else if (_isInitialized && !consent) {
                // The collectors are kept, but BuildSignals stops reading them once this is false,
                // and the handlers are removed below.
                _canCollectSignals = false;
            } else {
                // Reached on the first call and when consent comes back. New collectors reload
                // their stored state; a first call without consent creates none, so nothing is
                // read from the store.
                _isInitialized = true;
                _canCollectSignals = consent;
                if (consent) {
                    _appSignalsCollector = std::make_shared<QevAppSignalsCollector>();
                    _adsSignalsCollector = std::make_shared<QevAdsSignalsCollector>();
                }
            }
        }
        // Runs outside _sendMutex, which SendSignals takes itself. The check for empty prevents a
        // second set of handlers when the same consent is given again; after a withdrawal the list
        // is empty, so the handlers bind to the new collectors.
        if (_canCollectSignals && _subscriptions.empty()) StartObserving();
        if (!_canCollectSignals) StopObserving();
        SendSignals();
    } catch (const std::exception& e) {
        QevLogger::LogError(std::string("Qev publisher signals: initialization error: ") + e.what());
    }
}

void QevSignalsCollector::StartObserving() {
    using E = platform::SdkEvent;
    // Handlers hold weak pointers, so they don't keep a replaced collector alive and do nothing
    // once it is gone.
    std::weak_ptr<QevAppSignalsCollector> app = _appSignalsCollector;
    std::weak_ptr<QevAdsSignalsCollector> ads = _adsSignalsCollector;
    // Turns an update method and a placement into an event handler, so one method serves both
    // formats.
    auto onAds =
        [ads](void (QevAdsSignalsCollector::*update)(const std::string&, const platform::SdkEventArgs*),
              const char* placement) {
            return [ads, update, placement](const platform::SdkEventArgs& a) {
                if (auto c = ads.lock()) ((*c).*update)(placement, &a);
            };
        };
    // The update runs before the send, so the text sent already contains the event that caused it.
    auto andSend = [this](AnalyticsManager::Handler handler) {
        return [this, handler](const platform::SdkEventArgs& a) {
            handler(a);
            SendSignals();
        };
    };
    using A = QevAdsSignalsCollector;
    const char* fs = QevSignalsConstants::Interstitial;
    const char* rv = QevSignalsConstants::Rewarded;
    auto sub = [this](E event, AnalyticsManager::Handler h) {
        // The ids are kept because StopObserving can only unsubscribe by id.
        _subscriptions.push_back(AnalyticsManager::Subscribe(event, std::move(h)));
    };
    sub(E::GameFinished, [app](const platform::SdkEventArgs& a) {
        if (auto c = app.lock()) c->OnGameFinished(a.Status, a.GameDurationMs);
    });
    sub(E::ImpressionTracked, [ads](const platform::SdkEventArgs& a) {
        if (auto c = ads.lock()) c->UpdateAdImpressionInfo(&a);
    });
    // Sends follow load requests and loaded ads only. Shows, clicks, closes and reviews update
    // state and wait for the next of these.
    sub(E::InterstitialLoadRequest, andSend(onAds(&A::UpdateLoadRequestInfo, fs)));
    sub(E::InterstitialLoaded, andSend(onAds(&A::UpdateAdLoadedInfo, fs)));
    sub(E::InterstitialShown, onAds(&A::UpdateAdShownInfo, fs));
    sub(E::InterstitialClicked, onAds(&A::UpdateAdClickInfo, fs));
    sub(E::InterstitialDismissed, onAds(&A::UpdateAdCloseInfo, fs));
    sub(E::RewardedShown, onAds(&A::UpdateAdShownInfo, rv));
    sub(E::RewardedClicked, onAds(&A::UpdateAdClickInfo, rv));
    sub(E::RewardedClosed, onAds(&A::UpdateAdCloseInfo, rv));
    sub(E::PerformanceMetrics, [app](const platform::SdkEventArgs& a) {
        if (auto c = app.lock()) c->OnPerformanceMetrics(a.BadFrames, a.TerribleFrames);
    });
    sub(E::RewardedLoadRequest, andSend(onAds(&A::UpdateLoadRequestInfo, rv)));
    sub(E::RewardedLoaded, andSend(onAds(&A::UpdateAdLoadedInfo, rv)));
    sub(E::AttributionChanged, [app](const platform::SdkEventArgs& a) {
        if (auto c = app.lock()) c->OnAttributionChanged(a);
    });
    sub(E::InterstitialAdReview, onAds(&A::UpdateAdReviewInfo, fs));
    sub(E::RewardedAdReview, onAds(&A::UpdateAdReviewInfo, rv));
}

void QevSignalsCollector::StopObserving() {
    for (int id : _subscriptions) AnalyticsManager::Unsubscribe(id);
    _subscriptions.clear();
}

SignalMap QevSignalsCollector::BuildSignals() {
    std::shared_ptr<QevAppSignalsCollector> app;
    std::shared_ptr<QevAdsSignalsCollector> ads;
    bool consent;
    {
        // Takes the consent and both pointers together, then builds without the lock. The shared
        // pointers keep the collectors alive even if Initialize replaces them meanwhile.
        std::lock_guard lock(_sendMutex);
        consent = _canCollectSignals;
        app = _appSignalsCollector;
        ads = _adsSignalsCollector;
    }
    SignalMap s = SignalMap::object();
    // Without consent, or before the collectors exist, the text has one version key and nothing
    // about the user, the session or the ads.
    if (!consent || !app || !ads) {
        s["engine_version"] = pivora::OmbrixConfig::Version;
        return s;
    }
    app->AppendTo(s);
    // Index and ids are copied as whole structs, so the interstitial and rewarded values in each
    // come from the same moment.
    auto index = ads->AdLoadedIndex();
    auto ids = ads->AdImpressionIds();
    s["fs_load_index"] = index.FsIndex;
    s["rv_load_index"] = index.RvIndex;
    s["fs_count_since_install"] = ads->InterstitialCountSinceInstall();
    s["rv_count_since_install"] = ads->RewardedVideoCountSinceInstall();
    s["fs_click_count_since_install"] = ads->InterstitialClickCountSinceInstall();
    s["rv_click_count_since_install"] = ads->RewardedVideoClickCountSinceInstall();
    s["rev_gen"] = ads->AdsSessionRevenue();
    s["rev_gen_since_install"] = ads->AdsRevenueSinceInstall();
    if (!ids.CurrentAdId.empty()) s["oan_impression_id"] = ids.CurrentAdId;
    if (!ids.FsId.empty()) s["oan_fs_impression_id"] = ids.FsId;
    if (!ids.RvId.empty()) s["oan_rv_impression_id"] = ids.RvId;
    s["count_req"] = ads->LoadRequestCount();
    s["has_last_click"] = ads->AdsClick();
    s["last_x_session_desc"] = ads->ActiveSessionAds();
    s["prev_x_session_desc"] = ads->PreviousSessionAds();
    s["first_x_session_desc"] = ads->FirstSessionsAds();
    s["has_skip_prior_rv"] = ads->HaSkippedRv();
    s["purchase_since_install"] = ads->UserPurchases();
    s["is_premium"] = ads->IsPremiumUser();
    return s;
}

void QevSignalsCollector::SendSignals() {
    try {
        // Serialised: two threads never interleave a build and its send.
        std::lock_guard send(_sendSerial);
        std::string json = BuildSignals().dump();
        {
            // A second, briefly held mutex: BuildSignals has already taken and released it, and
            // LastCollectedSignals needn't wait for the native call below. The text is stored
            // before it is sent, so it is what was last collected even if the send throws.
            std::lock_guard lock(_sendMutex);
            _lastCollectedSignals = json;
        }
        QevSdk::SetPublisherSignals(json);
    } catch (const std::exception& e) {
        QevLogger::LogError(std::string("Send Publisher Signals error: ") + e.what());
    }
}

std::string QevSignalsCollector::LastCollectedSignals() const {
    std::lock_guard lock(_sendMutex);
    return _lastCollectedSignals;
}

// --- singleton -------------------------------------------------------------------------------

namespace {
std::unique_ptr<QevPublisherSignals>& SignalsInstance() {
    static std::unique_ptr<QevPublisherSignals> instance;
    return instance;
}
}  // namespace

QevPublisherSignals& QevPublisherSignals::Instance() {
    auto& instance = SignalsInstance();
    // Created on first use, which Initialize brings about.
    if (!instance) instance = std::make_unique<QevPublisherSignals>();
    return *instance;
}

void QevPublisherSignals::Initialize(bool consent, bool isCcpaApplicable) {
    Instance().signalsCollector->Initialize(consent, isCcpaApplicable);
}

std::optional<std::string> QevPublisherSignals::GetLastCollectedSignals() {
    auto& instance = SignalsInstance();
    // Reads the holder directly and not through Instance, so asking for the last signals doesn't
    // create the collector. No instance gives nullopt; an instance that has sent nothing gives its
    // text as it stands.
    if (!instance) return std::nullopt;
    return instance->signalsCollector->LastCollectedSignals();
}

void QevPublisherSignals::Reset() {
    // The next Instance call builds a new object, so Initialize then behaves as on a first start.
    SignalsInstance().reset();
}

}  // namespace tidewind::qev
