/*
 * Does calendar and duration arithmetic on 64-bit counts of 100-nanosecond ticks, and turns those
 * counts into text. A date is the ticks since 0001-01-01 and stores no zone, so conversions
 * between local time and UTC take the value's meaning from the caller and ask the C library for
 * the offset. Formatting expands a one-letter format into a pattern, or a fixed span layout, and
 * otherwise walks the custom pattern letter by letter. Current time comes from the system clock
 * unless a process-wide override is set, which ScopedNow installs and later restores.
 */
#include "gameengine/core/datetime.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <ctime>

#include "gameengine/core/ascii.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/format.h"

namespace ge {
namespace {

constexpr int64_t kTicksPerSecond = TimeSpan::TicksPerSecond;
constexpr int64_t kTicksPerDay = TimeSpan::TicksPerDay;
// Days from 0001-01-01 up to 10000-01-01: 9999 * 365 plus 2499 - 99 + 24 leap days. The Add
// functions use it to bound their argument.
constexpr int64_t kDaysTo10000 = 3'652'059;
constexpr int64_t kUnixEpochSeconds = DateTime::UnixEpochTicks / kTicksPerSecond;
// Unix seconds of the first and last representable second. Testing against them before multiplying
// by the tick scale is what keeps the products within int64.
constexpr int64_t kMinUnixSeconds = -kUnixEpochSeconds;
constexpr int64_t kMaxUnixSeconds = DateTime::MaxTicks / kTicksPerSecond - kUnixEpochSeconds;

// Days before each month, indexed from zero for January. The thirteenth entry is the year's
// length, so a month's length is the difference of two neighbours and the month search in GetDate
// has an end to stop at.
constexpr int kDaysToMonth365[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
constexpr int kDaysToMonth366[13] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};

constexpr const char* kDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};
constexpr const char* kDayAbbrev[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[12] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};
constexpr const char* kMonthAbbrev[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

const char* const kBadAddMessage =
    "The added or subtracted value results in an un-representable DateTime. (Parameter 'value')";
const char* const kSpanTooLongMessage = "TimeSpan overflowed because the duration is too long.";
const char* const kSpanNaNMessage = "TimeSpan does not accept floating point Not-a-Number values.";

// Ticks of the overriding local time, or negative for none. Valid dates have no negative ticks, so
// one atomic value carries both the flag and the time, and a reader can't see one without the
// other.
std::atomic<int64_t> g_nowOverride{-1};

// Takes any year without a range check; the public IsLeapYear is the one that throws.
bool LeapYear(int64_t y) {
    return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

// Days before 1 January of the year, which must be 1 or later. For 2024 this is 2023 * 365 + 505 -
// 20 + 5 = 738885.
int64_t DaysToYear(int64_t year) {
    const int64_t n = year - 1;
    return n * 365 + n / 4 - n / 100 + n / 400;
}

// Ticks of a local calendar time from the C library. Years outside 1..9999
// clamp, so conversions near the ends of the range saturate instead of
// failing.
int64_t TicksFromTm(const std::tm& t, int64_t fraction) {
    const int64_t year = t.tm_year + int64_t{1900};
    if (year < 1)
        return 0;
    if (year > 9999)
        return DateTime::MaxTicks;
    const int* table = LeapYear(year) ? kDaysToMonth366 : kDaysToMonth365;
    // tm_mon counts from zero and so indexes the table directly, while tm_mday counts from one and
    // needs the 1 taken off.
    const int64_t days = DaysToYear(year) + table[t.tm_mon] + t.tm_mday - 1;
    // A leap second reads as :59, which keeps the value monotonic enough.
    const int64_t seconds = t.tm_hour * 3600 + t.tm_min * 60 + std::min(t.tm_sec, 59);
    const int64_t ticks = days * kTicksPerDay + seconds * kTicksPerSecond + fraction;
    return std::min(ticks, DateTime::MaxTicks);
}

std::tm TmFromDate(const DateTime& d) {
    std::tm t{};
    t.tm_year = d.Year() - 1900;
    t.tm_mon = d.Month() - 1;
    t.tm_mday = d.Day();
    t.tm_hour = d.Hour();
    t.tm_min = d.Minute();
    t.tm_sec = d.Second();
    // A negative value makes mktime work out whether daylight saving applies to this wall time.
    // Zero would declare standard time and shift summer dates.
    t.tm_isdst = -1;
    return t;
}

// mktime of a local wall time; false when the C library cannot represent it.
bool LocalToUnix(const DateTime& d, std::time_t& out, long& gmtOffset) {
    std::tm t = TmFromDate(d);
    // mktime returns -1 for a failure but also for the second just before the Unix epoch. Clearing
    // errno first lets the test below tell them apart, free of an older error. On failure neither
    // output is written.
    errno = 0;
    const std::time_t r = std::mktime(&t);
    if (r == static_cast<std::time_t>(-1) && errno != 0)
        return false;
    out = r;
    // mktime fills in the zone fields as it normalises the time; this one is seconds east of UTC.
    gmtOffset = t.tm_gmtoff;
    return true;
}

// Out-of-range seconds saturate to the first or last date instead of throwing, unlike
// FromUnixSeconds. The fraction is in ticks and must be less than a second.
int64_t ClampedTicksFromUnix(int64_t seconds, int64_t fraction) {
    if (seconds < kMinUnixSeconds)
        return 0;
    if (seconds > kMaxUnixSeconds)
        return DateTime::MaxTicks;
    return DateTime::UnixEpochTicks + seconds * kTicksPerSecond + fraction;
}

TimeSpan SpanFromDoubleTicks(double ticks) {
    // 2^63 is exact as a double but INT64_MAX isn't. A value equal to 2^63 therefore becomes
    // MaxValue, since casting it would be undefined, while -2^63 fits int64 and passes through the
    // cast. NaN can still arrive here, for example from a zero span divided by zero.
    constexpr double kTwo63 = 9223372036854775808.0;
    if (std::isnan(ticks) || ticks > kTwo63 || ticks < -kTwo63) {
        throw ArgumentException(kSpanTooLongMessage);
    }
    if (ticks == kTwo63)
        return TimeSpan::MaxValue();
    return TimeSpan(static_cast<int64_t>(ticks));
}

// The final cast drops any part of a tick, towards zero: 0.00015 milliseconds is 1.5 ticks and
// gives 1. The operators with a double factor or divisor round instead.
TimeSpan Interval(double value, double scale) {
    if (std::isnan(value))
        throw ArgumentException(kSpanNaNMessage);
    return SpanFromDoubleTicks(value * scale);
}

// ---- text ----

// Length of the run of `ch` starting at `pos`.
int RepeatCount(std::string_view f, size_t pos, char ch) {
    size_t i = pos;
    while (i < f.size() && f[i] == ch)
        ++i;
    return static_cast<int>(i - pos);
}

// Copies a quoted literal; returns the characters consumed, quotes included.
size_t AppendQuoted(std::string& out, std::string_view f, size_t pos) {
    // The character at pos is the opening quote, and just the same kind closes it, so a double
    // quote can stand inside single quotes. A backslash copies the next character literally. For
    // 'at' the result is 4; a literal left open throws.
    const char quote = f[pos];
    size_t i = pos + 1;
    while (i < f.size()) {
        const char ch = f[i++];
        if (ch == quote)
            return i - pos;
        if (ch == '\\') {
            if (i >= f.size())
                throw FormatException();
            out += f[i++];
        } else {
            out += ch;
        }
    }
    throw FormatException();
}

// Dividing a seven-digit tick fraction by entry 7 - n leaves its first n digits. Both custom
// formatters refuse runs longer than 7 before they index, as the index would turn negative.
constexpr int64_t kPow10[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

// `start` is where this value's text begins in `out`: only its own text is
// touched when an empty "F" fraction drops its decimal point.
void AppendDateCustom(std::string& out, const DateTime& dt, std::string_view f, size_t start) {
    const int64_t ticks = dt.Ticks();
    const int year = dt.Year();
    const int month = dt.Month();
    const int day = dt.Day();
    const int hour = dt.Hour();
    size_t i = 0;
    while (i < f.size()) {
        const char ch = f[i];
        // Pattern characters used by this step. Cases that read a run or an escape replace it; a
        // character with no meaning is copied as it stands.
        size_t len = 1;
        switch (ch) {
            case 'g':
                len = RepeatCount(f, i, ch);
                out += "A.D.";
                break;
            case 'h': {
                len = RepeatCount(f, i, ch);
                // Hours 0 and 12 both read as 12, and 13 reads as 1.
                const int h12 = hour % 12 == 0 ? 12 : hour % 12;
                AppendDigits(out, h12, len < 2 ? 1 : 2);
                break;
            }
            case 'H':
                len = RepeatCount(f, i, ch);
                AppendDigits(out, hour, len < 2 ? 1 : 2);
                break;
            case 'm':
                len = RepeatCount(f, i, ch);
                AppendDigits(out, dt.Minute(), len < 2 ? 1 : 2);
                break;
            case 's':
                len = RepeatCount(f, i, ch);
                AppendDigits(out, dt.Second(), len < 2 ? 1 : 2);
                break;
            case 'f':
            case 'F': {
                const int n = RepeatCount(f, i, ch);
                len = n;
                if (n > 7)
                    throw FormatException();
                // Digits are cut, not rounded. With 1230000 ticks past the second, "ffff" divides
                // by 1000 and prints 1230; "FFFF" goes on to drop the final zero and prints 123.
                int64_t fraction = ticks % kTicksPerSecond / kPow10[7 - n];
                if (ch == 'f') {
                    AppendDigits(out, fraction, n);
                    break;
                }
                int digits = n;
                // The width shrinks along with the value, which keeps leading zeros: 0.05 seconds
                // under "FFF" starts as 50 with width 3 and ends as 5 with width 2, printed 05.
                while (digits > 0 && fraction % 10 == 0) {
                    fraction /= 10;
                    --digits;
                }
                if (digits > 0) {
                    AppendDigits(out, fraction, digits);
                } else if (out.size() > start && out.back() == '.') {
                    // An empty fraction takes its decimal point with it.
                    out.pop_back();
                }
                break;
            }
            case 't': {
                len = RepeatCount(f, i, ch);
                const char* designator = hour < 12 ? "AM" : "PM";
                if (len == 1) {
                    out += designator[0];
                } else {
                    out += designator;
                }
                break;
            }
            case 'd':
                len = RepeatCount(f, i, ch);
                if (len <= 2) {
                    AppendDigits(out, day, static_cast<int>(len));
                } else {
                    const int dow = static_cast<int>(dt.DayOfWeek());
                    out += len == 3 ? kDayAbbrev[dow] : kDayNames[dow];
                }
                break;
            case 'M':
                len = RepeatCount(f, i, ch);
                if (len <= 2) {
                    AppendDigits(out, month, static_cast<int>(len));
                } else {
                    out += len == 3 ? kMonthAbbrev[month - 1] : kMonthNames[month - 1];
                }
                break;
            case 'y':
                len = RepeatCount(f, i, ch);
                if (len <= 2) {
                    // One or two letters keep the last two digits of the year, so 2005 passes 5
                    // on; longer runs pass the whole year.
                    AppendDigits(out, year % 100, static_cast<int>(len));
                } else {
                    AppendDigits(out, year, static_cast<int>(len));
                }
                break;
            case 'z': {
                len = RepeatCount(f, i, ch);
                std::time_t unused;
                // Stays zero, printed with a plus sign, when the C library can't convert this wall
                // time.
                long offset = 0;
                LocalToUnix(dt, unused, offset);
                out += offset >= 0 ? '+' : '-';
                // The sign is already written, so the divisions work on the magnitude. An offset
                // of -12600 seconds gives 3 hours and 30 minutes, printed -03:30 by "zzz".
                if (offset < 0)
                    offset = -offset;
                AppendDigits(out, offset / 3600, len == 1 ? 1 : 2);
                if (len >= 3) {
                    out += ':';
                    AppendDigits(out, offset % 3600 / 60, 2);
                }
                break;
            }
            case 'K':
                // A DateTime keeps no time zone, so there is nothing to print.
                break;
            case '\'':
            case '"':
                len = AppendQuoted(out, f, i);
                break;
            case '%':
                // A percent sign lets one letter serve as a custom pattern, because a format of
                // length one names a standard format: "d" prints a full date but "%d" just the
                // day. It needs a following character other than another percent sign.
                if (i + 1 >= f.size() || f[i + 1] == '%')
                    throw FormatException();
                // Passing the same start lets ".%F" still remove the point written before it. Just
                // one character is handed on, so in "%dd" the second d is read as a separate run.
                AppendDateCustom(out, dt, f.substr(i + 1, 1), start);
                len = 2;
                break;
            case '\\':
                if (i + 1 >= f.size())
                    throw FormatException();
                out += f[i + 1];
                len = 2;
                break;
            default:
                out += ch;
                break;
        }
        i += len;
    }
}

// The views refer to string literals, so they stay valid after the return. The layouts are fixed
// and take nothing from the system's locale.
std::string_view ExpandDateStandard(char c) {
    switch (c) {
        case 'd':
            return "yyyy/MM/dd";
        case 'D':
            return "dddd, dd MMMM yyyy";
        case 'f':
            return "dddd, dd MMMM yyyy HH:mm";
        case 'F':
        // Shares its pattern with 'F'; AppendTo converts the value to UTC before it gets here.
        case 'U':
            return "dddd, dd MMMM yyyy HH:mm:ss";
        case 'g':
            return "yyyy/MM/dd HH:mm";
        case 'G':
            return "yyyy/MM/dd HH:mm:ss";
        case 'm':
        case 'M':
            return "MMMM dd";
        case 'o':
        case 'O':
            return "yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'fffffffK";
        case 'r':
        case 'R':
            // GMT has to be quoted, as its M would otherwise print the month.
            return "ddd, dd MMM yyyy HH':'mm':'ss 'GMT'";
        case 's':
            return "yyyy'-'MM'-'dd'T'HH':'mm':'ss";
        case 't':
            return "HH:mm";
        case 'T':
            return "HH:mm:ss";
        case 'u':
            return "yyyy'-'MM'-'dd HH':'mm':'ss'Z'";
        case 'y':
        case 'Y':
            return "yyyy MMMM";
        default:
            throw FormatException();
    }
}

bool IsAsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void AppendSpanCustom(std::string& out, int64_t ticks, std::string_view f) {
    // Custom spans print magnitudes; a sign must be written as a literal.
    int64_t day = ticks / kTicksPerDay;
    // Splitting before changing the sign matters for the smallest span: its ticks have no positive
    // counterpart, but the quotient and the remainder do. Minus one and a half days becomes day 1
    // and a time of 12 hours.
    int64_t time = ticks % kTicksPerDay;
    if (ticks < 0) {
        day = -day;
        time = -time;
    }
    const int64_t hours = time / TimeSpan::TicksPerHour % 24;
    const int64_t minutes = time / TimeSpan::TicksPerMinute % 60;
    const int64_t seconds = time / kTicksPerSecond % 60;
    const int64_t fraction = time % kTicksPerSecond;
    size_t i = 0;
    while (i < f.size()) {
        const char ch = f[i];
        size_t len = 1;
        switch (ch) {
            case 'h':
            case 'm':
            case 's': {
                len = RepeatCount(f, i, ch);
                if (len > 2)
                    throw FormatException();
                const int64_t v = ch == 'h' ? hours : ch == 'm' ? minutes : seconds;
                AppendDigits(out, v, static_cast<int>(len));
                break;
            }
            case 'd':
                len = RepeatCount(f, i, ch);
                // A span holds at most 10675199 days, so eight digits are enough for the longest
                // one.
                if (len > 8)
                    throw FormatException();
                AppendDigits(out, day, static_cast<int>(len));
                break;
            case 'f':
            case 'F': {
                const int n = RepeatCount(f, i, ch);
                len = n;
                if (n > 7)
                    throw FormatException();
                int64_t v = fraction / kPow10[7 - n];
                if (ch == 'f') {
                    AppendDigits(out, v, n);
                    break;
                }
                int digits = n;
                // Trailing zeros go as in the date formatter, but a point before an empty fraction
                // stays: one second under "ss.FF" prints "01.".
                while (digits > 0 && v % 10 == 0) {
                    v /= 10;
                    --digits;
                }
                if (digits > 0)
                    AppendDigits(out, v, digits);
                break;
            }
            case '\'':
            case '"':
                len = AppendQuoted(out, f, i);
                break;
            case '%':
                if (i + 1 >= f.size() || f[i + 1] == '%')
                    throw FormatException();
                // The way to print a single field: "h" alone would be taken as a standard format
                // and refused, while "%h" prints the hours.
                AppendSpanCustom(out, ticks, f.substr(i + 1, 1));
                len = 2;
                break;
            case '\\':
                if (i + 1 >= f.size())
                    throw FormatException();
                out += f[i + 1];
                len = 2;
                break;
            default:
                // An unescaped letter or digit is a mistake in the pattern;
                // punctuation is let through so "hh:mm:ss" reads as it looks.
                if (IsAsciiAlnum(ch))
                    throw FormatException();
                out += ch;
                break;
        }
        i += len;
    }
}

void AppendSpanStandard(std::string& out, int64_t ticks, char kind) {
    // Negating in unsigned arithmetic is defined even for INT64_MIN, which gives 2^63. The fields
    // below can then be split without caring about the sign.
    const uint64_t mag =
        ticks < 0 ? 0 - static_cast<uint64_t>(ticks) : static_cast<uint64_t>(ticks);
    const uint64_t day = mag / kTicksPerDay;
    const uint64_t time = mag % kTicksPerDay;
    const uint64_t hours = time / TimeSpan::TicksPerHour;
    const uint64_t minutes = time / TimeSpan::TicksPerMinute % 60;
    const uint64_t seconds = time / kTicksPerSecond % 60;
    uint64_t fraction = time % kTicksPerSecond;
    if (ticks < 0)
        out += '-';
    // For 36 hours and 5 minutes, 'c' gives 1.12:05:00, 'G' gives 1:12:05:00.0000000 and 'g' gives
    // 1:12:05:00.
    if (kind == 'c') {  // [-][d.]hh:mm:ss[.fffffff]
        if (day != 0) {
            AppendDigits(out, day, 1);
            out += '.';
        }
        AppendDigits(out, hours, 2);
    } else if (kind == 'G') {  // [-]d:hh:mm:ss.fffffff
        AppendDigits(out, day, 1);
        out += ':';
        AppendDigits(out, hours, 2);
    } else {  // g: [-][d:]h:mm:ss[.FFFFFFF]
        if (day != 0) {
            AppendDigits(out, day, 1);
            out += ':';
        }
        AppendDigits(out, hours, 1);
    }
    out += ':';
    AppendDigits(out, minutes, 2);
    out += ':';
    AppendDigits(out, seconds, 2);
    if (kind == 'G' || fraction != 0) {
        out += '.';
        int digits = 7;
        if (kind == 'g') {
            // This ends because 'g' gets here just with a nonzero fraction. One and a half seconds
            // prints .5, where 'c' keeps the full .5000000.
            while (fraction % 10 == 0) {
                fraction /= 10;
                --digits;
            }
        }
        AppendDigits(out, fraction, digits);
    }
}

}  // namespace

// ---- TimeSpan ----

TimeSpan::TimeSpan(int hours, int minutes, int seconds) {
    // Widening each product to 64 bits first prevents int overflow. Parts may be negative or
    // exceed their usual range, as they are simply summed: 1 hour and 90 minutes is 2 hours 30.
    const int64_t total = int64_t{hours} * 3600 + int64_t{minutes} * 60 + seconds;
    // The limit is compared in seconds, before the multiplication that could overflow.
    if (total > INT64_MAX / TicksPerSecond || total < INT64_MIN / TicksPerSecond) {
        throw ArgumentException(kSpanTooLongMessage);
    }
    ticks = total * TicksPerSecond;
}

TimeSpan::TimeSpan(int days, int hours, int minutes, int seconds, int milliseconds) {
    // Even the largest int number of days is about 1.9e17 milliseconds, so this sum fits int64 and
    // just the scaling to ticks needs a check.
    const int64_t ms =
        (int64_t{days} * 86400 + int64_t{hours} * 3600 + int64_t{minutes} * 60 + seconds) * 1000 +
        milliseconds;
    if (ms > INT64_MAX / TicksPerMillisecond || ms < INT64_MIN / TicksPerMillisecond) {
        throw ArgumentException(kSpanTooLongMessage);
    }
    ticks = ms * TicksPerMillisecond;
}

TimeSpan TimeSpan::FromDays(double value) {
    return Interval(value, TicksPerDay);
}
TimeSpan TimeSpan::FromHours(double value) {
    return Interval(value, TicksPerHour);
}
TimeSpan TimeSpan::FromMinutes(double value) {
    return Interval(value, TicksPerMinute);
}
TimeSpan TimeSpan::FromSeconds(double value) {
    return Interval(value, TicksPerSecond);
}
TimeSpan TimeSpan::FromMilliseconds(double value) {
    return Interval(value, TicksPerMillisecond);
}

TimeSpan TimeSpan::Duration() const {
    if (ticks == INT64_MIN) {
        throw ArgumentException(
            "The duration cannot be returned for TimeSpan.MinValue because the absolute value of "
            "TimeSpan.MinValue exceeds the value of TimeSpan.MaxValue.");
    }
    return TimeSpan(ticks < 0 ? -ticks : ticks);
}

TimeSpan operator+(TimeSpan a, TimeSpan b) {
    int64_t r;
    // The builtin reports overflow through its return value, where a plain signed addition would
    // already be undefined by the time it could be tested.
    if (__builtin_add_overflow(a.ticks, b.ticks, &r))
        throw ArgumentException(kSpanTooLongMessage);
    return TimeSpan(r);
}

TimeSpan operator-(TimeSpan a, TimeSpan b) {
    int64_t r;
    if (__builtin_sub_overflow(a.ticks, b.ticks, &r))
        throw ArgumentException(kSpanTooLongMessage);
    return TimeSpan(r);
}

TimeSpan operator-(TimeSpan a) {
    // The smallest value has no positive counterpart in two's complement, so it is refused before
    // the negation.
    if (a.ticks == INT64_MIN) {
        throw ArgumentException(
            "Negating the minimum value of a twos complement number is invalid.");
    }
    return TimeSpan(-a.ticks);
}

TimeSpan operator*(TimeSpan a, double factor) {
    if (std::isnan(factor))
        throw ArgumentException(kSpanNaNMessage);
    // Rounds to a whole tick, halves to even in the default rounding mode: 5 ticks times 0.5 gives
    // 2, and 3 times 0.5 also gives 2. Spans beyond 2^53 ticks, about 28 years, can lose their
    // lowest digits in the double.
    return SpanFromDoubleTicks(std::nearbyint(static_cast<double>(a.ticks) * factor));
}

TimeSpan operator/(TimeSpan a, double divisor) {
    if (std::isnan(divisor))
        throw ArgumentException(kSpanNaNMessage);
    // Dividing by zero yields an infinity, or NaN for a zero span, and SpanFromDoubleTicks refuses
    // both.
    return SpanFromDoubleTicks(std::nearbyint(static_cast<double>(a.ticks) / divisor));
}

std::string TimeSpan::ToString() const {
    std::string s;
    AppendSpanStandard(s, ticks, 'c');
    return s;
}

std::string TimeSpan::ToString(std::string_view format) const {
    std::string s;
    AppendTo(s, format);
    return s;
}

void TimeSpan::AppendTo(std::string& out, std::string_view format) const {
    // An empty format means 'c', and a single character must name a standard format. Anything
    // longer is a custom pattern.
    if (format.size() <= 1) {
        const char c = format.empty() ? 'c' : format[0];
        switch (c) {
            case 'c':
            case 't':
            case 'T':
                AppendSpanStandard(out, ticks, 'c');
                return;
            case 'g':
            case 'G':
                AppendSpanStandard(out, ticks, c);
                return;
            default:
                throw FormatException();
        }
    }
    AppendSpanCustom(out, ticks, format);
}

// ---- DateTime ----

DateTime::DateTime(int64_t ticks) : ticks_(ticks) {
    if (ticks < 0 || ticks > MaxTicks) {
        throw ArgumentException(
            "Ticks must be between DateTime.MinValue.Ticks and DateTime.MaxValue.Ticks. (Parameter "
            "'ticks')");
    }
}

DateTime::DateTime(int year, int month, int day) {
    // The order counts: DaysInMonth throws its own messages for a bad year or month, so both are
    // tested before it is called.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month)) {
        throw ArgumentException(
            "Year, Month, and Day parameters describe an un-representable DateTime.");
    }
    const int* table = LeapYear(year) ? kDaysToMonth366 : kDaysToMonth365;
    // 1 March 2024 is 738885 days before the year, 60 before the month and none within it, so day
    // number 738945.
    ticks_ = (DaysToYear(year) + table[month - 1] + day - 1) * kTicksPerDay;
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond)
    : DateTime(year, month, day) {
    // The delegated constructor has checked and stored the date. The time adds less than a day, so
    // the sum stays in range. A leap second, 60, is refused.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        throw ArgumentException(
            "Hour, Minute, and Second parameters describe an un-representable DateTime.");
    }
    if (millisecond < 0 || millisecond > 999) {
        throw ArgumentException(
            "Valid values are between 0 and 999, inclusive. (Parameter 'millisecond')");
    }
    ticks_ += (int64_t{hour} * 3600 + minute * 60 + second) * kTicksPerSecond +
              int64_t{millisecond} * TimeSpan::TicksPerMillisecond;
}

DateTime DateTime::Now() {
    const int64_t t = g_nowOverride.load(std::memory_order_acquire);
    if (t >= 0)
        return DateTime(t, Unchecked{});
    return Clock::SystemNow();
}

DateTime DateTime::UtcNow() {
    const int64_t t = g_nowOverride.load(std::memory_order_acquire);
    // The override holds a local time, so it is converted here to keep UtcNow consistent with Now.
    if (t >= 0)
        return DateTime(t, Unchecked{}).ToUniversalTime();
    return Clock::SystemUtcNow();
}

DateTime DateTime::Today() {
    return Now().Date();
}

void DateTime::GetDate(int& year, int& month, int& day) const {
    // Whole 400-, 100-, 4- and 1-year cycles; the last year of a 100- or
    // 4-year cycle is the one that can be a leap year.
    int64_t n = ticks_ / kTicksPerDay;
    // Day 738945 holds 5 cycles of 400 years, leaving 8460; no full century; 5 cycles of 4 years,
    // leaving 1155; and 3 years, leaving 60. The year is 2000 + 20 + 3 + 1 = 2024.
    const int64_t y400 = n / 146097;
    n -= y400 * 146097;
    int64_t y100 = n / 36524;
    // The last century of a 400-year cycle has one extra day, so the division gives 4 on that day,
    // such as 31 December 2000. It still belongs to the fourth century, index 3.
    if (y100 == 4)
        y100 = 3;
    n -= y100 * 36524;
    const int64_t y4 = n / 1461;
    n -= y4 * 1461;
    int64_t y1 = n / 365;
    // Likewise the last day of a leap year, such as 31 December 2024, divides to 4 but belongs to
    // the fourth year.
    if (y1 == 4)
        y1 = 3;
    year = static_cast<int>(y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1);
    n -= y1 * 365;
    // The fourth year of a cycle is leap, except in a century's last cycle, index 24, unless that
    // century ends the 400 years. That makes 2000 leap and 1900 not.
    const bool leap = y1 == 3 && (y4 != 24 || y100 == 3);
    const int* table = leap ? kDaysToMonth366 : kDaysToMonth365;
    // Dividing by 32 can't overshoot, since no month has more than 31 days, so the loop just steps
    // forward. Day 60 of 2024 starts at month 2, and as table[2] is 60 it moves on to March.
    int m = static_cast<int>(n >> 5) + 1;
    while (n >= table[m])
        ++m;
    month = m;
    day = static_cast<int>(n - table[m - 1] + 1);
}

// The decoded date isn't cached, so Year, Month and Day repeat the whole calculation; GetDate
// yields the three in one pass.
int DateTime::Year() const {
    int y, m, d;
    GetDate(y, m, d);
    return y;
}

int DateTime::Month() const {
    int y, m, d;
    GetDate(y, m, d);
    return m;
}

int DateTime::Day() const {
    int y, m, d;
    GetDate(y, m, d);
    return d;
}

// Sunday is 0, the order in which the day name tables are indexed. Day 738945 gives 738946 % 7 =
// 5, a Friday.
DayOfWeek DateTime::DayOfWeek() const {
    // 0001-01-01 was a Monday.
    return static_cast<ge::DayOfWeek>((ticks_ / kTicksPerDay + 1) % 7);
}

int DateTime::DayOfYear() const {
    return static_cast<int>(ticks_ / kTicksPerDay - DaysToYear(Year())) + 1;
}

DateTime DateTime::Date() const {
    return DateTime(ticks_ - ticks_ % kTicksPerDay, Unchecked{});
}

DateTime DateTime::AddTicks(int64_t value) const {
    // Both limits are formed from ticks_, which lies between 0 and MaxTicks, so they can't
    // overflow, whereas adding first and testing afterwards could.
    if (value > MaxTicks - ticks_ || value < -ticks_)
        throw ArgumentException(kBadAddMessage);
    return DateTime(ticks_ + value, Unchecked{});
}

DateTime DateTime::Subtract(TimeSpan value) const {
    // The span is compared directly and not negated for AddTicks, because the smallest span can't
    // be negated.
    if (value.ticks < ticks_ - MaxTicks || value.ticks > ticks_) {
        throw ArgumentException(kBadAddMessage);
    }
    return DateTime(ticks_ - value.ticks, Unchecked{});
}

DateTime DateTime::AddUnits(double value, int64_t maxUnits, int64_t ticksPerUnit) const {
    // The guard keeps the products below within int64; NaN fails it too.
    if (!(std::fabs(value) <= static_cast<double>(maxUnits))) {
        throw ArgumentException(kBadAddMessage);
    }
    // Whole units are multiplied as integers, which keeps large values exact; just the fraction
    // goes through a double. Both parts share the sign: -0.25 seconds is 0 whole units and
    // -2500000 ticks. AddTicks then checks the resulting date.
    const double whole = std::trunc(value);
    const double fraction = value - whole;
    const int64_t ticks = static_cast<int64_t>(whole) * ticksPerUnit +
                          static_cast<int64_t>(fraction * static_cast<double>(ticksPerUnit));
    return AddTicks(ticks);
}

DateTime DateTime::AddMilliseconds(double value) const {
    return AddUnits(value, kDaysTo10000 * 86'400'000, TimeSpan::TicksPerMillisecond);
}
DateTime DateTime::AddSeconds(double value) const {
    return AddUnits(value, kDaysTo10000 * 86'400, kTicksPerSecond);
}
DateTime DateTime::AddMinutes(double value) const {
    return AddUnits(value, kDaysTo10000 * 1'440, TimeSpan::TicksPerMinute);
}
DateTime DateTime::AddHours(double value) const {
    return AddUnits(value, kDaysTo10000 * 24, TimeSpan::TicksPerHour);
}
DateTime DateTime::AddDays(double value) const {
    return AddUnits(value, kDaysTo10000, kTicksPerDay);
}

DateTime DateTime::AddMonths(int months) const {
    if (months < -120000 || months > 120000) {
        throw ArgumentException("Months value must be between +/-120000. (Parameter 'months')");
    }
    int y, m, d;
    GetDate(y, m, d);
    // Months counted from January of the current year, possibly negative.
    const int i = m - 1 + months;
    if (i >= 0) {
        m = i % 12 + 1;
        y += i / 12;
    } else {
        // Division truncates towards zero, so negative counts need their own form. From January,
        // one month back gives i = -1, hence month 12 and year -1; i = -12 gives month 1 of that
        // same earlier year.
        m = 12 + (i + 1) % 12;
        y += (i - 11) / 12;
    }
    // This must come before DaysInMonth, which would reject the year with a different message.
    if (y < 1 || y > 9999) {
        throw ArgumentException(
            "The added or subtracted value results in an un-representable DateTime. (Parameter "
            "'months')");
    }
    // A day missing from the target month becomes its last day: 31 January 2024 plus one month is
    // 29 February. Adding one month twice can therefore differ from adding two at once.
    d = std::min(d, DaysInMonth(y, m));
    return DateTime(DateTime(y, m, d).ticks_ + ticks_ % kTicksPerDay, Unchecked{});
}

DateTime DateTime::AddYears(int years) const {
    // The limit times 12 is exactly what AddMonths accepts, and it keeps the product within int.
    // From 29 February, a step to a common year lands on the 28th.
    if (years < -10000 || years > 10000) {
        throw ArgumentException("Years value must be between +/-10000. (Parameter 'years')");
    }
    return AddMonths(years * 12);
}

int DateTime::DaysInMonth(int year, int month) {
    if (month < 1 || month > 12) {
        throw ArgumentException("Month must be between one and twelve. (Parameter 'month')");
    }
    const int* table = IsLeapYear(year) ? kDaysToMonth366 : kDaysToMonth365;
    // February 2024 is 60 - 31 = 29.
    return table[month] - table[month - 1];
}

bool DateTime::IsLeapYear(int year) {
    if (year < 1 || year > 9999) {
        throw ArgumentException("Year must be between 1 and 9999. (Parameter 'year')");
    }
    return LeapYear(year);
}

DateTime DateTime::FromUnixSeconds(int64_t seconds) {
    if (seconds < kMinUnixSeconds || seconds > kMaxUnixSeconds) {
        throw ArgumentException(
            "Valid values are between -62135596800 and 253402300799, inclusive. (Parameter "
            "'seconds')");
    }
    return DateTime(UnixEpochTicks + seconds * kTicksPerSecond, Unchecked{});
}

DateTime DateTime::FromUnixMilliseconds(int64_t milliseconds) {
    constexpr int64_t kMin = kMinUnixSeconds * 1000;
    // The extra 999 admits the last millisecond of the year 9999.
    constexpr int64_t kMax = kMaxUnixSeconds * 1000 + 999;
    if (milliseconds < kMin || milliseconds > kMax) {
        throw ArgumentException(
            "Valid values are between -62135596800000 and 253402300799999, inclusive. (Parameter "
            "'milliseconds')");
    }
    return DateTime(UnixEpochTicks + milliseconds * TimeSpan::TicksPerMillisecond, Unchecked{});
}

int64_t DateTime::ToUnixSeconds() const {
    // Dividing before subtracting works on a value that isn't negative, so the fraction is dropped
    // towards the past even before 1970: half a second before the epoch gives -1, not 0.
    return ticks_ / kTicksPerSecond - kUnixEpochSeconds;
}

int64_t DateTime::ToUnixMilliseconds() const {
    return ticks_ / TimeSpan::TicksPerMillisecond - UnixEpochTicks / TimeSpan::TicksPerMillisecond;
}

// The result is a wall time in the machine's zone, to be turned back with ToUnixSecondsFromLocal
// and not ToUnixSeconds.
DateTime DateTime::FromUnixSecondsLocal(int64_t seconds) {
    return FromUnixSeconds(seconds).ToLocalTime();
}

int64_t DateTime::ToUnixSecondsFromLocal() const {
    return ToUniversalTime().ToUnixSeconds();
}

DateTime DateTime::ToLocalTime() const {
    // Reads this value as UTC. Nothing records that a value is already local, so a second call
    // would shift it again. The C library works in whole seconds, so the fraction is carried past
    // it and added back.
    const std::time_t t = static_cast<std::time_t>(ToUnixSeconds());
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr)
        return *this;
    return DateTime(TicksFromTm(local, ticks_ % kTicksPerSecond), Unchecked{});
}

DateTime DateTime::ToUniversalTime() const {
    std::time_t t;
    long offset;
    // Reads this value as local time and returns it unchanged when the C library can't convert it;
    // t and offset are set just on success.
    if (!LocalToUnix(*this, t, offset))
        return *this;
    return DateTime(ClampedTicksFromUnix(t, ticks_ % kTicksPerSecond), Unchecked{});
}

std::string DateTime::ToString() const {
    return ToString({});
}

std::string DateTime::ToString(std::string_view format) const {
    std::string s;
    AppendTo(s, format);
    return s;
}

void DateTime::AppendTo(std::string& out, std::string_view format) const {
    // Taken before anything is appended, so that an empty fraction can't remove a point from the
    // caller's own text.
    const size_t start = out.size();
    if (format.empty()) {
        AppendDateCustom(out, *this, ExpandDateStandard('G'), start);
    } else if (format.size() == 1) {
        // 'U' is the one format that converts the value; the others print it as it stands, even
        // those with a zone marker in the pattern.
        const DateTime value = format[0] == 'U' ? ToUniversalTime() : *this;
        AppendDateCustom(out, value, ExpandDateStandard(format[0]), start);
    } else {
        AppendDateCustom(out, *this, format, start);
    }
}

std::string DateTime::TicksText() const {
    char buf[24];
    // to_chars ignores the locale and writes no terminator, so the string is built from the
    // returned end. The largest date has 19 digits, well within the buffer.
    const auto r = std::to_chars(buf, buf + sizeof buf, ticks_);
    return std::string(buf, r.ptr);
}

// Accepts white space, an optional sign, digits, more white space and then trailing NUL
// characters, in that order. Other input returns no value instead of throwing.
std::optional<DateTime> DateTime::ParseTicks(std::string_view text) {
    auto isWhite = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && isWhite(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const size_t first = i;
    uint64_t value = 0;
    bool tooBig = false;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        const unsigned digit = static_cast<unsigned>(text[i] - '0');
        // Tests the next value without computing it, so the accumulator can't wrap. The flag stays
        // set while the remaining digits are still consumed.
        if (value > (static_cast<uint64_t>(MaxTicks) - digit) / 10) {
            tooBig = true;
        } else {
            value = value * 10 + digit;
        }
    }
    if (i == first)
        return std::nullopt;
    while (i < n && isWhite(text[i]))
        ++i;
    while (i < n && text[i] == '\0')
        ++i;
    // A minus sign is accepted with zero alone: "-0" parses and "-5" doesn't.
    if (i != n || tooBig || (negative && value != 0))
        return std::nullopt;
    return DateTime(static_cast<int64_t>(value), Unchecked{});
}

// ---- Clock ----

void Clock::SetNowOverride(std::optional<DateTime> now) {
    // Release here pairs with the acquire loads of the readers. The override applies to all
    // threads of the process.
    g_nowOverride.store(now ? now->Ticks() : -1, std::memory_order_release);
}

std::optional<DateTime> Clock::NowOverride() {
    const int64_t t = g_nowOverride.load(std::memory_order_acquire);
    if (t < 0)
        return std::nullopt;
    return DateTime(t);
}

DateTime Clock::SystemNow() {
    std::timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local{};
    // Without a usable local time the UTC clock stands in.
    if (localtime_r(&ts.tv_sec, &local) == nullptr)
        return SystemUtcNow();
    // Nanoseconds divided by 100 are ticks.
    return DateTime(TicksFromTm(local, ts.tv_nsec / 100));
}

DateTime Clock::SystemUtcNow() {
    std::timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return DateTime(ClampedTicksFromUnix(ts.tv_sec, ts.tv_nsec / 100));
}

// The earlier override is saved before the new one is installed, so scopes can nest. They must end
// in reverse order of creation, or an outdated time is put back.
ScopedNow::ScopedNow(DateTime now) : previous_(Clock::NowOverride()), now_(now) {
    Clock::SetNowOverride(now_);
}

ScopedNow::~ScopedNow() {
    Clock::SetNowOverride(previous_);
}

// previous_ is left alone, so the destructor still restores what was in force before this scope.
void ScopedNow::Set(DateTime now) {
    now_ = now;
    Clock::SetNowOverride(now_);
}

void ScopedNow::Advance(TimeSpan by) {
    // Counts from this scope's own time, not the global one, so an override set elsewhere in the
    // meantime is replaced.
    Set(now_ + by);
}

}  // namespace ge
