/*
 * Builds analytics events as key and value maps and hands them to the analytics module found
 * through the root scope. Plain events gather parameters one by one, while live-op events start
 * from a standard set filled from the sheet row, the live-op's own data and the prefs, which
 * setters then overwrite. Purchase events are copied from a request into a record that others
 * send. Missing services do not stop a builder: values fall back to defaults and an event with no
 * module to take it is dropped.
 */
#include "services/analytics/analytics_events.h"

#include <fmt/format.h>

#include <chrono>
#include <climits>
#include <cmath>

#include "core/bootstrap/bootstrap_scope.h"
#include "core/bootstrap/scope_h.h"
#include "core/prefs/prefs.h"
#include "core/vocabulary/extensions.h"
#include "data/sheets/sheet_container.h"
#include "engine/di/lifetime_scope.h"
#include "engine/log/log.h"
#include "services/analytics/analytics_module.h"
#include "services/economy/economy_module.h"
#include "services/purchasing/products.h"

namespace tidewind {

// Looks the scope up anew on each call, so it follows the scope's creation and end. Being a
// std::function, it can be pointed at another container.
std::function<engine::IObjectResolver*()> AnalyticsRoot::Resolver = []() -> engine::IObjectResolver* {
    auto* scope = ScopeH::FindScope<BootstrapScope>();
    return scope ? scope->Container() : nullptr;
};

namespace {

// Gives null when the resolver function is empty, the scope is absent or the type is unregistered,
// so callers have a single case to test.
template <class T>
std::shared_ptr<T> FromRoot() {
    auto* resolver = AnalyticsRoot::Resolver ? AnalyticsRoot::Resolver() : nullptr;
    return resolver ? resolver->TryResolve<T>() : nullptr;
}

int GoldBalance() {
    auto economy = FromRoot<EconomyModule>();
    return economy ? economy->GetAmount(Item::Gold) : 0;
}

// The stored level counts from zero: 4 is reported as 5. The sum is made in long long and capped,
// so INT_MAX stays INT_MAX.
int StoredLevelNumber() {
    return static_cast<int>(std::min<long long>(static_cast<long long>(Prefs::Level.Value()) + 1, INT_MAX));
}

void Send(const std::string& name, const AnalyticsData& data) {
    if (auto analytics = FromRoot<AnalyticsModule>()) analytics->CustomEvent(name, data);
}

std::string RunDate(engine::DateTimeOffset t) {
    // Converted first, so the day does not depend on the offset: 1 May 01:00 at +03:00 gives
    // 20240430 in 2024.
    auto utc = t.ToUniversalTime();
    return fmt::format("{:04}{:02}{:02}", utc.Year(), utc.Month(), utc.Day());
}
}  // namespace

int DaysSinceInstall() {
    // The device's clock, not the game clock: the install day is a device fact.
    auto days = (engine::DateTimeOffset::UtcNow() - Prefs::InstallTimestamp.Value()).TotalDays();
    // Floor counts completed days: 1.9 gives 1, and a clock set half a day before the install
    // gives -1. The clamp comes before the cast because converting an out-of-range double to int
    // is undefined.
    return static_cast<int>(
        std::clamp(std::floor(days), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

AnalyticsCustomEvent& AnalyticsCustomEvent::AddCustom(const std::string& key, AnalyticsValue value) {
    // A refused key is logged and the chain goes on, so one repeated parameter does not lose the
    // event.
    if (!_customData.Add(key, std::move(value)))
        engine::Log::Error("[AnalyticsCustomEvent] {} already has {}", _eventName, key);
    return *this;
}

AnalyticsCustomEvent& AnalyticsCustomEvent::AddGameLevel() {
    // Sends the stored level as it stands, without the one that StoredLevelNumber adds: a stored 4
    // goes out as "4".
    return AddCustom("game_level", std::to_string(Prefs::Level.Value()));
}

AnalyticsCustomEvent& AnalyticsCustomEvent::AddDaysSinceInstall() {
    return AddCustom("days_since_install", std::to_string(DaysSinceInstall()));
}

AnalyticsCustomEvent& AnalyticsCustomEvent::AddGameCoinBalance() {
    return AddCustom("game_coin_balance", std::to_string(GoldBalance()));
}

void AnalyticsCustomEvent::SendEvent() const {
    Send(_eventName, _customData);
}

// Without a sheet row the join count stays 0 and the run id is made from the minimum date, so the
// event still carries its full set of keys.
AnalyticsLiveOpsEvent::AnalyticsLiveOpsEvent(std::string eventName, LiveOps liveOps)
    : _eventName(std::move(eventName)) {
    int joinCount = 0;
    auto joined = engine::DateTimeOffset::MinValue();
    auto sheets = FromRoot<SheetContainer>();
    if (const LiveOpsSheetRow* row = sheets && sheets->LiveOps ? sheets->LiveOps->Find(liveOps) : nullptr) {
        joinCount = row->JoinCount.Value();
        joined = row->JoinTimestampUtc.Value();
    }
    // Must come before the first InstanceValue call below, which reads this data.
    if (auto source = FromRoot<ILiveOpsAnalyticsSource>()) _instanceData = source->GetAnalyticsData(liveOps);

    _customData.Set("name", Extensions::ToAnalyticsName(liveOps));
    _customData.Set("game_level", std::to_string(StoredLevelNumber()));
    _customData.Set("participation_count", std::to_string(joinCount));
    _customData.Set("run_id", "Run-" + RunDate(joined));
    _customData.Set("milestone_level", InstanceValue("milestone_level", 0));
    _customData.Set("milestone_type", std::string("Progression"));
    // The text "null" marks a parameter with no value yet, keeping the key present until a setter
    // replaces it.
    _customData.Set("reward_track_type", std::string("null"));
    _customData.Set("stage_number", std::string("null"));
}

AnalyticsValue AnalyticsLiveOpsEvent::InstanceValue(const std::string& key, int fallback) const {
    if (_instanceData) {
        auto it = _instanceData->find(key);
        // a blank text is no value; every other value keeps its own kind
        auto* text = it != _instanceData->end() ? std::get_if<std::string>(&it->second) : nullptr;
        // A stored number 0 is returned as 0, while a missing key or an empty text falls through
        // to the fallback.
        if (it != _instanceData->end() && !(text && text->empty())) return it->second;
    }
    return fallback;
}

// Call this before the setters: it writes its keys unconditionally, so a placement or pass status
// set earlier would go back to "null".
AnalyticsLiveOpsEvent& AnalyticsLiveOpsEvent::AddGeneralData(LiveOps liveOps) {
    _customData.Set("current_win_streak", InstanceValue("current_win_streak", 0));
    _customData.Set("current_multiplier", InstanceValue("current_multiplier", 1));
    _customData.Set("max_multiplier", InstanceValue("max_multiplier", 1));
    _customData.Set("game_coin_balance", GoldBalance());
    std::string currency = "null";
    if (liveOps == LiveOps::WeeklyMissions) {
        // Weekly missions keep their progress in the prefs, not as an economy item. For the others
        // the item's balance is read, and a live-op without an item leaves "null".
        currency = std::to_string(Prefs::WeeklyMissionsBlockCount.Value());
    } else if (Item item = Extensions::ToItem(liveOps); item != Item::None) {
        auto economy = FromRoot<EconomyModule>();
        currency = std::to_string(economy ? economy->GetAmount(item) : 0);
    }
    _customData.Set("liveops_currency_balance", currency);
    for (const char* key :
         {"liveops_currency_collected", "liveops_currency_used", "impression_trigger", "max_milestone_level",
          "max_win_streak", "final_track_status", "max_stage_completed", "placement", "pass_status"})
        _customData.Set(key, std::string("null"));
    return *this;
}

// This also resets its keys, so the item name, transaction type and unit count must be set after
// it.
AnalyticsLiveOpsEvent& AnalyticsLiveOpsEvent::AddTransactionData() {
    _customData.Set("days_since_install", std::to_string(DaysSinceInstall()));
    _customData.Set("item_name", std::string("null"));
    _customData.Set("transaction_type", std::string("null"));
    _customData.Set("nb_units", 0);
    return *this;
}

// Each use defines one chainable setter. Expr is evaluated with the argument in scope as value,
// which is how enums become names while numbers keep their kind.
#define TIDEWIND_SETTER(Name, Arg, Key, Expr)                       \
    AnalyticsLiveOpsEvent& AnalyticsLiveOpsEvent::Name(Arg value) { \
        _customData.Set(Key, Expr);                                 \
        return *this;                                               \
    }
TIDEWIND_SETTER(SetImpressionTrigger, LiveOpsImpressionTrigger, "impression_trigger", EnumName(value))
TIDEWIND_SETTER(SetMilestoneLevel, int, "milestone_level", value)
TIDEWIND_SETTER(SetRewardTrackType, LiveOpsStatus, "reward_track_type", EnumName(value))
TIDEWIND_SETTER(SetStageNumber, int, "stage_number", value)
TIDEWIND_SETTER(SetPassStatus, LiveOpsStatus, "pass_status", EnumName(value))
TIDEWIND_SETTER(SetCurrencyBalance, int, "liveops_currency_balance", value)
TIDEWIND_SETTER(SetCurrencyCollected, int, "liveops_currency_collected", value)
TIDEWIND_SETTER(SetMaxMilestoneLevel, int, "max_milestone_level", value)
TIDEWIND_SETTER(SetMaxWinStreak, int, "max_win_streak", value)
TIDEWIND_SETTER(SetFinalTrackStatus, LiveOpsStatus, "final_track_status", EnumName(value))
TIDEWIND_SETTER(SetMaxStageCompleted, int, "max_stage_completed", value)
TIDEWIND_SETTER(SetPlacement, const std::string&, "placement", value)
TIDEWIND_SETTER(SetItemName, Item, "item_name", Extensions::ToAnalyticsName(value))
TIDEWIND_SETTER(SetMilestoneType, const std::string&, "milestone_type", value)
TIDEWIND_SETTER(SetUnitNumber, int, "nb_units", value)
TIDEWIND_SETTER(SetTransactionType, TransactionType, "transaction_type", EnumName(value))
#undef TIDEWIND_SETTER

void AnalyticsLiveOpsEvent::SendEvent() const {
    Send(_eventName, _customData);
}

// Takes a snapshot: the level is read now, so an event built at the start of a purchase keeps that
// level however long the store takes.
AnalyticsPurchaseEvent AnalyticsPurchaseEvent::CreateFrom(const PurchaseRequest& request) {
    AnalyticsPurchaseEvent e;
    e.Currency = request.Currency;
    e.UsdPrice = request.UsdPrice;
    // Rounded to the cent: 4.99 is 498.999… in binary and must not report 498.
    double cents = std::round(request.LocalizedPrice * 100.0);
    // A NaN or infinite price becomes 0, and a huge one is clamped, since casting either to int
    // would be undefined.
    e.Price =
        std::isfinite(cents)
            ? static_cast<int>(std::clamp(cents, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)))
            : 0;
    e.ItemId = std::string(Products::ShortName(request.ProductId));
    // Relies on ItemId being set just above: a request without a type reports its short product
    // name in both fields.
    e.ItemType = request.Type.empty() ? e.ItemId : request.Type;
    e.ProductId = request.ProductId;
    e.Placement = request.Placement;
    e.LevelNumber = StoredLevelNumber();
    e.Reason = "null";
    return e;
}

}  // namespace tidewind
