/*
 * Does the arithmetic and text conversion of a signed count of 100 ns ticks, in which results that
 * do not fit stop at the int64 limits instead of wrapping. Factories and scaling compute in double
 * and go through SaturateTicks, while sums and differences stay in integers with overflow checks.
 * ToString and TryParse use the form [-][d.]hh:mm:ss[.fffffff], and TryParse accepts several
 * shorter or colon-only layouts as well.
 */
#include "engine/datetime/time_span.h"

#include <fmt/format.h>

#include <cctype>
#include <cmath>
#include <vector>

namespace tidewind::engine {

int64_t SaturateTicks(double ticks) {
    // NaN fails both comparisons below and would reach llround, whose result for it is
    // unspecified.
    if (std::isnan(ticks)) return 0;
    // 2^63 is exactly representable; anything at or beyond it saturates.
    if (ticks >= 9223372036854775807.0) return INT64_MAX;
    if (ticks <= -9223372036854775808.0) return INT64_MIN;
    // Halves round away from zero: 2.5 ticks become 3 and -2.5 become -3.
    return static_cast<int64_t>(std::llround(ticks));
}

namespace {
int64_t AddSaturated(int64_t a, int64_t b) {
    int64_t r;
    // A sum overflows only when both operands have the same sign, so the sign of b tells which
    // limit was passed.
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
    return r;
}
int64_t SubSaturated(int64_t a, int64_t b) {
    int64_t r;
    // A difference overflows only when the signs differ, so a negative b means the upper limit was
    // passed.
    if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? INT64_MAX : INT64_MIN;
    return r;
}
}  // namespace

TimeSpan TimeSpan::FromDays(double days) {
    return TimeSpan(SaturateTicks(days * TicksPerDay));
}
TimeSpan TimeSpan::FromHours(double hours) {
    return TimeSpan(SaturateTicks(hours * TicksPerHour));
}
TimeSpan TimeSpan::FromMinutes(double minutes) {
    return TimeSpan(SaturateTicks(minutes * TicksPerMinute));
}
TimeSpan TimeSpan::FromSeconds(double seconds) {
    return TimeSpan(SaturateTicks(seconds * TicksPerSecond));
}
TimeSpan TimeSpan::FromMilliseconds(double ms) {
    return TimeSpan(SaturateTicks(ms * TicksPerMillisecond));
}

TimeSpan TimeSpan::Duration() const {
    return _ticks < 0 ? -*this : *this;
}
TimeSpan TimeSpan::operator-() const {
    // The lowest value has no positive counterpart in int64, so it becomes the highest. Duration
    // relies on this to return nothing negative.
    return TimeSpan(_ticks == INT64_MIN ? INT64_MAX : -_ticks);
}
TimeSpan TimeSpan::operator+(TimeSpan other) const {
    return TimeSpan(AddSaturated(_ticks, other._ticks));
}
TimeSpan TimeSpan::operator-(TimeSpan other) const {
    return TimeSpan(SubSaturated(_ticks, other._ticks));
}
// The count passes through double, so beyond 2^53 ticks, about 28 years, the lowest digits may
// change even with a factor of 1.
TimeSpan TimeSpan::operator*(double factor) const {
    return TimeSpan(SaturateTicks(static_cast<double>(_ticks) * factor));
}
TimeSpan TimeSpan::operator/(double divisor) const {
    // With IEEE doubles a zero divisor gives an infinity, which saturates, or NaN for 0 / 0, which
    // becomes 0.
    return TimeSpan(SaturateTicks(static_cast<double>(_ticks) / divisor));
}

std::string TimeSpan::ToString() const {
    // Unsigned magnitude so that MinValue prints instead of overflowing.
    uint64_t mag = _ticks < 0 ? 0 - static_cast<uint64_t>(_ticks) : static_cast<uint64_t>(_ticks);
    uint64_t days = mag / TicksPerDay;
    uint64_t rest = mag % TicksPerDay;
    std::string out = _ticks < 0 ? "-" : "";
    // Days and fraction appear only when nonzero: a day and a half is 1.12:00:00, and minus half a
    // second is -00:00:00.5000000.
    if (days > 0) out += fmt::format("{}.", days);
    out += fmt::format("{:02}:{:02}:{:02}", rest / TicksPerHour, rest / TicksPerMinute % 60,
                       rest / TicksPerSecond % 60);
    if (uint64_t fraction = rest % TicksPerSecond) out += fmt::format(".{:07}", fraction);
    return out;
}

std::optional<TimeSpan> TimeSpan::TryParse(std::string_view text) {
    auto isBlank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    // Split into digit runs and the separators between them.
    std::vector<std::string_view> numbers;
    std::string separators;
    size_t i = 0;
    while (true) {
        size_t start = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        // A separator at either end or two in a row leave an empty run, which is refused. Ten
        // digits at most keep value() far from overflowing.
        if (i == start || i - start > 10) return std::nullopt;
        numbers.push_back(text.substr(start, i - start));
        if (i == text.size()) break;
        if (text[i] != ':' && text[i] != '.') return std::nullopt;
        // The separators alone, in order, later choose the layout: "1.02:03:04" leaves ".::".
        separators += text[i++];
    }
    auto value = [](std::string_view digits) {
        uint64_t v = 0;
        for (char c : digits) v = v * 10 + static_cast<uint64_t>(c - '0');
        return v;
    };
    // The accepted layouts, by their separators: days, hours:minutes[:seconds[.fraction]],
    // with days before a point or, in the four-part form, before a colon.
    struct Layout {
        std::string_view separators;
        bool days, seconds, fraction;
    };
    static constexpr Layout layouts[] = {
        {"", true, false, false},   {":", false, false, false}, {"::", false, true, false},
        {"::.", false, true, true}, {".:", true, false, false}, {".::", true, true, false},
        {".::.", true, true, true}, {":::", true, true, false}, {":::.", true, true, true},
    };
    const Layout* layout = nullptr;
    // A bare number counts as days, so "5" is five days. "1.5" has no matching layout and is
    // refused.
    for (const auto& l : layouts)
        if (l.separators == separators) layout = &l;
    if (!layout) return std::nullopt;
    // n walks the numbers in text order; each layout's flags add up to exactly one more than its
    // separators, so it stays within the vector.
    size_t n = 0;
    uint64_t days = layout->days ? value(numbers[n++]) : 0;
    uint64_t hours = 0, minutes = 0, seconds = 0, fraction = 0;
    if (!separators.empty()) {
        hours = value(numbers[n++]);
        minutes = value(numbers[n++]);
    }
    if (layout->seconds) seconds = value(numbers[n++]);
    if (layout->fraction) {
        std::string_view digits = numbers[n++];
        if (digits.size() > 7) return std::nullopt;
        fraction = value(digits);
        // Digits are scaled to ticks: "5" is padded six times to 5000000.
        for (size_t k = digits.size(); k < 7; ++k) fraction *= 10;
    }
    // Parts do not carry over, so "24:00" is refused instead of becoming one day.
    if (hours > 23 || minutes > 59 || seconds > 59) return std::nullopt;
    // Whole days in the largest span; checking them first keeps the unsigned sum below from
    // wrapping.
    if (days > 10'675'199) return std::nullopt;
    uint64_t ticks = days * TicksPerDay + hours * TicksPerHour + minutes * TicksPerMinute +
                     seconds * TicksPerSecond + fraction;
    // The negative side reaches one tick further (MinValue).
    if (ticks > static_cast<uint64_t>(INT64_MAX) + (negative ? 1 : 0)) return std::nullopt;
    // Negated while unsigned, so that 2^63, which int64 cannot hold as a positive number, still
    // turns into the lowest value.
    return TimeSpan(negative ? static_cast<int64_t>(0 - ticks) : static_cast<int64_t>(ticks));
}

}  // namespace tidewind::engine
