/*
 * Checks time spans and dates with offsets: their text forms, their arithmetic at the limits and
 * the clock behind the current time. Values are written out and parsed back, and tables list the
 * accepted and the rejected texts. Dates compare by instant, while EqualsExact also demands the
 * same offset, and the tests use whichever matches the claim. The last test starts the clock at a
 * chosen instant, after which both UtcNow and Now follow it.
 */
#include <gtest/gtest.h>

#include "engine/datetime/date_time_offset.h"
#include "engine/datetime/clock_start.h"

using namespace tidewind::engine;

TEST(TimeSpanTest, ConstantFormRoundTrips) {
    struct Case {
        TimeSpan span;
        const char* text;
    };
    // The arguments are days, hours, minutes, seconds and milliseconds; a single one counts ticks
    // of 100 nanoseconds, hence seven decimals. The smallest span lies one tick further from zero
    // than the largest, so its magnitude does not fit as a positive span and needs care both in
    // writing and in parsing.
    const Case cases[] = {
        {TimeSpan(), "00:00:00"},
        {TimeSpan(1, 2, 3, 4, 500), "1.02:03:04.5000000"},
        {-TimeSpan(1, 2, 3, 4, 500), "-1.02:03:04.5000000"},
        {TimeSpan(1), "00:00:00.0000001"},
        {TimeSpan::FromHours(25), "1.01:00:00"},
        {TimeSpan::MaxValue(), "10675199.02:48:05.4775807"},
        {TimeSpan::MinValue(), "-10675199.02:48:05.4775808"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.span.ToString(), c.text);
        EXPECT_EQ(TimeSpan::TryParse(c.text), c.span) << c.text;
    }
}

TEST(TimeSpanTest, ParsesOtherInvariantFormsAndRejectsTheRest) {
    struct Case {
        const char* text;
        std::optional<TimeSpan> span;
    };
    // A lone number means days and two parts mean hours and minutes. Hours stop at 23 and minutes
    // at 59, a fraction has at most seven digits, and a number too large for a span is refused
    // instead of saturating.
    const Case cases[] = {
        {"1.02:03:04", TimeSpan(1, 2, 3, 4)},
        {"5", TimeSpan::FromDays(5)},
        {"02:03", TimeSpan(2, 3, 0)},
        {" 2:03:04.5 ", TimeSpan(0, 2, 3, 4, 500)},
        {"1:02:03:04", TimeSpan(1, 2, 3, 4)},
        {"-00:00:01", -TimeSpan::FromSeconds(1)},
        {"word", std::nullopt},
        {"", std::nullopt},
        {"24:00:00", std::nullopt},
        {"00:60", std::nullopt},
        {"1.", std::nullopt},
        {"00:00:00.12345678", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(TimeSpan::TryParse(c.text), c.span) << c.text;
}

TEST(TimeSpanTest, FactoriesSaturateInsteadOfOverflowing) {
    // A second has 10,000,000 ticks, so 1.5 seconds are 15,000,000.
    EXPECT_EQ(TimeSpan::FromSeconds(1.5).Ticks(), 15'000'000);
    EXPECT_EQ(TimeSpan::FromDays(1e300), TimeSpan::MaxValue());
    // Adding one tick to the largest span stays there instead of wrapping round to a negative one.
    EXPECT_EQ(TimeSpan::MaxValue() + TimeSpan(1), TimeSpan::MaxValue());
    EXPECT_DOUBLE_EQ(TimeSpan::FromMinutes(90).TotalHours(), 1.5);
}

TEST(DateTimeOffsetTest, RoundTripFormKeepsInstantAndOffset) {
    // Covers a leap day with a negative half-hour offset and a fraction, the largest offset of 14
    // hours, and both ends of the calendar.
    const DateTimeOffset values[] = {
        DateTimeOffset(2025, 3, 1, 9, 30, 0, TimeSpan()),
        DateTimeOffset(2024, 2, 29, 23, 59, 59, TimeSpan(-5, -30, 0)) + TimeSpan(1234567),
        DateTimeOffset(2030, 12, 31, 0, 0, 0, TimeSpan(14, 0, 0)),
        DateTimeOffset::MinValue(),
        DateTimeOffset::MaxValue(),
    };
    EXPECT_EQ(values[0].ToRoundTripString(), "2025-03-01T09:30:00.0000000+00:00");
    // The 1,234,567 ticks added to a whole second show up as the fraction .1234567.
    EXPECT_EQ(values[1].ToRoundTripString(), "2024-02-29T23:59:59.1234567-05:30");
    EXPECT_EQ(values[3].ToRoundTripString(), "0001-01-01T00:00:00.0000000+00:00");
    for (const auto& v : values) {
        for (const auto& text : {v.ToRoundTripString(), v.ToString()}) {
            auto parsed = DateTimeOffset::TryParse(text);
            ASSERT_TRUE(parsed) << text;
            // The general form drops the fraction.
            EXPECT_TRUE(parsed->EqualsExact(
                text == v.ToString() ? v - TimeSpan(v.Ticks() % TimeSpan::TicksPerSecond) : v))
                << text;
        }
    }
}

TEST(DateTimeOffsetTest, ParsesInvariantForms) {
    // This is 07:30 UTC. The comparison in the loop goes by instant, so the text ending in Z
    // matches although its offset is zero.
    const auto expected = DateTimeOffset(2025, 3, 1, 9, 30, 0, TimeSpan(2, 0, 0));
    for (const char* text : {"2025-03-01T09:30:00+02:00", "2025-03-01 09:30+0200",
                             "03/01/2025 09:30:00 +02:00", "3/1/2025 9:30 AM +02", "2025/03/01T07:30:00Z"}) {
        auto parsed = DateTimeOffset::TryParse(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(*parsed, expected) << text;
    }
    auto rfc = DateTimeOffset::TryParse("Sat, 01 Mar 2025 07:30:00 GMT");
    ASSERT_TRUE(rfc);
    // GMT must give offset zero, so the exact comparison is made with the same instant moved to
    // UTC.
    EXPECT_TRUE(rfc->EqualsExact(expected.ToUniversalTime()));
    // No offset: local time.
    auto local = DateTimeOffset::TryParse("2025-03-01");
    ASSERT_TRUE(local);
    EXPECT_EQ(local->Hour(), 0);
    // The machine's time zone is not known here, so the expected offset is asked for at the parsed
    // instant.
    EXPECT_EQ(local->Offset(), DateTimeOffset::LocalOffsetAt(local->UtcTicks()));
    // Slashed dates put the month first, so 13 is no month. An offset of 15 hours is too large,
    // and the first midnight of year 1 at +01:00 would fall before the calendar starts in UTC.
    for (const char* text : {"word", "", "2025-02-30", "2025-03-01T25:00", "13/01/2025", "2025-03-01 +15:00",
                             "2025-03-01T09:30:00 trailing", "0001-01-01T00:00:00+01:00"})
        EXPECT_FALSE(DateTimeOffset::TryParse(text)) << text;
}

TEST(DateTimeOffsetTest, PartsArithmeticAndComparison) {
    // Half past eleven at night at one hour behind UTC is 00:30:15 on 2 March in UTC, so the
    // conversion below has to change the day as well.
    auto t = DateTimeOffset(2025, 3, 1, 23, 30, 15, TimeSpan(-1, 0, 0));
    EXPECT_EQ(t.Year(), 2025);
    EXPECT_EQ(t.Day(), 1);
    EXPECT_EQ(t.Hour(), 23);
    EXPECT_EQ(t.Second(), 15);
    EXPECT_EQ(t.DayOfWeek(), DayOfWeek::Saturday);
    // 31 days of January, 28 of February and 1 of March.
    EXPECT_EQ(t.DayOfYear(), 60);
    auto utc = t.ToUniversalTime();
    EXPECT_EQ(utc, t);
    EXPECT_FALSE(utc.EqualsExact(t));
    EXPECT_EQ(utc.Month(), 3);
    EXPECT_EQ(utc.Day(), 2);
    EXPECT_EQ(utc.Hour(), 0);
    EXPECT_EQ(t.Date().Hour(), 0);
    EXPECT_EQ(t.Date().Offset(), t.Offset());
    EXPECT_EQ((t + TimeSpan::FromDays(1)) - t, TimeSpan::FromDays(1));
    EXPECT_LT(t, t.AddSeconds(1));
    EXPECT_EQ(DateTimeOffset(1970, 1, 1, 0, 0, 0, TimeSpan()).ToUnixTimeSeconds(), 0);
    // 86,400 seconds are one full day, which leads to 2 January 1970.
    EXPECT_EQ(DateTimeOffset::FromUnixTimeSeconds(86400).Day(), 2);
    // Leaving the calendar saturates.
    EXPECT_EQ(DateTimeOffset::MinValue() - TimeSpan::FromDays(1), DateTimeOffset::MinValue());
    EXPECT_EQ(DateTimeOffset::MaxValue() + TimeSpan::MaxValue(), DateTimeOffset::MaxValue());
    // 2025 has no 29 February. A date built from impossible parts throws, whereas arithmetic past
    // the limits saturates.
    EXPECT_THROW(DateTimeOffset(2025, 2, 29, 0, 0, 0, TimeSpan()), std::out_of_range);
}

TEST(DateTimeOffsetTest, NowIsTheSystemClockInTheLocalOffset) {
    auto before = DateTimeOffset::UtcNow();
    // Read between two UTC readings, so its instant must lie between them whatever its offset is.
    auto now = DateTimeOffset::Now();
    auto after = DateTimeOffset::UtcNow();
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
    EXPECT_EQ(before.Offset(), TimeSpan());
    EXPECT_EQ(now.Offset(), DateTimeOffset::LocalOffsetAt(now.UtcTicks()));
}

TEST(DateTimeOffsetTest, AStartedClockRunsOnFromItsInstant) {
    // Two minutes before midnight on a leap day, and exactly at the start of a minute.
    auto at = DateTimeOffset(2028, 2, 29, 23, 58, 0, TimeSpan());
    StartClockAt(at);
    auto first = DateTimeOffset::UtcNow();
    EXPECT_GE(first, at);
    // The clock keeps running after the start, so the reading is allowed up to five seconds of
    // slack.
    EXPECT_LT(first, at + TimeSpan::FromSeconds(5));
    EXPECT_GE(DateTimeOffset::UtcNow(), first) << "it never runs backwards";
    // Compared in whole minutes because the two readings are moments apart; starting at a full
    // minute leaves almost 60 seconds before they could differ.
    EXPECT_EQ(DateTimeOffset::Now().UtcTicks() / TimeSpan::TicksPerMinute, first.UtcTicks() / TimeSpan::TicksPerMinute);
}
