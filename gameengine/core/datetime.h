#pragma once
// Dates, times and durations as 64-bit counts of 100 ns ticks.
//
// A DateTime counts ticks since 0001-01-01 00:00:00 of the proleptic
// Gregorian calendar and covers years 1 to 9999. It carries no time zone:
// Now() and Today() read the LOCAL wall clock (the OS time zone), UtcNow()
// reads UTC, and the conversions below say which side they take. Tests fix
// the clock with ScopedNow (or Clock::SetNowOverride).
//
// Fractional amounts (TimeSpan::FromSeconds(double), DateTime::AddSeconds,
// ...) keep full tick precision and truncate toward zero. Out-of-range
// values and results throw ge::ArgumentException (one kind for both a bad
// argument and an overflowing result).
//
// Text: ToString() gives "yyyy/MM/dd HH:mm:ss" and TimeSpan::ToString()
// gives "[-][d.]hh:mm:ss[.fffffff]". ToString(format) takes a standard
// format (one letter) or a custom pattern ("yyyy-MM-dd", "HH:mm:ss"); a bad
// format throws ge::FormatException (from format.h). The culture is fixed:
// English day and month names, "AM"/"PM", '/' and ':' as separators, and
// the standard patterns d = yyyy/MM/dd,
// D = "dddd, dd MMMM yyyy", t = HH:mm, T = HH:mm:ss, g/G = d t/T, f/F =
// D t/T, M = "MMMM dd", Y = "yyyy MMMM", and the fixed forms o (round trip,
// "yyyy-MM-ddTHH:mm:ss.fffffff"), s ("yyyy-MM-ddTHH:mm:ss"), u ("yyyy-MM-dd
// HH:mm:ssZ"), r ("ddd, dd MMM yyyy HH:mm:ss GMT") and U ("dddd, dd MMMM
// yyyy HH:mm:ss").
// Having no kind, a DateTime prints nothing for "K", and "z" gives the local
// zone's offset at that wall time.
//
// Every type here is a plain value; the clock override is the only shared
// state and may be read from any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ge {

struct TimeSpan {
    static constexpr int64_t TicksPerMillisecond = 10'000;
    static constexpr int64_t TicksPerSecond = 10'000'000;
    static constexpr int64_t TicksPerMinute = 600'000'000;
    static constexpr int64_t TicksPerHour = 36'000'000'000;
    static constexpr int64_t TicksPerDay = 864'000'000'000;

    int64_t ticks = 0;

    constexpr TimeSpan() = default;
    constexpr explicit TimeSpan(int64_t t) : ticks(t) {}
    // Parts may be negative or exceed their usual range (90 minutes is fine);
    // a total beyond the tick range throws ArgumentException.
    TimeSpan(int hours, int minutes, int seconds);
    TimeSpan(int days, int hours, int minutes, int seconds, int milliseconds = 0);

    static constexpr TimeSpan Zero() { return TimeSpan(0); }
    static constexpr TimeSpan MaxValue() { return TimeSpan(INT64_MAX); }
    static constexpr TimeSpan MinValue() { return TimeSpan(INT64_MIN); }

    // NaN or a result beyond the tick range throws ArgumentException.
    static TimeSpan FromDays(double value);
    static TimeSpan FromHours(double value);
    static TimeSpan FromMinutes(double value);
    static TimeSpan FromSeconds(double value);
    static TimeSpan FromMilliseconds(double value);
    static constexpr TimeSpan FromTicks(int64_t value) { return TimeSpan(value); }

    // Components, each truncated toward zero and carrying the sign.
    constexpr int Days() const { return static_cast<int>(ticks / TicksPerDay); }
    constexpr int Hours() const { return static_cast<int>(ticks / TicksPerHour % 24); }
    constexpr int Minutes() const { return static_cast<int>(ticks / TicksPerMinute % 60); }
    constexpr int Seconds() const { return static_cast<int>(ticks / TicksPerSecond % 60); }
    constexpr int Milliseconds() const {
        return static_cast<int>(ticks / TicksPerMillisecond % 1000);
    }

    constexpr double TotalDays() const { return static_cast<double>(ticks) / TicksPerDay; }
    constexpr double TotalHours() const { return static_cast<double>(ticks) / TicksPerHour; }
    constexpr double TotalMinutes() const { return static_cast<double>(ticks) / TicksPerMinute; }
    constexpr double TotalSeconds() const { return static_cast<double>(ticks) / TicksPerSecond; }
    constexpr double TotalMilliseconds() const {
        return static_cast<double>(ticks) / TicksPerMillisecond;
    }

    // Absolute value; MinValue throws ArgumentException.
    TimeSpan Duration() const;
    TimeSpan Negate() const { return -*this; }

    // Arithmetic that leaves the tick range throws ArgumentException.
    friend TimeSpan operator+(TimeSpan a, TimeSpan b);
    friend TimeSpan operator-(TimeSpan a, TimeSpan b);
    friend TimeSpan operator-(TimeSpan a);
    friend constexpr TimeSpan operator+(TimeSpan a) { return a; }
    // Rounded to the nearest tick (ties to even); NaN throws.
    friend TimeSpan operator*(TimeSpan a, double factor);
    friend TimeSpan operator*(double factor, TimeSpan a) { return a * factor; }
    friend TimeSpan operator/(TimeSpan a, double divisor);
    friend constexpr double operator/(TimeSpan a, TimeSpan b) {
        return static_cast<double>(a.ticks) / static_cast<double>(b.ticks);
    }
    TimeSpan& operator+=(TimeSpan o) { return *this = *this + o; }
    TimeSpan& operator-=(TimeSpan o) { return *this = *this - o; }
    friend constexpr bool operator==(TimeSpan, TimeSpan) = default;
    friend constexpr auto operator<=>(TimeSpan, TimeSpan) = default;

    // "[-][d.]hh:mm:ss[.fffffff]" (the standard format "c").
    std::string ToString() const;
    // Standard ("c", "g", "G") or custom format. Punctuation such as ':' and
    // '.' may stand unescaped ("hh:mm:ss"), so a pattern reads as it looks;
    // letters and digits that are not specifiers must be quoted or escaped
    // ("hh\\:mm").
    std::string ToString(std::string_view format) const;
    void AppendTo(std::string& out, std::string_view format = {}) const;
};

enum class DayOfWeek { Sunday, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

class DateTime {
public:
    static constexpr int64_t MaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999
    static constexpr int64_t UnixEpochTicks = 621'355'968'000'000'000;  // 1970-01-01

    // 0001-01-01 00:00:00.
    constexpr DateTime() = default;
    // Ticks outside [0, MaxTicks] throw ArgumentException.
    explicit DateTime(int64_t ticks);
    // Parts out of range (month 13, 30 February, hour 24, ...) throw ArgumentException.
    DateTime(int year, int month, int day);
    DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond = 0);

    static constexpr DateTime MinValue() { return DateTime(); }
    static constexpr DateTime MaxValue() { return DateTime(MaxTicks, Unchecked{}); }

    // The local wall clock, or the override when one is set.
    static DateTime Now();
    // UTC; under an override, the override converted from local time.
    static DateTime UtcNow();
    // Now() at midnight.
    static DateTime Today();

    constexpr int64_t Ticks() const { return ticks_; }
    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerHour % 24); }
    int Minute() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerMinute % 60); }
    int Second() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerSecond % 60); }
    int Millisecond() const {
        return static_cast<int>(ticks_ / TimeSpan::TicksPerMillisecond % 1000);
    }
    ge::DayOfWeek DayOfWeek() const;
    // 1 to 366.
    int DayOfYear() const;
    // The same day at 00:00.
    DateTime Date() const;
    TimeSpan TimeOfDay() const { return TimeSpan(ticks_ % TimeSpan::TicksPerDay); }

    // Results outside years 1..9999 throw ArgumentException. The double
    // forms keep whole ticks, truncating the rest.
    DateTime AddTicks(int64_t value) const;
    DateTime AddMilliseconds(double value) const;
    DateTime AddSeconds(double value) const;
    DateTime AddMinutes(double value) const;
    DateTime AddHours(double value) const;
    DateTime AddDays(double value) const;
    // The day is clamped to the target month: Jan 31 + 1 month = Feb 28/29.
    DateTime AddMonths(int months) const;
    DateTime AddYears(int years) const;
    DateTime Add(TimeSpan value) const { return AddTicks(value.ticks); }
    DateTime Subtract(TimeSpan value) const;

    friend TimeSpan operator-(DateTime a, DateTime b) { return TimeSpan(a.ticks_ - b.ticks_); }
    friend DateTime operator+(DateTime a, TimeSpan b) { return a.Add(b); }
    friend DateTime operator-(DateTime a, TimeSpan b) { return a.Subtract(b); }
    DateTime& operator+=(TimeSpan b) { return *this = Add(b); }
    DateTime& operator-=(TimeSpan b) { return *this = Subtract(b); }
    friend constexpr bool operator==(DateTime, DateTime) = default;
    friend constexpr auto operator<=>(DateTime, DateTime) = default;

    // Year out of 1..9999 or month out of 1..12 throws ArgumentException.
    static int DaysInMonth(int year, int month);
    static bool IsLeapYear(int year);

    // Unix time. This DateTime is taken as UTC; fractions of a second are
    // dropped toward the past. Seconds outside years 1..9999 throw.
    static DateTime FromUnixSeconds(int64_t seconds);
    static DateTime FromUnixMilliseconds(int64_t milliseconds);
    int64_t ToUnixSeconds() const;
    int64_t ToUnixMilliseconds() const;
    // Unix time read as / from the local wall clock.
    static DateTime FromUnixSecondsLocal(int64_t seconds);
    int64_t ToUnixSecondsFromLocal() const;

    // Time zone conversions through the OS zone. ToLocalTime takes this as
    // UTC, ToUniversalTime takes it as local time; a wall time skipped by a
    // daylight saving change is moved forward the way mktime does. Results
    // are clamped to MinValue/MaxValue instead of throwing.
    DateTime ToLocalTime() const;
    DateTime ToUniversalTime() const;

    // "yyyy/MM/dd HH:mm:ss".
    std::string ToString() const;
    // Standard ("d", "G", "o", "s", ...) or custom format ("HH:mm:ss").
    std::string ToString(std::string_view format) const;
    void AppendTo(std::string& out, std::string_view format = {}) const;

    // The tick count as decimal text, the way saved games keep it.
    std::string TicksText() const;
    // Accepts a whole decimal number with surrounding white space, one sign
    // and trailing NULs. Junk, an empty text and ticks outside [0, MaxTicks]
    // give nullopt.
    static std::optional<DateTime> ParseTicks(std::string_view text);

private:
    struct Unchecked {};
    constexpr DateTime(int64_t ticks, Unchecked) : ticks_(ticks) {}
    void GetDate(int& year, int& month, int& day) const;
    DateTime AddUnits(double value, int64_t maxUnits, int64_t ticksPerUnit) const;

    int64_t ticks_ = 0;
};

// The process-wide clock override behind DateTime::Now/UtcNow/Today. Set and
// read from any thread; meant for tests and tools.
class Clock {
public:
    static void SetNowOverride(std::optional<DateTime> now);
    static std::optional<DateTime> NowOverride();
    // The real local wall clock, ignoring any override.
    static DateTime SystemNow();
    static DateTime SystemUtcNow();
};

// Fixes Now() for its lifetime and puts back the previous override after.
// Scopes must nest.
class ScopedNow {
public:
    explicit ScopedNow(DateTime now);
    ~ScopedNow();
    ScopedNow(const ScopedNow&) = delete;
    ScopedNow& operator=(const ScopedNow&) = delete;

    void Set(DateTime now);
    void Advance(TimeSpan by);

private:
    std::optional<DateTime> previous_;
    DateTime now_;
};

}  // namespace ge
