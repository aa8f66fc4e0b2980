/*
 * Tests dates and time spans counted in ticks of 100 ns, and the clock that supplies the current
 * time. Results are compared with a second calendar algorithm, hand-worked tables and the C
 * library's clock. Values outside the years 1 to 9999 or the span's range must throw, while local
 * time conversions clamp and tick parsing returns an empty optional. The time zone and the clock
 * override are shared by the whole process, so the tests that change them put the old state back
 * when they end.
 */
#include "gameengine/core/datetime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include "gameengine/core/errors.h"
#include "gameengine/core/format.h"

namespace {

using ge::DateTime;
using ge::DayOfWeek;
using ge::TimeSpan;

// A day is 86,400 seconds of 10,000,000 ticks, or 864,000,000,000 ticks.
constexpr int64_t kTicksPerDay = TimeSpan::TicksPerDay;

// Civil date of a day count since 1970-01-01, by H. Hinnant's
// era-based algorithm: an independent check of the calendar.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    // Moves day zero from 1970-01-01 to 0000-03-01. With years that start in March, the leap day
    // is the last day of a year and does not shift the months before it.
    z += 719468;
    // The calendar repeats every 400 years, or 146,097 days. Integer division truncates, so
    // negative days are lowered first to make it round down.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes out the leap days so that dividing by 365 gives the year within the era. Day 0 becomes
    // 719468, which is era 4 and day 135080 of it; that gives year 369 and day 306 counted from 1
    // March.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // From March on, each run of five months has 153 days, which this line turns into a month
    // index. Day 306 gives index 10, which is January, day 1.
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the next civil year: 369 + 4 * 400 + 1 = 1970.
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

TEST(DateTimeTest, EveryDayMatchesAnIndependentCalendar) {
    // Day 0 of the loop is 0001-01-01, so the epoch's own day number is subtracted to get the
    // count the check algorithm expects.
    const int64_t epochDay = DateTime::UnixEpochTicks / kTicksPerDay;
    const int64_t lastDay = DateTime::MaxTicks / kTicksPerDay;
    int prevYear = 1, dayOfYear = 0;
    for (int64_t day = 0; day <= lastDay; ++day) {
        int y, m, d;
        CivilFromDays(day - epochDay, y, m, d);
        // One tick into the day, so the date parts must also ignore the time of day.
        const DateTime dt(day * kTicksPerDay + 1);
        // Counted here without a calendar formula: it goes up by one a day and restarts at 1 when
        // the year changes. Starting at 0 in year 1 makes the first day number 1.
        dayOfYear = y == prevYear ? dayOfYear + 1 : 1;
        prevYear = y;
        // A plain comparison keeps over 3.6 million days quick, and the test stops at the first
        // wrong one.
        if (dt.Year() != y || dt.Month() != m || dt.Day() != d || dt.DayOfYear() != dayOfYear) {
            FAIL() << "day " << day << ": got " << dt.ToString("yyyy-MM-dd") << " day "
                   << dt.DayOfYear() << ", want " << y << "-" << m << "-" << d << " day "
                   << dayOfYear;
        }
        // The way back from a date to ticks is only sampled. 997 is prime, so the samples do not
        // keep landing on the same weekday.
        if (day % 997 == 0) {
            ASSERT_EQ(DateTime(y, m, d).Ticks(), day * kTicksPerDay);
        }
    }
    // The last millisecond starts 9999 ticks before the end of the range, so this sum is the
    // largest value there is.
    EXPECT_EQ(DateTime(9999, 12, 31, 23, 59, 59, 999).AddTicks(9999), DateTime::MaxValue());
}

TEST(DateTimeTest, PartsAndDayOfWeek) {
    const DateTime dt(2024, 2, 29, 23, 59, 58, 999);
    EXPECT_EQ(dt.Year(), 2024);
    EXPECT_EQ(dt.Month(), 2);
    EXPECT_EQ(dt.Day(), 29);
    EXPECT_EQ(dt.Hour(), 23);
    EXPECT_EQ(dt.Minute(), 59);
    EXPECT_EQ(dt.Second(), 58);
    EXPECT_EQ(dt.Millisecond(), 999);
    // 31 days of January and 29 of February.
    EXPECT_EQ(dt.DayOfYear(), 60);
    EXPECT_EQ(dt.Date(), DateTime(2024, 2, 29));
    EXPECT_EQ(dt.TimeOfDay(), TimeSpan(0, 23, 59, 58, 999));

    struct Case {
        DateTime date;
        DayOfWeek day;
    };
    // Covers both ends of the range, the epoch and a leap day in a year divisible by 400.
    const Case cases[] = {
        {DateTime(1, 1, 1), DayOfWeek::Monday},      {DateTime(1970, 1, 1), DayOfWeek::Thursday},
        {DateTime(2000, 2, 29), DayOfWeek::Tuesday}, {DateTime(2024, 3, 10), DayOfWeek::Sunday},
        {DateTime(9999, 12, 31), DayOfWeek::Friday}, {DateTime(2023, 12, 30), DayOfWeek::Saturday},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.ToString());
        EXPECT_EQ(c.date.DayOfWeek(), c.day);
    }
}

TEST(DateTimeTest, OutOfRangePartsThrow) {
    struct Case {
        int y, mo, d, h, mi, s, ms;
    };
    // Each row has a single bad part, so a throw can be put down to that part. The year 1900 has
    // no 29 February, as a century is a leap year only when divisible by 400.
    const Case bad[] = {
        {0, 1, 1, 0, 0, 0, 0},       {10000, 1, 1, 0, 0, 0, 0}, {2024, 0, 1, 0, 0, 0, 0},
        {2024, 13, 1, 0, 0, 0, 0},   {2024, 1, 0, 0, 0, 0, 0},  {2023, 2, 29, 0, 0, 0, 0},
        {1900, 2, 29, 0, 0, 0, 0},   {2024, 4, 31, 0, 0, 0, 0}, {2024, 1, 1, 24, 0, 0, 0},
        {2024, 1, 1, -1, 0, 0, 0},   {2024, 1, 1, 0, 60, 0, 0}, {2024, 1, 1, 0, 0, 60, 0},
        {2024, 1, 1, 0, 0, 0, 1000}, {2024, 1, 1, 0, 0, 0, -1},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":"
                                        << c.mi << ":" << c.s << "." << c.ms);
        EXPECT_THROW(DateTime(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms), ge::ArgumentException);
    }
    EXPECT_NO_THROW(DateTime(2000, 2, 29));
    // The explicit 64-bit type selects the constructor that takes ticks.
    EXPECT_THROW(DateTime(int64_t{-1}), ge::ArgumentException);
    EXPECT_THROW(DateTime(DateTime::MaxTicks + 1), ge::ArgumentException);
    EXPECT_THROW(DateTime::DaysInMonth(2024, 13), ge::ArgumentException);
    EXPECT_THROW(DateTime::IsLeapYear(0), ge::ArgumentException);
    EXPECT_EQ(DateTime::DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DateTime::DaysInMonth(2100, 2), 28);
    EXPECT_TRUE(DateTime::IsLeapYear(2000));
    EXPECT_FALSE(DateTime::IsLeapYear(1900));
}

TEST(DateTimeTest, AddMonthsAndYearsClampTheDay) {
    struct Case {
        DateTime from;
        int months;
        DateTime expected;
    };
    // The month is moved first and then the day is cut to that month's length; the time of day
    // stays. 2024-05-31 less 13 months lands in April 2023 and becomes the 30th. From January of
    // year 1, 9998 * 12 + 11 = 119987 months reach December 9999.
    const Case cases[] = {
        {DateTime(2024, 1, 31, 10, 30, 0), 1, DateTime(2024, 2, 29, 10, 30, 0)},
        {DateTime(2023, 1, 31), 1, DateTime(2023, 2, 28)},
        {DateTime(2024, 3, 31), -1, DateTime(2024, 2, 29)},
        {DateTime(2024, 5, 31), -13, DateTime(2023, 4, 30)},
        {DateTime(2024, 1, 15), -1, DateTime(2023, 12, 15)},
        {DateTime(2024, 12, 15), 1, DateTime(2025, 1, 15)},
        {DateTime(2024, 1, 15), -12, DateTime(2023, 1, 15)},
        {DateTime(2024, 1, 15), 24, DateTime(2026, 1, 15)},
        {DateTime(1, 1, 1), 119987, DateTime(9999, 12, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from.ToString() + " + " + std::to_string(c.months));
        EXPECT_EQ(c.from.AddMonths(c.months), c.expected);
    }
    const DateTime leapDay(2024, 2, 29, 6, 0, 0);
    EXPECT_EQ(leapDay.AddYears(1), DateTime(2025, 2, 28, 6, 0, 0));
    EXPECT_EQ(leapDay.AddYears(4), DateTime(2028, 2, 29, 6, 0, 0));
    EXPECT_EQ(leapDay.AddYears(-1), DateTime(2023, 2, 28, 6, 0, 0));
    // One month beyond either end throws instead of clamping as the day does.
    EXPECT_THROW(DateTime(9999, 12, 1).AddMonths(1), ge::ArgumentException);
    EXPECT_THROW(DateTime(1, 1, 1).AddMonths(-1), ge::ArgumentException);
    // These counts are longer than the whole calendar, so they must fail from any starting date.
    EXPECT_THROW(leapDay.AddMonths(120001), ge::ArgumentException);
    EXPECT_THROW(leapDay.AddYears(10001), ge::ArgumentException);
}

TEST(DateTimeTest, FractionalAddsKeepWholeTicks) {
    const DateTime base(2024, 1, 1);
    struct Case {
        const char* what;
        DateTime result;
        int64_t ticks;
    };
    // The expected numbers are ticks after the base: 0.5 h is 1800 s * 10,000,000 =
    // 18,000,000,000, and 1e-7 s is exactly one tick.
    const Case cases[] = {
        {"1.5 s", base.AddSeconds(1.5), 15'000'000},
        {"-1.5 s", base.AddSeconds(-1.5), -15'000'000},
        {"0.25 ms", base.AddMilliseconds(0.25), 2'500},
        {"1e-7 s", base.AddSeconds(1e-7), 1},
        {"1.5 min", base.AddMinutes(1.5), 900'000'000},
        {"0.5 h", base.AddHours(0.5), 18'000'000'000},
        {"-0.25 d", base.AddDays(-0.25), -216'000'000'000},
        {"1 tick", base.AddTicks(1), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ((c.result - base).ticks, c.ticks);
    }
    // NaN and huge values have no tick count, so they must be caught before they are turned into
    // an integer.
    EXPECT_THROW(base.AddDays(std::nan("")), ge::ArgumentException);
    EXPECT_THROW(base.AddDays(1e300), ge::ArgumentException);
    EXPECT_THROW(DateTime::MaxValue().AddTicks(1), ge::ArgumentException);
    EXPECT_THROW(DateTime::MinValue().AddSeconds(-1), ge::ArgumentException);
    EXPECT_THROW(DateTime::MinValue() - TimeSpan(1), ge::ArgumentException);
    EXPECT_THROW(DateTime::MaxValue() + TimeSpan(1), ge::ArgumentException);
    // The smallest span has no positive counterpart in 64 bits, so the subtraction cannot simply
    // add its negation.
    EXPECT_THROW(base - TimeSpan::MinValue(), ge::ArgumentException);
    EXPECT_EQ(DateTime::MaxValue() - DateTime::MinValue(), TimeSpan(DateTime::MaxTicks));
}

TEST(DateTimeTest, ArithmeticAndComparison) {
    const DateTime a(2024, 3, 7, 12, 0, 0);
    // 36 hours from noon on the 7th reach midnight at the start of the 9th.
    const DateTime b = a + TimeSpan::FromHours(36);
    EXPECT_EQ(b, DateTime(2024, 3, 9, 0, 0, 0));
    EXPECT_EQ(b - a, TimeSpan(1, 12, 0, 0));
    EXPECT_EQ(a - b, -TimeSpan(1, 12, 0, 0));
    EXPECT_EQ(b - TimeSpan::FromDays(1.5), a);
    EXPECT_TRUE(a < b && b > a && a <= a && a != b);
    DateTime c = a;
    // One second forward and two back from noon leave 11:59:59.
    c += TimeSpan(0, 0, 1);
    c -= TimeSpan(0, 0, 2);
    EXPECT_EQ(c, DateTime(2024, 3, 7, 11, 59, 59));
}

TEST(TimeSpanTest, ComponentsTruncateTowardZero) {
    struct Case {
        TimeSpan span;
        int days, hours, minutes, seconds, ms;
        double totalHours;
    };
    // Each part carries the sign of the span: -1.5 hours is -1 hour and -30 minutes, not -2 hours
    // and +30. A single tick shows in no part but still counts in the total. Three arguments are
    // hours, minutes and seconds; four put days in front and five add milliseconds at the end.
    const Case cases[] = {
        {TimeSpan::FromHours(-1.5), 0, -1, -30, 0, 0, -1.5},
        {TimeSpan(1, 2, 3, 4, 5), 1, 2, 3, 4, 5, 26.0 + 3.0 / 60 + 4.005 / 3600},
        {TimeSpan(-1, -2, -3, -4, -5), -1, -2, -3, -4, -5, -(26.0 + 3.0 / 60 + 4.005 / 3600)},
        {TimeSpan(0, 90, 0), 0, 1, 30, 0, 0, 1.5},  // parts may overflow their unit
        {TimeSpan(0, 0, 0, 0, 1500), 0, 0, 0, 1, 500, 1.5 / 3600},
        {TimeSpan(-1), 0, 0, 0, 0, 0, -1.0 / TimeSpan::TicksPerHour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.span.ToString());
        EXPECT_EQ(c.span.Days(), c.days);
        EXPECT_EQ(c.span.Hours(), c.hours);
        EXPECT_EQ(c.span.Minutes(), c.minutes);
        EXPECT_EQ(c.span.Seconds(), c.seconds);
        EXPECT_EQ(c.span.Milliseconds(), c.ms);
        EXPECT_DOUBLE_EQ(c.span.TotalHours(), c.totalHours);
    }
    const TimeSpan t = TimeSpan::FromMinutes(90);
    EXPECT_DOUBLE_EQ(t.TotalDays(), 1.5 / 24);
    EXPECT_DOUBLE_EQ(t.TotalMinutes(), 90);
    EXPECT_DOUBLE_EQ(t.TotalSeconds(), 5400);
    EXPECT_DOUBLE_EQ(t.TotalMilliseconds(), 5'400'000);
}

TEST(TimeSpanTest, FromDoublesKeepTicksAndRejectOverflow) {
    struct Case {
        TimeSpan span;
        int64_t ticks;
    };
    // Fractions of a tick are cut off: 0.00000019 s is 1.9 ticks and gives 1.
    const Case cases[] = {
        {TimeSpan::FromSeconds(1.5), 15'000'000},  {TimeSpan::FromSeconds(-0.0000001), -1},
        {TimeSpan::FromMilliseconds(0.5), 5'000},  {TimeSpan::FromMilliseconds(-2.75), -27'500},
        {TimeSpan::FromMinutes(0.5), 300'000'000}, {TimeSpan::FromDays(2), 2 * kTicksPerDay},
        {TimeSpan::FromHours(0.1), 3'600'000'000}, {TimeSpan::FromSeconds(0.00000019), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        EXPECT_EQ(c.span.ticks, c.ticks);
    }
    EXPECT_THROW(TimeSpan::FromSeconds(std::nan("")), ge::ArgumentException);
    // 1.1e7 days are about 9.5e18 ticks, just over the 64-bit limit of about 9.22e18.
    EXPECT_THROW(TimeSpan::FromDays(1.1e7), ge::ArgumentException);
    EXPECT_THROW(TimeSpan::FromMilliseconds(-1e300), ge::ArgumentException);
    // The constructor from whole parts has to check its sum as well, since this many hours do not
    // fit.
    EXPECT_THROW(TimeSpan(INT32_MAX, INT32_MAX, 0), ge::ArgumentException);
}

TEST(TimeSpanTest, OperatorsCheckOverflow) {
    const TimeSpan hour = TimeSpan::FromHours(1);
    EXPECT_EQ(hour + hour, TimeSpan::FromHours(2));
    EXPECT_EQ(hour - TimeSpan::FromHours(3), TimeSpan::FromHours(-2));
    EXPECT_EQ(hour * 1.5, TimeSpan::FromMinutes(90));
    EXPECT_EQ(2.0 * hour, TimeSpan::FromHours(2));
    EXPECT_EQ(hour / 4.0, TimeSpan::FromMinutes(15));
    // Scaling rounds where the conversions above truncate: 1.5 goes to 2, and 2.5 also goes to 2.
    EXPECT_EQ(TimeSpan(3) / 2.0, TimeSpan(2));  // rounded half to even
    EXPECT_EQ(TimeSpan(5) / 2.0, TimeSpan(2));
    // Dividing a span by a span gives a plain ratio, not another span.
    EXPECT_DOUBLE_EQ(TimeSpan::FromMinutes(90) / hour, 1.5);
    EXPECT_EQ(TimeSpan(-5).Duration(), TimeSpan(5));
    EXPECT_LT(-hour, TimeSpan::Zero());
    EXPECT_THROW(TimeSpan::MaxValue() + TimeSpan(1), ge::ArgumentException);
    EXPECT_THROW(TimeSpan::MinValue() - TimeSpan(1), ge::ArgumentException);
    // The magnitude of the smallest span is one more than the largest, so both negation and
    // Duration must refuse it.
    EXPECT_THROW(-TimeSpan::MinValue(), ge::ArgumentException);
    EXPECT_THROW(TimeSpan::MinValue().Duration(), ge::ArgumentException);
    // Floating-point division by zero gives infinity without an error of its own, so the operator
    // has to reject the result.
    EXPECT_THROW(hour / 0.0, ge::ArgumentException);
    EXPECT_THROW(hour * std::nan(""), ge::ArgumentException);
}

TEST(DateTimeTest, UnixSecondsAreUtc) {
    EXPECT_EQ(DateTime::FromUnixSeconds(0), DateTime(1970, 1, 1));
    EXPECT_EQ(DateTime::FromUnixSeconds(1'700'000'000), DateTime(2023, 11, 14, 22, 13, 20));
    EXPECT_EQ(DateTime::FromUnixMilliseconds(-1), DateTime(1969, 12, 31, 23, 59, 59, 999));
    EXPECT_EQ(DateTime(2023, 11, 14, 22, 13, 20).ToUnixSeconds(), 1'700'000'000);
    // Fractions fall toward the past, also before 1970.
    EXPECT_EQ(DateTime(1969, 12, 31, 23, 59, 59, 500).ToUnixSeconds(), -1);
    EXPECT_EQ(DateTime(1970, 1, 1, 0, 0, 0, 999).ToUnixMilliseconds(), 999);
    // Exactly the first second of year 1. The last valid second is tested below, and one second
    // outside either end throws.
    EXPECT_EQ(DateTime::FromUnixSeconds(-62'135'596'800), DateTime::MinValue());
    EXPECT_EQ(DateTime::FromUnixSeconds(253'402'300'799), DateTime(9999, 12, 31, 23, 59, 59));
    EXPECT_THROW(DateTime::FromUnixSeconds(-62'135'596'801), ge::ArgumentException);
    EXPECT_THROW(DateTime::FromUnixSeconds(253'402'300'800), ge::ArgumentException);
}

// Sets the process time zone from a POSIX TZ rule (no zone files needed)
// and puts the old one back.
class DateTimeLocalZoneTest : public testing::Test {
protected:
    // The C library keeps the zone it has already read, so tzset must follow each change of the
    // variable.
    void UseZone(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }
    void SetUp() override {
        // The returned pointer may no longer be valid once the variable changes, so the text is
        // copied.
        const char* old = std::getenv("TZ");
        if (old)
            saved_ = old;
    }
    void TearDown() override {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            // An empty optional means the variable did not exist. Removing it again differs from
            // setting it to an empty string.
            unsetenv("TZ");
        }
        // Without this the process would stay in the test's zone although the variable has been
        // put back.
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

TEST_F(DateTimeLocalZoneTest, ConversionsFollowTheZone) {
    // POSIX rules count hours to be added to local time to reach UTC, so -9 is a zone nine hours
    // ahead.
    UseZone("JST-9");
    EXPECT_EQ(DateTime::FromUnixSecondsLocal(0), DateTime(1970, 1, 1, 9, 0, 0));
    EXPECT_EQ(DateTime(1970, 1, 1, 9, 0, 0).ToUnixSecondsFromLocal(), 0);
    // 20:30 plus nine hours is 05:30 on the next day, so the date must change as well, and the
    // milliseconds survive the trip.
    const DateTime utc(2024, 3, 7, 20, 30, 0, 250);
    EXPECT_EQ(utc.ToLocalTime(), DateTime(2024, 3, 8, 5, 30, 0, 250));
    EXPECT_EQ(utc.ToLocalTime().ToUniversalTime(), utc);
    EXPECT_EQ(ge::Format("{0:zzz}|{0:zz}|{0:%z}", utc), "+09:00|+09|+9");
    // Clamped at the ends of the range instead of throwing.
    EXPECT_EQ(DateTime::MaxValue().ToLocalTime(), DateTime::MaxValue());
    EXPECT_EQ(DateTime::MinValue().ToUniversalTime(), DateTime::MinValue());

    // Five hours behind UTC, and four from the second Sunday in March to the first Sunday in
    // November.
    UseZone("EST5EDT,M3.2.0,M11.1.0");
    EXPECT_EQ(DateTime(2024, 1, 15, 17, 0, 0).ToLocalTime(), DateTime(2024, 1, 15, 12, 0, 0));
    EXPECT_EQ(DateTime(2024, 7, 15, 16, 0, 0).ToLocalTime(), DateTime(2024, 7, 15, 12, 0, 0));
    EXPECT_EQ(DateTime(2024, 7, 15, 12, 0, 0).ToUniversalTime(), DateTime(2024, 7, 15, 16, 0, 0));
    // The printed offset belongs to the date being formatted, so one call can show two different
    // ones.
    EXPECT_EQ(ge::Format("{0:zzz}/{1:zzz}", DateTime(2024, 1, 15), DateTime(2024, 7, 15)),
              "-05:00/-04:00");
}

TEST_F(DateTimeLocalZoneTest, UtcNowFollowsTheOverride) {
    UseZone("JST-9");
    // The override is given as local time, so 09:00 in this zone must come back as midnight UTC.
    ge::ScopedNow now(DateTime(2024, 1, 1, 9, 0, 0));
    EXPECT_EQ(DateTime::UtcNow(), DateTime(2024, 1, 1, 0, 0, 0));
}

TEST(DateTimeClockTest, ScopedNowFixesNowAndToday) {
    // An override left behind by another test would spoil this one, so the test does not go on
    // with one in place.
    ASSERT_FALSE(ge::Clock::NowOverride());
    {
        ge::ScopedNow now(DateTime(2024, 12, 24, 18, 30, 15));
        EXPECT_EQ(DateTime::Now(), DateTime(2024, 12, 24, 18, 30, 15));
        EXPECT_EQ(DateTime::Today(), DateTime(2024, 12, 24));
        // 18:30:15 plus six hours is 00:30:15 on the 25th, so Today has to move too.
        now.Advance(TimeSpan::FromHours(6));
        EXPECT_EQ(DateTime::Today(), DateTime(2024, 12, 25));
        {
            // Overrides nest: when the inner one ends, the outer time returns, with its six-hour
            // advance included.
            ge::ScopedNow inner(DateTime(2000, 1, 1));
            EXPECT_EQ(DateTime::Now(), DateTime(2000, 1, 1));
        }
        EXPECT_EQ(DateTime::Now(), DateTime(2024, 12, 25, 0, 30, 15));
        now.Set(DateTime::MinValue());  // the earliest date is a valid override too
        EXPECT_EQ(DateTime::Now(), DateTime::MinValue());
    }
    EXPECT_FALSE(ge::Clock::NowOverride());
}

TEST(DateTimeClockTest, OverrideIsVisibleFromOtherThreads) {
    ge::ScopedNow now(DateTime(2030, 6, 1));
    std::atomic<bool> same{false};
    // An override kept per thread would leave this reader on the real clock.
    std::thread reader([&] { same = DateTime::Now() == DateTime(2030, 6, 1); });
    reader.join();
    EXPECT_TRUE(same);
}

TEST(DateTimeClockTest, RealClockAgreesWithItself) {
    ASSERT_FALSE(ge::Clock::NowOverride());
    const DateTime local = DateTime::Now();
    const DateTime fromUtc = DateTime::UtcNow().ToLocalTime();
    // The two clock readings happen one after the other, so a few seconds of difference are
    // allowed.
    EXPECT_LT((fromUtc - local).Duration(), TimeSpan::FromSeconds(5));
    EXPECT_GT(local.Year(), 2020);
    EXPECT_EQ(DateTime::Today(), DateTime::Now().Date());
    const std::time_t unixNow = std::time(nullptr);
    EXPECT_LE(std::llabs(DateTime::UtcNow().ToUnixSeconds() - unixNow), 5);
}

TEST(DateTimeTest, TicksTextRoundTripsAndRejectsJunk) {
    const DateTime dt(2024, 3, 7, 13, 5, 9, 42);
    EXPECT_EQ(dt.TicksText(), "638454135090420000");
    EXPECT_EQ(DateTime::ParseTicks(dt.TicksText()), dt);
    EXPECT_EQ(DateTime::MaxValue().TicksText(), "3155378975999999999");

    // An empty optional marks text that must be refused; otherwise ticks is the parsed value.
    struct Case {
        std::string_view text;
        std::optional<int64_t> ticks;
    };
    using namespace std::string_view_literals;
    // Spaces around the number, a sign and leading zeros are accepted, while separators,
    // fractions, exponents and hex are not. The sv suffix keeps embedded NULs in the text, and the
    // split literal stops the 1 from being read as part of the octal escape.
    const Case cases[] = {
        {"0", 0},
        {" 42 ", 42},
        {"\t+7\r\n", 7},
        {"-0", 0},
        {"000123", 123},
        {"9\0\0"sv, 9},  // long.Parse ignores trailing NULs
        {"3155378975999999999", DateTime::MaxTicks},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"+", std::nullopt},
        {"-1", std::nullopt},
        {"3155378976000000000", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"1 2", std::nullopt},
        {"12a", std::nullopt},
        {"0x10", std::nullopt},
        {"1e3", std::nullopt},
        {"1.0", std::nullopt},
        {"--1", std::nullopt},
        {"- 1", std::nullopt},
        {"1,000", std::nullopt},
        {"\0"
         "1"sv,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
        const auto parsed = DateTime::ParseTicks(c.text);
        // Stops here if just one side has a value, so the expected ticks below are there to be
        // read.
        ASSERT_EQ(parsed.has_value(), c.ticks.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->Ticks(), *c.ticks);
        }
    }
}

TEST(DateTimeTest, DefaultTexts) {
    EXPECT_EQ(DateTime(2024, 3, 7, 9, 5, 1).ToString(), "2024/03/07 09:05:01");
    EXPECT_EQ(DateTime().ToString(), "0001/01/01 00:00:00");
    EXPECT_EQ(TimeSpan(0, 0, 5).ToString(), "00:00:05");
    // One day back and one millisecond forward is 1 ms short of a full day; the fraction is
    // written with seven digits, one for each decimal place of a tick.
    EXPECT_EQ(TimeSpan(-1, 0, 0, 0, 1).ToString(), "-23:59:59.9990000");
    EXPECT_EQ(DateTime(2024, 3, 7).ToString("yyyy.MM.dd"), "2024.03.07");
    EXPECT_EQ(TimeSpan(0, 1, 2).ToString("mm\\:ss"), "01:02");
    std::string out = "t=";
    // Adds to the string and keeps what it already holds. The "g" form writes the hour without a
    // leading zero.
    TimeSpan(0, 1, 2).AppendTo(out, "g");
    EXPECT_EQ(out, "t=0:01:02");
}

}  // namespace
