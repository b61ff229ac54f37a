#include "data/sheets/liveops_sheets.h"

#include <fmt/format.h>

#include <algorithm>

#include "data/sheets/text_split.h"

namespace tidewind {

namespace {

constexpr std::string_view kDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                       "Thursday", "Friday", "Saturday"};

int ParseDay(std::string_view text) {
    for (int d = 0; d < 7; ++d)
        if (EqualsIgnoreCase(kDays[d], TrimBlanks(text))) return d;
    throw SheetError("unknown day of the week: '" + std::string(text) + "'");
}

}  // namespace

UtcTime LiveOpsSheetRow::GlobalAnchor() {
    using namespace std::chrono;
    return UtcTime(sys_days(year(2026) / January / 1) + hours(11));
}

void LiveOpsSheetRow::Read(const SheetJson& j) {
    ReadField(j, "RefreshMinutes", RefreshMinutes);
    ReadField(j, "IntervalMinutes", IntervalMinutes);
    ReadField(j, "Welcome", Welcome);
    ReadField(j, "WeeklyScheduleUtc", WeeklyScheduleUtc);
    ReadField(j, "Sync", Sync);
}

bool LiveOpsSheetRow::HasWeeklySchedule() const {
    return !WeeklyScheduleUtc.empty() && WeeklyScheduleUtc[0] != '-';
}

void LiveOpsSheetRow::OnLoaded() {
    std::string name = EnumName(Id);
    RefreshTimestampUtc = RowPrefTime("RefreshTimestamp_" + name, MinUtcTime());
    JoinTimestampUtc = RowPrefTime("JoinTimestamp_" + name, MinUtcTime());
    IntervalTimestampUtc = RowPrefTime("IntervalTimestamp_" + name, MinUtcTime());
    JoinCount = RowPrefInt("JoinCount_" + name, 0);
    WeeklyMoments.reset();
    if (!HasWeeklySchedule()) return;
    std::vector<WeeklyMoment> moments;
    for (const std::string& raw : SplitText(WeeklyScheduleUtc, '\n')) {
        std::string line = StripCarriageReturn(raw);
        auto parts = SplitText(line, '-');
        if (parts.size() < 2) throw SheetError("weekly moment is day-hour: '" + line + "'");
        auto hour = ParseInvariantInt(parts[1]);
        if (!hour) throw SheetError("weekly moment hour is not an integer: '" + line + "'");
        moments.push_back({ParseDay(parts[0]), *hour});
    }
    WeeklyMoments = std::move(moments);
}

UtcTime LiveOpsSheetRow::GetJoinStartTime(UtcTime now) const {
    using namespace std::chrono;
    if (Sync) {
        auto period = minutes(static_cast<long long>(RefreshMinutes) + IntervalMinutes);
        if (period.count() <= 0) return now;
        auto elapsed = now - GlobalAnchor();
        auto periods = elapsed / period;
        if (elapsed % period < elapsed.zero()) --periods;  // round down before the anchor too
        return GlobalAnchor() + periods * period;
    }
    if (WeeklyMoments) {
        auto today = floor<days>(now);
        int todayDow = static_cast<int>(weekday(sys_days(today)).c_encoding());
        UtcTime latest = MinUtcTime();
        for (const WeeklyMoment& m : *WeeklyMoments) {
            UtcTime at = today + days(m.Day - todayDow) + hours(m.Hour);
            if (at > now) at -= days(7);
            latest = std::max(latest, at);
        }
        return latest;
    }
    return now;
}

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
    OrderIdx = RowPrefInt(fmt::format("HomePopup_{}_OrderIdx", Id), 0);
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
    OrderIdx.Set(((OrderIdx.Value() + 1) % n + n) % n);
}

const HomeLiveOpsSlot* HomeLiveOpsSheet::FindSlot(LiveOps liveOps) const {
    for (const Slot& s : *this)
        if (std::find(s.OrderParse.begin(), s.OrderParse.end(), liveOps) != s.OrderParse.end()) return &s;
    return nullptr;
}

}  // namespace tidewind
