#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/datetime/time_span.h"

namespace tidewind::engine {

enum class DayOfWeek { Sunday = 0, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

// An instant with the UTC offset it was taken in; ticks count 100 ns from 0001-01-01 00:00.
// Comparisons are by instant; EqualsExact also compares the offset. Arithmetic that would
// leave years 1..9999 saturates at the edge instead of failing.
class DateTimeOffset {
public:
    static constexpr int64_t MaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999
    static constexpr int64_t UnixEpochTicks = 621'355'968'000'000'000;
    static constexpr int MaxOffsetMinutes = 14 * 60;

    constexpr DateTimeOffset() = default;
    // Clock ticks as read on a clock at the given offset (whole minutes, within +-14 h).
    DateTimeOffset(int64_t clockTicks, TimeSpan offset);
    // Throws std::out_of_range for a date or time that does not exist.
    DateTimeOffset(int year, int month, int day, int hour, int minute, int second, TimeSpan offset);

    static DateTimeOffset UtcNow();
    // The system clock in the system's local offset.
    static DateTimeOffset Now();
    static constexpr DateTimeOffset MinValue() { return DateTimeOffset(); }
    static DateTimeOffset MaxValue() { return DateTimeOffset(MaxTicks, TimeSpan()); }
    static DateTimeOffset FromUnixTimeSeconds(int64_t seconds);
    static DateTimeOffset FromUnixTimeMilliseconds(int64_t milliseconds);
    // The system's local offset at the given instant.
    static TimeSpan LocalOffsetAt(int64_t utcTicks);

    int64_t Ticks() const { return _utcTicks + _offsetMinutes * TimeSpan::TicksPerMinute; }
    int64_t UtcTicks() const { return _utcTicks; }
    TimeSpan Offset() const { return TimeSpan(_offsetMinutes * TimeSpan::TicksPerMinute); }
    int64_t ToUnixTimeSeconds() const;
    int64_t ToUnixTimeMilliseconds() const;

    DateTimeOffset ToUniversalTime() const { return ToOffset(TimeSpan()); }
    DateTimeOffset ToLocalTime() const;
    DateTimeOffset ToOffset(TimeSpan offset) const;

    // Parts of the clock time in this value's own offset.
    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const;
    int Minute() const;
    int Second() const;
    int Millisecond() const;
    int DayOfYear() const;
    engine::DayOfWeek DayOfWeek() const;
    // Midnight of this value's clock date, same offset.
    DateTimeOffset Date() const;
    TimeSpan TimeOfDay() const;

    DateTimeOffset Add(TimeSpan span) const;
    DateTimeOffset AddTicks(int64_t ticks) const { return Add(TimeSpan(ticks)); }
    DateTimeOffset AddDays(double days) const { return Add(TimeSpan::FromDays(days)); }
    DateTimeOffset AddHours(double hours) const { return Add(TimeSpan::FromHours(hours)); }
    DateTimeOffset AddMinutes(double minutes) const { return Add(TimeSpan::FromMinutes(minutes)); }
    DateTimeOffset AddSeconds(double seconds) const { return Add(TimeSpan::FromSeconds(seconds)); }
    DateTimeOffset AddMilliseconds(double ms) const { return Add(TimeSpan::FromMilliseconds(ms)); }
    DateTimeOffset operator+(TimeSpan span) const { return Add(span); }
    DateTimeOffset operator-(TimeSpan span) const { return Add(-span); }
    DateTimeOffset& operator+=(TimeSpan span) { return *this = Add(span); }
    DateTimeOffset& operator-=(TimeSpan span) { return *this = Add(-span); }
    TimeSpan operator-(const DateTimeOffset& other) const { return TimeSpan(_utcTicks - other._utcTicks); }

    bool operator==(const DateTimeOffset& other) const { return _utcTicks == other._utcTicks; }
    std::strong_ordering operator<=>(const DateTimeOffset& other) const {
        return _utcTicks <=> other._utcTicks;
    }
    bool EqualsExact(const DateTimeOffset& other) const {
        return _utcTicks == other._utcTicks && _offsetMinutes == other._offsetMinutes;
    }

    // Round-trip form: 2025-03-01T09:30:00.0000000+00:00.
    std::string ToRoundTripString() const;
    // Invariant general form: 03/01/2025 09:30:00 +00:00.
    std::string ToString() const;
    // The round-trip form and the other invariant forms: yyyy-MM-dd or yyyy/MM/dd, MM/dd/yyyy, each
    // with an optional time (T or blank, hh:mm[:ss[.fffffff]], AM/PM after the US form) and offset
    // (Z, GMT, UTC, +hh:mm, +hhmm, +hh); and "ddd, dd MMM yyyy hh:mm:ss GMT". Text without an offset
    // is local time.
    static std::optional<DateTimeOffset> TryParse(std::string_view text);

private:
    int64_t _utcTicks = 0;
    int _offsetMinutes = 0;
};

}  // namespace tidewind::engine
