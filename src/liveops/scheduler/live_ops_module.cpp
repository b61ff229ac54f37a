#include "liveops/scheduler/live_ops_module.h"

#include "core/prefs/time_provider.h"
#include "core/vocabulary/enum_names.h"
#include "core/vocabulary/extensions.h"
#include "data/sheets/sheet_container.h"
#include "engine/async/loop_awaiters.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "liveops/framework/live_ops_base.h"
#include "screens/liveops/live_ops_monitor.h"
#include "services/analytics/analytics_module.h"
#include "ui/monitors/monitor_lookup.h"
#include "ui/monitors/monitors.h"

namespace tidewind {
namespace {

// Descending priority; events of equal priority keep this order.
constexpr LiveOps kSchedulerOrder[] = {
    LiveOps::DeepLink,           LiveOps::NotificationReward, LiveOps::DailyGoldGift,
    LiveOps::DailyRewards,       LiveOps::WelcomeBackOffer,   LiveOps::CollectionBar,
    LiveOps::LavaQuest,          LiveOps::StreakTower,        LiveOps::CoinRush,
    LiveOps::NoAdsOffer,         LiveOps::WeeklyMissions,     LiveOps::BattlePass,
    LiveOps::PiggyBank,          LiveOps::GarageSale,         LiveOps::ParisOffer,
    LiveOps::LavaQuestJoinOffer, LiveOps::CollectItems,       LiveOps::ChooseOne,
    LiveOps::LondonTrip,         LiveOps::StarterBundleOffer, LiveOps::HomeReturnOffer,
};

const std::map<LiveOps, int>& PriorityTable() {
    static const std::map<LiveOps, int> table{
        {LiveOps::CollectionBar, 50},     {LiveOps::LavaQuest, 49},           {LiveOps::DailyRewards, 90},
        {LiveOps::HomeReturnOffer, -100}, {LiveOps::NotificationReward, 100}, {LiveOps::WelcomeBackOffer, 80},
        {LiveOps::DeepLink, 110},         {LiveOps::StreakTower, 48},         {LiveOps::DailyGoldGift, 90},
    };
    return table;
}

// The reward reveal belongs to the reward screens; it holds the pass while it is up.
constexpr const char* kRewardRevealMonitor = "FulfillRewardMonitor";

}  // namespace

LiveOpsModule::LiveOpsModule(engine::IObjectResolver& resolver)
    : _resolver(resolver),
      _analyticsModule(resolver.TryResolve<AnalyticsModule>()),
      _sheetContainer(resolver.TryResolve<SheetContainer>()) {}

int LiveOpsModule::Priority(LiveOps liveOps) {
    auto it = PriorityTable().find(liveOps);
    return it == PriorityTable().end() ? 0 : it->second;
}

void LiveOpsModule::Initialize() {
    _order.clear();
    for (LiveOps e : kSchedulerOrder) {
        try {
            Extensions::ToClassType(e);
        } catch (const std::exception&) {
            continue;
        }
        _order.push_back(e);
    }
    _events.clear();
    for (auto& e : _resolver.ResolveAll<LiveOpsBase>())
        if (e) _events[e->Type()] = e;
}

engine::DateTimeOffset LiveOpsModule::UtcNow() const {
    return _clock ? _clock() : TimeProvider::UtcNow();
}

LiveOpsBase* LiveOpsModule::Instance(LiveOps liveOps) const {
    auto it = _events.find(liveOps);
    return it == _events.end() ? nullptr : it->second.get();
}

const LiveOpsSheetRow* LiveOpsModule::Row(LiveOps liveOps) const {
    if (!_sheetContainer || !_sheetContainer->LiveOps) return nullptr;
    return _sheetContainer->LiveOps->Find(liveOps);
}

bool LiveOpsModule::IsJoined(LiveOps liveOps) const {
    auto* row = Row(liveOps);
    return row && row->RefreshTimestampUtc.HasValue();
}

bool LiveOpsModule::CanShow(LiveOps liveOps) const {
    auto* e = Instance(liveOps);
    return e && e->CanShow();
}

bool LiveOpsModule::CanAutoJoin(LiveOps liveOps) const {
    auto* e = Instance(liveOps);
    return e && e->CanAutoJoin();
}

std::string LiveOpsModule::GetHomeText(LiveOps liveOps) const {
    auto* e = Instance(liveOps);
    return e ? e->GetHomeText() : std::string();
}

bool LiveOpsModule::CanShowNotificationBadge(LiveOps liveOps, std::string& text, bool& hasBadge) const {
    auto* badge = dynamic_cast<const INotificationPopup*>(Instance(liveOps));
    hasBadge = badge != nullptr;
    return badge && badge->CanShowNotificationBadge(text);
}

bool LiveOpsModule::CanComplete(LiveOps liveOps) const {
    auto* row = Row(liveOps);
    return row && UtcNow() >= row->RefreshTimestampUtc.Value();
}

bool LiveOpsModule::CanShowInHome(LiveOps liveOps) const {
    auto* row = Row(liveOps);
    auto* e = Instance(liveOps);
    return row && e && e->CanShowInHome() && UtcNow() >= row->IntervalTimestampUtc.Value();
}

bool LiveOpsModule::CanJoin(LiveOps liveOps) const {
    if (IsJoined(liveOps)) return false;
    auto* slots = _sheetContainer ? _sheetContainer->HomeLiveOps.get() : nullptr;
    auto* slot = slots ? slots->FindSlot(liveOps) : nullptr;
    if (!slot || slot->IsLocked() || slot->GetCurrent() != liveOps) return false;
    auto* row = Row(liveOps);
    if (!row) return false;
    auto now = UtcNow();
    if (row->IntervalTimestampUtc.HasValue() && row->IntervalTimestampUtc.Value() > now) return false;
    // A window the calendar fixes may already be over (a weekly one with no cooldown after it):
    // joining it would open an event that has ended and that only the next home entry closes.
    if ((row->HasWeeklySchedule() || row->Sync) &&
        row->GetJoinStartTime(now).AddMinutes(row->RefreshMinutes) <= now)
        return false;
    auto* e = Instance(liveOps);
    return e && e->CanJoin();
}

void LiveOpsModule::Join(LiveOps liveOps) {
    auto* row = Row(liveOps);
    if (!row) return;
    auto start = row->GetJoinStartTime(UtcNow());
    // a late join into a synced or weekly window gets only what is left of it
    row->RefreshTimestampUtc.Set(start.AddMinutes(row->RefreshMinutes));
    row->IntervalTimestampUtc.DeleteValue();
    row->JoinTimestampUtc.Set(start);
    row->JoinCount.Set(row->JoinCount.Value() + 1);
    if (_analyticsModule) _analyticsModule->LiveOpsEventJoined(liveOps);
}

void LiveOpsModule::Complete(LiveOps liveOps) {
    auto* row = Row(liveOps);
    if (!row) return;
    auto windowEnd = row->RefreshTimestampUtc.HasValue() ? row->RefreshTimestampUtc.Value()
                                                          : engine::DateTimeOffset::MinValue();
    row->RefreshTimestampUtc.DeleteValue();
    auto* e = Instance(liveOps);
    // reported before the event forgets what it counted
    if (_analyticsModule)
        _analyticsModule->LiveOpsEventCompleted(liveOps,
                                                e ? e->GetEventCompletedData() : LiveOpsEventCompletedArgs{});
    // Only the slot's own turn moves it on: an event the player joined out of turn (a lava quest
    // from its screen) must not push aside the event the slot is running, bought or not.
    if (_sheetContainer && _sheetContainer->HomeLiveOps)
        if (auto* slot = _sheetContainer->HomeLiveOps->FindSlot(liveOps);
            slot && slot->GetCurrent() == liveOps)
            slot->MoveToNext();
    if (row->HasPostCompletionCooldown()) row->IntervalTimestampUtc.Set(UtcNow().AddMinutes(row->IntervalMinutes));
    // Ended early (bought out, all steps taken): the rest of its window is spent, so a slot that
    // comes round again cannot join the same window a second time and pay it twice. An event with
    // a cooldown of its own after completing (a lava quest run) keeps that one.
    else if (windowEnd > UtcNow() &&
        (!row->IntervalTimestampUtc.HasValue() || row->IntervalTimestampUtc.Value() < windowEnd))
        row->IntervalTimestampUtc.Set(windowEnd);
    if (e) e->Complete();
}

void LiveOpsModule::UpdateSchedule(LiveOps liveOps) {
    auto* row = Row(liveOps);
    if (!row) return;
    auto now = UtcNow();
    auto end = row->GetJoinStartTime(now).AddMinutes(row->RefreshMinutes);
    if (end > now) return;
    row->IntervalTimestampUtc.Set(end.AddMinutes(row->IntervalMinutes));
}

void LiveOpsModule::Update() {
    // only the events whose classes are in the game take part
    for (LiveOps e : _order)
        if (Instance(e) && IsJoined(e) && (!CanShow(e) || CanComplete(e))) Complete(e);
    for (LiveOps e : _order)
        if (Instance(e)) UpdateSchedule(e);
    for (LiveOps e : _order) {
        if (!Instance(e) || !CanJoin(e) || !CanAutoJoin(e)) continue;
        Join(e);
        // An event with nothing to show (the piggy bank, a bought one-time offer) would sit joined
        // on the home page until the next entry completes it: its window opens and closes at once,
        // with both reports, and its slot passes to the next event.
        if (!CanShow(e)) Complete(e);
    }
}

engine::Task<> LiveOpsModule::ApplyHomeActions() {
    for (LiveOps e : _order) {
        auto instance = _events.find(e);
        if (instance == _events.end()) continue;
        try {
            auto action = instance->second->ApplyHomeAction();
            co_await action;
        } catch (const engine::OperationCanceledException&) {
            // a cancelled action is skipped; the pass goes on
        } catch (const std::exception& error) {
            // one broken event must not keep the player's home locked: the others still run
            engine::Log::Error("[LiveOpsModule] Home action of {} failed: {}", EnumName(e), error.what());
        }
        auto monitors = _resolver.TryResolve<Monitors>();
        while (monitors && monitors->IsActive<LiveOpsMonitor>()) co_await engine::NextFrame();
        while (monitors && IsMonitorActiveByName(*monitors, kRewardRevealMonitor))
            co_await engine::NextFrame();
    }
}

std::optional<std::map<std::string, AnalyticsValue>> LiveOpsModule::GetAnalyticsData(LiveOps liveOps) {
    auto* e = Instance(liveOps);
    return e ? e->GetAnalyticsData() : std::nullopt;
}

bool LiveOpsModule::IsHostActive() const {
    auto monitors = _resolver.TryResolve<Monitors>();
    return monitors && monitors->IsActive<LiveOpsMonitor>();
}

engine::Task<StatefulComponent*> LiveOpsModule::Show(LiveOps liveOps, LiveOpsImpressionTrigger trigger) {
    if ((trigger == LiveOpsImpressionTrigger::Automatic || IsJoined(liveOps)) && _analyticsModule)
        _analyticsModule->LiveOpsImpressions(liveOps, trigger);
    auto monitors = _resolver.TryResolve<Monitors>();
    auto* host = monitors ? monitors->Get<LiveOpsMonitor>() : nullptr;
    if (!host) co_return nullptr;
    auto shown = host->Show(liveOps);
    co_return co_await shown;
}

}  // namespace tidewind
