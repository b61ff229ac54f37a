/*
 * Stores an instant as UTC ticks plus an offset in minutes, and converts it to and from calendar
 * parts, Unix time and text. Calendar work goes through a day number counted from 0001-01-01:
 * DayNumber makes it from a date and FromDayNumber takes it apart again. The parts are read from
 * Ticks(), the clock reading with the offset added. Constructors throw on bad input, arithmetic
 * and Unix conversions saturate, and TryParse returns nothing. The current time comes from the
 * system clock, or from an instant set by StartClockAt, held in two atomics shared by all threads.
 */
#include "engine/datetime/date_time_offset.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <ctime>
#include <stdexcept>

#include "engine/datetime/clock_start.h"

namespace tidewind::engine {
namespace {
constexpr int64_t kTicksPerMinute = TimeSpan::TicksPerMinute;

// Days since 0001-01-01 of a proleptic Gregorian date.
int64_t DayNumber(int y, int m, int d) {
    // Years are counted from March here, which puts the leap day last and makes January and
    // February belong to the year before.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Days from 1 March to the start of the month come from (153 * n + 2) / 5 with March as 0:
    // April gives 31, May 61.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years or 146097 days. For 0001-01-01 the era and its year are 0 and doy is
    // 306, and 306 - 719468 + 719162 = 0, the first day number.
    return era * 146097 + doe - 719468 + 719162;  // from 1970-01-01, then shift to year 1
}

struct Civil {
    int year, month, day;
};
// The inverse of DayNumber, by the same March-based years and 400-year eras. Day 0 gives doe 306,
// year 0 of the era and month index 10, which turns back into 1 January of year 1.
Civil FromDayNumber(int64_t dayNumber) {
    int64_t z = dayNumber - 719162 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Leap days are taken out before dividing by 365. The last term matters on an era's final day:
    // 146096 - 100 + 4 would give year 400, and one less gives 399.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(yoe + era * 400 + (m <= 2)), m, d};
}

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
int DaysInMonth(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}
// The month is tested before DaysInMonth runs, since it indexes a table of twelve.
bool ValidDate(int y, int mo, int d) {
    return y >= 1 && y <= 9999 && mo >= 1 && mo <= 12 && d >= 1 && d <= DaysInMonth(y, mo);
}

// Valid offsets keep both the instant and the clock reading inside years 1..9999.
bool InRange(int64_t utcTicks, int offsetMinutes) {
    int64_t clock = utcTicks + offsetMinutes * kTicksPerMinute;
    return utcTicks >= 0 && utcTicks <= DateTimeOffset::MaxTicks && clock >= 0 &&
           clock <= DateTimeOffset::MaxTicks;
}

// Offsets are held as whole minutes, so one with a part of a minute is refused instead of rounded.
// Callers get std::out_of_range, ToOffset's included.
int OffsetMinutesOf(TimeSpan offset) {
    if (offset.Ticks() % kTicksPerMinute != 0) throw std::out_of_range("offset must be whole minutes");
    int64_t minutes = offset.Ticks() / kTicksPerMinute;
    if (minutes < -DateTimeOffset::MaxOffsetMinutes || minutes > DateTimeOffset::MaxOffsetMinutes)
        throw std::out_of_range("offset beyond 14 hours");
    return static_cast<int>(minutes);
}

// A started clock: the instant it was started at, and the steady reading of that moment (0: the
// system clock). Atomics, since any thread may read the time.
std::atomic<int64_t> startedAtTicks{0};
// Read only after startedAtTicks was found nonzero; StartClockAt writes the two in the opposite
// order.
std::atomic<int64_t> startedAtSteadyNs{0};

int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t SystemUtcTicks() {
    // The acquire load pairs with the release store in StartClockAt, so a reader that sees the
    // start instant also sees the steady reading stored before it. Nanoseconds divided by 100 are
    // ticks.
    if (int64_t at = startedAtTicks.load(std::memory_order_acquire))
        return at + (SteadyNs() - startedAtSteadyNs.load(std::memory_order_relaxed)) / 100;
    auto since = std::chrono::system_clock::now().time_since_epoch();
    return DateTimeOffset::UnixEpochTicks +
           std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
}
}  // namespace

// Takes a clock reading and stores the instant: 02:00 at +02:00 becomes 00:00 UTC. A reading near
// either end of the calendar is refused if its instant falls outside, such as 0001-01-01 00:00 at
// +01:00.
DateTimeOffset::DateTimeOffset(int64_t clockTicks, TimeSpan offset) {
    int minutes = OffsetMinutesOf(offset);
    int64_t utc = clockTicks - minutes * kTicksPerMinute;
    if (clockTicks < 0 || clockTicks > MaxTicks || !InRange(utc, minutes))
        throw std::out_of_range("date outside years 1..9999");
    _utcTicks = utc;
    _offsetMinutes = minutes;
}

DateTimeOffset::DateTimeOffset(int year, int month, int day, int hour, int minute, int second,
                               TimeSpan offset)
    : DateTimeOffset(
          [&] {
              // The checks sit in a lambda because a delegating constructor runs nothing of its
              // own before its target. They must come before DayNumber, which would turn 31 April
              // into 1 May without complaint.
              if (!ValidDate(year, month, day) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
                  second < 0 || second > 59)
                  throw std::out_of_range("no such date or time");
              return DayNumber(year, month, day) * TimeSpan::TicksPerDay + hour * TimeSpan::TicksPerHour +
                     minute * kTicksPerMinute + second * TimeSpan::TicksPerSecond;
          }(),
          offset) {}

DateTimeOffset DateTimeOffset::UtcNow() {
    DateTimeOffset result;
    result._utcTicks = SystemUtcTicks();
    return result;
}

void StartClockAt(std::optional<DateTimeOffset> instant) {
    // Stored first, so that the release store below publishes it together with the instant.
    startedAtSteadyNs.store(SteadyNs(), std::memory_order_relaxed);
    // Zero means the system clock, so an instant at tick 0 is moved up by one tick, 100 ns.
    startedAtTicks.store(instant ? std::max<int64_t>(instant->UtcTicks(), 1) : 0, std::memory_order_release);
}

DateTimeOffset DateTimeOffset::Now() {
    return UtcNow().ToLocalTime();
}

// ToLocalTime passes the result to ToOffset, which throws for odd seconds or more than 14 hours;
// cutting to whole minutes and clamping keep it from throwing. A failed lookup counts as UTC.
TimeSpan DateTimeOffset::LocalOffsetAt(int64_t utcTicks) {
    int64_t seconds = utcTicks / TimeSpan::TicksPerSecond - UnixEpochTicks / TimeSpan::TicksPerSecond;
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&t, &local)) return TimeSpan();
    long minutes = std::clamp<long>(local.tm_gmtoff / 60, -MaxOffsetMinutes, MaxOffsetMinutes);
    return TimeSpan(minutes * kTicksPerMinute);
}

DateTimeOffset DateTimeOffset::FromUnixTimeSeconds(int64_t seconds) {
    // Clamped before the multiplication, which could overflow otherwise. The bounds are the first
    // and last whole seconds of years 1 to 9999.
    return FromUnixTimeMilliseconds(std::clamp<int64_t>(seconds, -62'135'596'800, 253'402'300'799) * 1000);
}

DateTimeOffset DateTimeOffset::FromUnixTimeMilliseconds(int64_t ms) {
    ms = std::clamp<int64_t>(ms, -62'135'596'800'000, 253'402'300'799'999);
    DateTimeOffset result;
    result._utcTicks = UnixEpochTicks + ms * TimeSpan::TicksPerMillisecond;
    return result;
}

// Rounds down, also before 1970, where plain division would round towards zero: one tick before
// the epoch gives -1, not 0.
int64_t DateTimeOffset::ToUnixTimeSeconds() const {
    int64_t t = _utcTicks - UnixEpochTicks;
    return t >= 0 ? t / TimeSpan::TicksPerSecond
                  : -((-t + TimeSpan::TicksPerSecond - 1) / TimeSpan::TicksPerSecond);
}

int64_t DateTimeOffset::ToUnixTimeMilliseconds() const {
    int64_t t = _utcTicks - UnixEpochTicks;
    constexpr int64_t unit = TimeSpan::TicksPerMillisecond;
    // The same rounding down: -10001 ticks become -((10001 + 9999) / 10000) = -2 ms.
    return t >= 0 ? t / unit : -((-t + unit - 1) / unit);
}

DateTimeOffset DateTimeOffset::ToLocalTime() const {
    return ToOffset(LocalOffsetAt(_utcTicks));
}

// Keeps the instant and changes only the offset, except at the edges: MinValue moved to -01:00
// would read an hour before year 1, so its instant rises by one hour and the clock reads
// 0001-01-01 00:00.
DateTimeOffset DateTimeOffset::ToOffset(TimeSpan offset) const {
    int minutes = OffsetMinutesOf(offset);
    DateTimeOffset result;
    // The clock reading must stay inside the calendar; saturate the instant if not.
    result._utcTicks = std::clamp<int64_t>(_utcTicks, std::max<int64_t>(0, -minutes * kTicksPerMinute),
                                           std::min<int64_t>(MaxTicks, MaxTicks - minutes * kTicksPerMinute));
    result._offsetMinutes = minutes;
    return result;
}

DateTimeOffset DateTimeOffset::Add(TimeSpan span) const {
    int64_t offsetTicks = _offsetMinutes * kTicksPerMinute;
    // The limits depend on the offset, because the clock reading has to stay in the calendar as
    // well as the instant.
    int64_t low = std::max<int64_t>(0, -offsetTicks),
            high = std::min<int64_t>(MaxTicks, MaxTicks - offsetTicks);
    int64_t utc;
    // On overflow utc holds a wrapped value that the clamp below would misplace, so the edge is
    // picked by the span's sign.
    if (__builtin_add_overflow(_utcTicks, span.Ticks(), &utc)) utc = span.Ticks() > 0 ? high : low;
    DateTimeOffset result = *this;
    result._utcTicks = std::clamp(utc, low, high);
    return result;
}

// Ticks() already includes the offset and is not negative, so the divisions and remainders in
// these accessors round down to the part wanted.
int DateTimeOffset::Year() const {
    return FromDayNumber(Ticks() / TimeSpan::TicksPerDay).year;
}
int DateTimeOffset::Month() const {
    return FromDayNumber(Ticks() / TimeSpan::TicksPerDay).month;
}
int DateTimeOffset::Day() const {
    return FromDayNumber(Ticks() / TimeSpan::TicksPerDay).day;
}
int DateTimeOffset::Hour() const {
    return static_cast<int>(Ticks() / TimeSpan::TicksPerHour % 24);
}
int DateTimeOffset::Minute() const {
    return static_cast<int>(Ticks() / kTicksPerMinute % 60);
}
int DateTimeOffset::Second() const {
    return static_cast<int>(Ticks() / TimeSpan::TicksPerSecond % 60);
}
int DateTimeOffset::Millisecond() const {
    return static_cast<int>(Ticks() / TimeSpan::TicksPerMillisecond % 1000);
}
int DateTimeOffset::DayOfYear() const {
    int64_t day = Ticks() / TimeSpan::TicksPerDay;
    // Counted from the day number of 1 January, plus one so that the first day is 1; 1 February
    // gives 32.
    return static_cast<int>(day - DayNumber(FromDayNumber(day).year, 1, 1)) + 1;
}
// The cast needs engine:: because the plain name means this method inside the class.
DayOfWeek DateTimeOffset::DayOfWeek() const {
    // 0001-01-01 was a Monday.
    return static_cast<engine::DayOfWeek>((Ticks() / TimeSpan::TicksPerDay + 1) % 7);
}
DateTimeOffset DateTimeOffset::Date() const {
    DateTimeOffset result = *this;
    // The clock's time of day is taken off the instant while the offset stays. 01:30 +02:00 is
    // 23:30 UTC the day before; less 1:30 it is 22:00 UTC, which reads 00:00 +02:00.
    result._utcTicks -= Ticks() % TimeSpan::TicksPerDay;
    return result;
}
TimeSpan DateTimeOffset::TimeOfDay() const {
    return TimeSpan(Ticks() % TimeSpan::TicksPerDay);
}

namespace {
std::string OffsetText(int minutes) {
    // The sign is written apart from the digits, or -30 minutes would lose it: -30 / 60 is 0.
    int magnitude = minutes < 0 ? -minutes : minutes;
    return fmt::format("{}{:02}:{:02}", minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
}
}  // namespace

// Keeps all seven digits of the fraction and the offset, so ParseIso can restore the value
// exactly; ToString drops the fraction.
std::string DateTimeOffset::ToRoundTripString() const {
    int64_t ticks = Ticks();
    Civil c = FromDayNumber(ticks / TimeSpan::TicksPerDay);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:07}{}", c.year, c.month, c.day, Hour(),
                       Minute(), Second(), ticks % TimeSpan::TicksPerSecond, OffsetText(_offsetMinutes));
}

std::string DateTimeOffset::ToString() const {
    Civil c = FromDayNumber(Ticks() / TimeSpan::TicksPerDay);
    return fmt::format("{:02}/{:02}/{:04} {:02}:{:02}:{:02} {}", c.month, c.day, c.year, Hour(), Minute(),
                       Second(), OffsetText(_offsetMinutes));
}

namespace {
// A small cursor over the text being parsed.
struct Cursor {
    std::string_view s;
    size_t i = 0;

    bool AtEnd() const { return i >= s.size(); }
    // Yields '\0' at the end, so callers can test the next character without a length check.
    char Peek() const { return AtEnd() ? '\0' : s[i]; }
    bool Eat(char c) {
        if (Peek() != c) return false;
        ++i;
        return true;
    }
    void SkipBlanks() {
        while (!AtEnd() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    }
    // minDigits..maxDigits decimal digits.
    bool Number(int minDigits, int maxDigits, int& out) {
        size_t start = i;
        int v = 0;
        while (!AtEnd() && std::isdigit(static_cast<unsigned char>(s[i])) &&
               static_cast<int>(i - start) < maxDigits)
            v = v * 10 + (s[i++] - '0');
        if (static_cast<int>(i - start) < minDigits) {
            // On failure the cursor goes back and out is left alone; ParseOffset counts on both
            // when the minutes are absent.
            i = start;
            return false;
        }
        out = v;
        return true;
    }
    // A word in any case, e.g. "GMT", "PM".
    bool Word(std::string_view w) {
        // Only the text is upper-cased, so w has to be given in capitals. The cursor moves on a
        // full match alone.
        if (s.size() - i < w.size()) return false;
        for (size_t k = 0; k < w.size(); ++k)
            if (std::toupper(static_cast<unsigned char>(s[i + k])) != w[k]) return false;
        i += w.size();
        return true;
    }
};

struct Parsed {
    int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int64_t fraction = 0;
    // Empty when the text names no offset, which TryParse reads as local time.
    std::optional<int> offsetMinutes;
};

// Checks digit counts, not ranges: TryParse tests those later, after ParseAmPm has had its chance
// to change the hour.
bool ParseTime(Cursor& c, Parsed& p) {
    if (!c.Number(1, 2, p.hour) || !c.Eat(':') || !c.Number(2, 2, p.minute)) return false;
    if (c.Eat(':')) {
        if (!c.Number(2, 2, p.second)) return false;
        if (c.Eat('.')) {
            size_t start = c.i;
            int64_t v = 0;
            while (!c.AtEnd() && std::isdigit(static_cast<unsigned char>(c.Peek())) && c.i - start < 7)
                v = v * 10 + (c.s[c.i++] - '0');
            size_t digits = c.i - start;
            if (digits == 0) return false;
            // Pads the fraction to ticks: ".5" becomes 5000000. An eighth digit is left unread and
            // makes ParseOffset refuse the text.
            for (size_t k = digits; k < 7; ++k) v *= 10;
            p.fraction = v;
        }
    }
    return true;
}

bool ParseOffset(Cursor& c, Parsed& p) {
    c.SkipBlanks();
    if (c.AtEnd()) return true;
    if (c.Word("Z") || c.Word("GMT") || c.Word("UTC")) {
        p.offsetMinutes = 0;
        return true;
    }
    int sign = c.Eat('+') ? 1 : c.Eat('-') ? -1 : 0;
    if (sign == 0) return false;
    int hours = 0, minutes = 0;
    if (!c.Number(1, 2, hours)) return false;
    if (c.Eat(':')) {
        if (!c.Number(2, 2, minutes)) return false;
    } else {
        // The minutes are optional here, so the result is ignored: "+0530" gives 5 and 30, "+05"
        // keeps 0.
        c.Number(2, 2, minutes);
    }
    if (minutes > 59) return false;
    // The sign covers hours and minutes together, so -05:30 is -330. The 14-hour limit is applied
    // by TryParse.
    p.offsetMinutes = sign * (hours * 60 + minutes);
    return true;
}

bool ParseAmPm(Cursor& c, Parsed& p) {
    size_t save = c.i;
    c.SkipBlanks();
    bool pm = c.Word("PM");
    if (!pm && !c.Word("AM")) {
        // No marker is no error: the cursor returns and the hour stands as a 24-hour one.
        c.i = save;
        return true;
    }
    if (p.hour < 1 || p.hour > 12) return false;
    // The remainder turns 12 into 0 first, so 12 AM is 0, 12 PM is 12 and 3 PM is 15.
    p.hour = p.hour % 12 + (pm ? 12 : 0);
    return true;
}

// yyyy-MM-dd[(T| )time][offset], also with '/'.
bool ParseIso(Cursor& c, Parsed& p) {
    if (!c.Number(4, 4, p.year)) return false;
    char sep = c.Peek();
    // The second separator has to be the same as the first, so 2025-03/01 is refused.
    if ((sep != '-' && sep != '/') || !c.Eat(sep) || !c.Number(1, 2, p.month) || !c.Eat(sep) ||
        !c.Number(1, 2, p.day))
        return false;
    if (c.Eat('T')) {
        if (!ParseTime(c, p)) return false;
    } else {
        size_t save = c.i;
        c.SkipBlanks();
        // After a blank the time is optional, as an offset may follow directly. A malformed time
        // still fails, since ParseOffset then meets its first digit.
        if (!std::isdigit(static_cast<unsigned char>(c.Peek())) || !ParseTime(c, p)) c.i = save;
    }
    return ParseOffset(c, p);
}

// MM/dd/yyyy[ time[ AM|PM]][ offset].
bool ParseUs(Cursor& c, Parsed& p) {
    if (!c.Number(1, 2, p.month) || !c.Eat('/') || !c.Number(1, 2, p.day) || !c.Eat('/') ||
        !c.Number(4, 4, p.year))
        return false;
    size_t save = c.i;
    c.SkipBlanks();
    if (std::isdigit(static_cast<unsigned char>(c.Peek()))) {
        if (!ParseTime(c, p) || !ParseAmPm(c, p)) return false;
    } else {
        c.i = save;
    }
    return ParseOffset(c, p);
}

// ddd, dd MMM yyyy HH:mm:ss GMT
bool ParseRfc1123(Cursor& c, Parsed& p) {
    static constexpr std::array<std::string_view, 7> days = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
    static constexpr std::array<std::string_view, 12> months = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                                "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    bool dayName = false;
    // Once one name matches, the || skips further calls of Word, so a single name is consumed. It
    // is not compared with the date.
    for (auto d : days) dayName = dayName || c.Word(d);
    if (!dayName || !c.Eat(',')) return false;
    c.SkipBlanks();
    if (!c.Number(1, 2, p.day)) return false;
    c.SkipBlanks();
    // Parsed starts with month 1, but the loop below uses 0 as "not found yet".
    p.month = 0;
    for (size_t m = 0; m < months.size() && p.month == 0; ++m)
        if (c.Word(months[m])) p.month = static_cast<int>(m) + 1;
    if (p.month == 0) return false;
    c.SkipBlanks();
    if (!c.Number(4, 4, p.year)) return false;
    c.SkipBlanks();
    return ParseTime(c, p) && ParseOffset(c, p);
}
}  // namespace

std::optional<DateTimeOffset> DateTimeOffset::TryParse(std::string_view text) {
    // Each layout starts over with a new cursor and new fields, so what a failed parser has read
    // does not leak into the next one.
    for (auto parser : {ParseIso, ParseUs, ParseRfc1123}) {
        Cursor c{text};
        c.SkipBlanks();
        Parsed p;
        if (!parser(c, p)) continue;
        c.SkipBlanks();
        if (!c.AtEnd()) continue;
        if (!ValidDate(p.year, p.month, p.day) || p.hour > 23 || p.minute > 59 || p.second > 59) continue;
        int64_t clock = DayNumber(p.year, p.month, p.day) * TimeSpan::TicksPerDay +
                        p.hour * TimeSpan::TicksPerHour + p.minute * kTicksPerMinute +
                        p.second * TimeSpan::TicksPerSecond + p.fraction;
        int offset;
        if (p.offsetMinutes) {
            offset = *p.offsetMinutes;
        } else {
            // Local clock time: the offset in force at that reading (two steps cover a DST change).
            int64_t guess = LocalOffsetAt(clock).Ticks();
            // Say the offset goes from +01:00 to +02:00 at 01:00 UTC. For a reading of 01:30 the
            // first lookup, taking it as UTC, gives +02:00; the second asks at 23:30 UTC and gets
            // the right +01:00.
            offset = static_cast<int>(LocalOffsetAt(clock - guess).Ticks() / kTicksPerMinute);
        }
        if (offset < -MaxOffsetMinutes || offset > MaxOffsetMinutes) continue;
        int64_t utc = clock - offset * kTicksPerMinute;
        // Text whose instant leaves the calendar is refused, not saturated, as with
        // 0001-01-01T00:00+01:00.
        if (!InRange(utc, offset)) continue;
        DateTimeOffset result;
        result._utcTicks = utc;
        result._offsetMinutes = offset;
        return result;
    }
    return std::nullopt;
}

}  // namespace tidewind::engine
