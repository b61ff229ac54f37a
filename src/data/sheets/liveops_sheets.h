#pragma once
// When each timed event runs and where the home screen shows it; the rows carry the events'
// persisted schedule state.
#include <optional>
#include <string>
#include <vector>

#include "core/prefs/prefs.h"
#include "core/vocabulary/game_enums.h"
#include "data/sheets/sheet.h"

namespace tidewind {

struct WeeklyMoment {
    int Day = 0;  // Sunday 0 .. Saturday 6
    int Hour = 0;
};

// Row {"Id": event name, "RefreshMinutes", "IntervalMinutes", "Welcome", "WeeklyScheduleUtc", "Sync"}.
struct LiveOpsSheetRow : SheetRowBase<LiveOps> {
    using WeeklyMoment = tidewind::WeeklyMoment;

    int RefreshMinutes = 0;
    int IntervalMinutes = 0;
    bool Welcome = false;
    std::string WeeklyScheduleUtc;
    bool Sync = false;
    PrefTimestamp RefreshTimestampUtc{"", &DateTimeOffsetSerializer::Instance(),
                                      engine::DateTimeOffset::MinValue()};
    PrefTimestamp JoinTimestampUtc{"", &DateTimeOffsetSerializer::Instance(),
                                   engine::DateTimeOffset::MinValue()};
    PrefTimestamp IntervalTimestampUtc{"", &DateTimeOffsetSerializer::Instance(),
                                       engine::DateTimeOffset::MinValue()};
    PrefInt JoinCount{""};
    std::optional<std::vector<WeeklyMoment>> WeeklyMoments;

    // 2026-01-01 11:00:00 UTC: synced events count their windows from here.
    static engine::DateTimeOffset GlobalAnchor();

    void Read(const SheetJson& j);
    void OnLoaded();
    bool HasWeeklySchedule() const;
    engine::DateTimeOffset GetJoinStartTime(engine::DateTimeOffset now) const;
    bool HasPostCompletionCooldown() const;
};

class LiveOpsSheet : public Sheet<LiveOps, LiveOpsSheetRow> {
public:
    using Row = LiveOpsSheetRow;
};

enum class HomeSlotPosition : int { Left = 0, Right = 1, Top = 2 };
TIDEWIND_ENUM_NAMES(HomeSlotPosition, {HomeSlotPosition::Left, "Left"}, {HomeSlotPosition::Right, "Right"},
                    {HomeSlotPosition::Top, "Top"})

// Row {"Id", "UnlockLevel", "ShowLock", "Position", "Order": event names, one per line}.
struct HomeLiveOpsSlot : SheetRowBase<int> {
    int UnlockLevel = 0;
    bool ShowLock = false;
    HomeSlotPosition Position = HomeSlotPosition::Left;
    std::string Order;
    std::vector<LiveOps> OrderParse;
    PrefInt OrderIdx{""};

    void Read(const SheetJson& j);
    void OnLoaded();
    bool IsLocked() const { return Prefs::Level.Value() + 1 < UnlockLevel; }
    LiveOps GetCurrent() const;
    void MoveToNext() const;
};

class HomeLiveOpsSheet : public Sheet<int, HomeLiveOpsSlot> {
public:
    using Slot = HomeLiveOpsSlot;
    using Position = HomeSlotPosition;
    const Slot* FindSlot(LiveOps liveOps) const;
};

// Row {"Id": level number, "Type": event name or "home_<slot id>"}.
struct HomePopupRow : SheetRowBase<int> {
    std::string Type;
    void Read(const SheetJson& j) { ReadField(j, "Type", Type); }
};

class HomePopupSheet : public Sheet<int, HomePopupRow> {
public:
    using Row = HomePopupRow;
};

}  // namespace tidewind
