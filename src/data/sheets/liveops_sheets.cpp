/*
 * Fills timed-event rows and home-screen slots from JSON, then turns their text cells into typed
 * values and ties each row to saved preferences. Read copies the raw columns, and OnLoaded must
 * follow it because it parses those strings and builds preference keys from the row's Id.
 * GetJoinStartTime later works from the parsed schedule, while GetCurrent and MoveToNext share one
 * saved rotation index.
 */
#include "data/sheets/liveops_sheets.h"

#include <fmt/format.h>

#include <algorithm>

#include "data/sheets/text_split.h"

namespace tidewind {

namespace {

constexpr std::string_view kDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                       "Thursday", "Friday", "Saturday"};

// Matches full day names, ignoring case and outer blanks: " monday" gives 1, while "Mon" throws.
int ParseDay(std::string_view text) {
    for (int d = 0; d < 7; ++d)
        if (EqualsIgnoreCase(kDays[d], TrimBlanks(text))) return d;
    throw SheetError("unknown day of the week: '" + std::string(text) + "'");
}

}  // namespace

engine::DateTimeOffset LiveOpsSheetRow::GlobalAnchor() {
    static const engine::DateTimeOffset anchor(2026, 1, 1, 11, 0, 0, engine::TimeSpan());
    return anchor;
}

void LiveOpsSheetRow::Read(const SheetJson& j) {
    ReadField(j, "RefreshMinutes", RefreshMinutes);
    ReadField(j, "IntervalMinutes", IntervalMinutes);
    ReadField(j, "Welcome", Welcome);
    ReadField(j, "WeeklyScheduleUtc", WeeklyScheduleUtc);
    ReadField(j, "Sync", Sync);
}

// A cell that starts with '-' means no schedule, just like an empty one.
bool LiveOpsSheetRow::HasWeeklySchedule() const {
    return !WeeklyScheduleUtc.empty() && WeeklyScheduleUtc[0] != '-';
}

void LiveOpsSheetRow::OnLoaded() {
    std::string name = EnumName(Id);
    RefreshTimestampUtc = PrefTimestamp("RefreshTimestamp_" + name, &DateTimeOffsetSerializer::Instance(),
                                        engine::DateTimeOffset::MinValue());
    JoinTimestampUtc = PrefTimestamp("JoinTimestamp_" + name, &DateTimeOffsetSerializer::Instance(),
                                     engine::DateTimeOffset::MinValue());
    IntervalTimestampUtc = PrefTimestamp("IntervalTimestamp_" + name, &DateTimeOffsetSerializer::Instance(),
                                         engine::DateTimeOffset::MinValue());
    JoinCount = PrefInt("JoinCount_" + name, 0);
    // Cleared first so that a row without a schedule ends with an empty optional, which is what
    // GetJoinStartTime tests.
    WeeklyMoments.reset();
    if (!HasWeeklySchedule()) return;
    std::vector<WeeklyMoment> moments;
    for (const std::string& raw : SplitText(WeeklyScheduleUtc, '\n')) {
        std::string line = StripCarriageReturn(raw);
        auto parts = SplitText(line, '-');
        if (parts.size() < 2) throw SheetError("weekly moment is day-hour: '" + line + "'");
        auto hour = ParseInvariantInt(parts[1]);
        if (!hour) throw SheetError("weekly moment hour is not an integer: '" + line + "'");
        // "Monday-11" becomes {1, 11}.
        moments.push_back({ParseDay(parts[0]), *hour});
    }
    // Assigned only after every line has parsed, so a throw leaves the optional empty.
    WeeklyMoments = std::move(moments);
}

// Sync takes precedence over a weekly schedule; with neither, the event starts at the moment of
// joining.
engine::DateTimeOffset LiveOpsSheetRow::GetJoinStartTime(engine::DateTimeOffset now) const {
    using engine::TimeSpan;
    if (Sync) {
        // Widened to 64 bits before the addition, so neither the sum nor the tick count is
        // computed in int.
        int64_t period = (static_cast<int64_t>(RefreshMinutes) + IntervalMinutes) * TimeSpan::TicksPerMinute;
        // A zero period would divide by zero below.
        if (period <= 0) return now;
        int64_t elapsed = (now - GlobalAnchor()).Ticks();
        // Division truncates toward zero: 90 minutes before the anchor with a 60-minute period
        // gives -1, and the negative remainder lowers it to -2, a start 120 minutes before the
        // anchor.
        int64_t periods = elapsed / period;
        if (elapsed % period < 0) --periods;  // round down before the anchor too
        return GlobalAnchor() + TimeSpan(periods * period);
    }
    if (WeeklyMoments) {
        engine::DateTimeOffset today = now.Date();
        int todayDow = static_cast<int>(now.DayOfWeek());
        engine::DateTimeOffset latest = engine::DateTimeOffset::MinValue();
        for (const WeeklyMoment& m : *WeeklyMoments) {
            // Places the moment in the current Sunday-to-Saturday week: on a Wednesday (3), Monday
            // at 11 is two days back plus 11 hours.
            engine::DateTimeOffset at = today + TimeSpan((m.Day - todayDow) * TimeSpan::TicksPerDay +
                                                         m.Hour * TimeSpan::TicksPerHour);
            // A moment still ahead this week last happened seven days earlier; one exactly at now
            // counts as started.
            if (at > now) at -= TimeSpan(7 * TimeSpan::TicksPerDay);
            if (at > latest) latest = at;
        }
        return latest;
    }
    return now;
}

// Under Sync the interval is already part of the repeating period, so it is not a cooldown there.
bool LiveOpsSheetRow::HasPostCompletionCooldown() const {
    return IntervalMinutes > 0 && !HasWeeklySchedule() && !Sync;
}

void HomeLiveOpsSlot::Read(const SheetJson& j) {
    ReadField(j, "UnlockLevel", UnlockLevel);
    ReadField(j, "ShowLock", ShowLock);
    ReadField(j, "Position", Position);
    ReadField(j, "Order", Order);
}

void HomeLiveOpsSlot::OnLoaded() {
    OrderIdx = PrefInt(fmt::format("HomePopup_{}_OrderIdx", Id), 0);
    OrderParse.clear();
    for (const std::string& line : SplitText(Order, '\n')) {
        std::string name = StripCarriageReturn(line);
        if (TrimBlanks(name).empty()) throw SheetError("empty line in Order");
        OrderParse.push_back(ParseEnumOrThrow<LiveOps>(name, "live-op"));
    }
}

LiveOps HomeLiveOpsSlot::GetCurrent() const {
    if (OrderParse.empty()) return LiveOps::None;
    int idx = OrderIdx.Value();
    // a stored index past a shortened Order list starts the rotation again
    if (idx < 0 || idx >= static_cast<int>(OrderParse.size())) idx = 0;
    return OrderParse[static_cast<size_t>(idx)];
}

void HomeLiveOpsSlot::MoveToNext() const {
    if (OrderParse.empty()) return;
    int n = static_cast<int>(OrderParse.size());
    // The second modulo keeps the result in 0..n-1 for a negative stored index: with n = 3 and -5
    // stored, -4 % 3 is -1, which becomes 2.
    OrderIdx.Set(((OrderIdx.Value() + 1) % n + n) % n);
}

// An event listed in several slots resolves to the first in sheet order.
const HomeLiveOpsSlot* HomeLiveOpsSheet::FindSlot(LiveOps liveOps) const {
    for (const Slot& s : *this)
        if (std::find(s.OrderParse.begin(), s.OrderParse.end(), liveOps) != s.OrderParse.end()) return &s;
    return nullptr;
}

}  // namespace tidewind
