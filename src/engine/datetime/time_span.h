/*
 * Stores a duration as one signed 64-bit tick count and derives every unit from it on request. The
 * constructors and accessors are inline constexpr arithmetic over the TicksPer constants, while
 * the conversions from double, the binary operators and the text forms are defined out of line.
 * Nothing else is stored, so two spans built from different units are equal when their ticks are.
 */
#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tidewind::engine {

// A signed duration in 100-nanosecond ticks.
class TimeSpan {
public:
    static constexpr int64_t TicksPerMillisecond = 10'000;
    static constexpr int64_t TicksPerSecond = 10'000'000;
    static constexpr int64_t TicksPerMinute = 60 * TicksPerSecond;
    static constexpr int64_t TicksPerHour = 60 * TicksPerMinute;
    static constexpr int64_t TicksPerDay = 24 * TicksPerHour;

    constexpr TimeSpan() = default;
    constexpr explicit TimeSpan(int64_t ticks) : _ticks(ticks) {}
    // The parts are summed without range checks, so (0, 90, 0) equals (1, 30, 0) and parts may be
    // negative. The 64-bit constants widen each int before it is multiplied.
    constexpr TimeSpan(int hours, int minutes, int seconds)
        : _ticks(hours * TicksPerHour + minutes * TicksPerMinute + seconds * TicksPerSecond) {}
    constexpr TimeSpan(int days, int hours, int minutes, int seconds, int milliseconds = 0)
        : _ticks(days * TicksPerDay + hours * TicksPerHour + minutes * TicksPerMinute +
                 seconds * TicksPerSecond + milliseconds * TicksPerMillisecond) {}

    static constexpr TimeSpan Zero() { return TimeSpan(); }
    static constexpr TimeSpan MaxValue() { return TimeSpan(INT64_MAX); }
    static constexpr TimeSpan MinValue() { return TimeSpan(INT64_MIN); }
    static constexpr TimeSpan FromTicks(int64_t ticks) { return TimeSpan(ticks); }
    // Out-of-range amounts saturate at MinValue/MaxValue.
    static TimeSpan FromDays(double days);
    static TimeSpan FromHours(double hours);
    static TimeSpan FromMinutes(double minutes);
    static TimeSpan FromSeconds(double seconds);
    static TimeSpan FromMilliseconds(double milliseconds);

    constexpr int64_t Ticks() const { return _ticks; }
    // Whole days, truncated toward zero. The full tick range is under 11 million days, so the cast
    // to int fits.
    constexpr int Days() const { return static_cast<int>(_ticks / TicksPerDay); }
    // Division and remainder both keep the sign, so a negative span has negative parts: minus 90
    // minutes gives Hours -1 and Minutes -30.
    constexpr int Hours() const { return static_cast<int>(_ticks / TicksPerHour % 24); }
    constexpr int Minutes() const { return static_cast<int>(_ticks / TicksPerMinute % 60); }
    constexpr int Seconds() const { return static_cast<int>(_ticks / TicksPerSecond % 60); }
    constexpr int Milliseconds() const { return static_cast<int>(_ticks / TicksPerMillisecond % 1000); }
    // The Total values express the whole span in one unit with its fraction: 36 hours gives
    // TotalDays 1.5, where Days gives 1.
    constexpr double TotalDays() const { return static_cast<double>(_ticks) / TicksPerDay; }
    constexpr double TotalHours() const { return static_cast<double>(_ticks) / TicksPerHour; }
    constexpr double TotalMinutes() const { return static_cast<double>(_ticks) / TicksPerMinute; }
    constexpr double TotalSeconds() const { return static_cast<double>(_ticks) / TicksPerSecond; }
    constexpr double TotalMilliseconds() const { return static_cast<double>(_ticks) / TicksPerMillisecond; }
    TimeSpan Duration() const;

    TimeSpan operator-() const;
    TimeSpan operator+(TimeSpan other) const;
    TimeSpan operator-(TimeSpan other) const;
    TimeSpan operator*(double factor) const;
    TimeSpan operator/(double divisor) const;
    // Goes through operator+, so both forms treat overflow alike.
    TimeSpan& operator+=(TimeSpan other) { return *this = *this + other; }
    TimeSpan& operator-=(TimeSpan other) { return *this = *this - other; }
    constexpr auto operator<=>(const TimeSpan&) const = default;

    // The constant form: [-][d.]hh:mm:ss[.fffffff], e.g. "00:00:00", "1.02:03:04.5000000".
    std::string ToString() const;
    // The constant form and the other invariant forms: "d", "[d.]hh:mm[:ss[.f]]", "d:hh:mm:ss[.f]",
    // each with an optional leading minus and surrounding blanks.
    static std::optional<TimeSpan> TryParse(std::string_view text);

private:
    int64_t _ticks = 0;
};

// Saturating conversion of a tick count held as a double.
int64_t SaturateTicks(double ticks);

}  // namespace tidewind::engine
