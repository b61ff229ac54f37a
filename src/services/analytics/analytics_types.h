/*
 * Holds the plain data that travels with analytics reports: an ordered key-value list for custom
 * data, argument records for live-ops events, and the records of a purchase. Callers build an
 * AnalyticsData from an initializer list or with Add and Set, and readers iterate it in insertion
 * order. In the live-ops records an empty optional means the caller had no such value, which stays
 * distinct from a real 0.
 */
#pragma once
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/items/item.h"
#include "core/vocabulary/enum_names.h"
#include "services/economy/economy_types.h"

namespace tidewind {

// A boxed analytics value: the kinds the callers put into custom data.
using AnalyticsValue = std::variant<int, float, std::string, std::vector<RewardInfo>>;

// Text → value, kept in insertion order (the SDK reports keys in the order they were added).
class AnalyticsData {
public:
    using Entry = std::pair<std::string, AnalyticsValue>;

    AnalyticsData() = default;
    // Goes through Set, so a repeated key keeps its first position and takes the last value:
    // {a,1}, {b,2}, {a,3} becomes a=3, b=2.
    AnalyticsData(std::initializer_list<Entry> entries) {
        for (auto& e : entries) Set(e.first, e.second);
    }

    // False, and nothing changes, when the key is there already.
    bool Add(const std::string& key, AnalyticsValue value) {
        if (Find(key)) return false;
        _entries.emplace_back(key, std::move(value));
        return true;
    }
    // Overwrites in place, so replacing a value doesn't move its key to the end. Use Add when an
    // existing value must win.
    void Set(const std::string& key, AnalyticsValue value) {
        if (auto* v = Find(key))
            *v = std::move(value);
        else
            _entries.emplace_back(key, std::move(value));
    }
    // A linear scan, meant for short lists. The pointer goes into the vector, so a later Add or
    // Set that appends an entry can invalidate it.
    const AnalyticsValue* Find(const std::string& key) const {
        for (auto& e : _entries)
            if (e.first == key) return &e.second;
        return nullptr;
    }
    AnalyticsValue* Find(const std::string& key) {
        for (auto& e : _entries)
            if (e.first == key) return &e.second;
        return nullptr;
    }
    bool Contains(const std::string& key) const { return Find(key) != nullptr; }
    size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }
    auto begin() const { return _entries.begin(); }
    auto end() const { return _entries.end(); }

private:
    // A vector instead of a map because the order of entries matters; Add and Set keep the keys
    // unique.
    std::vector<Entry> _entries;
};

enum class LiveOpsImpressionTrigger : int { Manual = 0, Automatic = 1 };
enum class LiveOpsStatus : int { Free = 0, Premium = 1 };
enum class TransactionType : int { In = 0, Out = 1 };

TIDEWIND_ENUM_NAMES(LiveOpsImpressionTrigger, {LiveOpsImpressionTrigger::Manual, "Manual"},
                    {LiveOpsImpressionTrigger::Automatic, "Automatic"})
TIDEWIND_ENUM_NAMES(LiveOpsStatus, {LiveOpsStatus::Free, "Free"}, {LiveOpsStatus::Premium, "Premium"})
TIDEWIND_ENUM_NAMES(TransactionType, {TransactionType::In, "In"}, {TransactionType::Out, "Out"})

struct AnalyticsEgpArgs {
    bool RewardedVideo = false;
};

struct LiveOpsMilestoneArgs {
    std::optional<int> MilestoneLevel;
    std::optional<LiveOpsStatus> RewardTrackType;
    std::optional<int> StageNumber;
    std::optional<LiveOpsStatus> PassStatus;
    std::optional<int> CurrencyBalance;
    std::optional<int> CurrencyCollected;
};

struct LiveOpsEventCompletedArgs {
    std::optional<int> MaxMilestoneLevel;
    std::optional<int> MaxWinStreak;
    std::optional<LiveOpsStatus> FinalTrackStatus;
    std::optional<int> MaxStageCompleted;
};

struct LiveOpsItemTransactionArgs {
    std::optional<int> MilestoneLevel;
    // Not optional like its neighbours: an empty string is the only way to leave it out.
    std::string MilestoneType;
    std::optional<LiveOpsStatus> RewardTrackType;
    // The type is qualified because the member bears the same name and would otherwise hide it;
    // the same goes for the next field.
    std::optional<tidewind::Item> Item;
    std::optional<tidewind::TransactionType> TransactionType;
    std::optional<int> NbUnits;
    std::optional<int> StageNumber;
};

// A store purchase as the purchase flow asks for it.
struct PurchaseRequest {
    std::string ProductId;
    std::string Type;
    std::string Placement;
    std::string Currency;
    float UsdPrice = 0;
    double LocalizedPrice = 0;
};

// The record of a store purchase, as reported.
struct AnalyticsPurchaseEvent {
    std::string Currency;
    float UsdPrice = 0;
    // Whole cents, whereas PurchaseRequest::LocalizedPrice is a fraction: 4.99 there corresponds
    // to 499 here.
    int Price = 0;  // the local price in cents
    std::string ItemType;
    std::string ProductId;
    std::string ItemId;
    std::string Placement;
    int LevelNumber = 0;
    std::string Reason;

    // The request has no level number or reason, so those can't be copied from it.
    static AnalyticsPurchaseEvent CreateFrom(const PurchaseRequest& request);
};

}  // namespace tidewind
