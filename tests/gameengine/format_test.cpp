/*
 * Pins down the text that the formatter produces for numbers, dates, time spans and objects with a
 * ToString method. Most tests are tables of format, arguments and expected text run through
 * ExpectAll, while formats that must be refused are looped over separately and checked for their
 * exception. The expected strings fix rounding, digit counts, signs and padding to the character,
 * so a small change in the formatter shows up here. One test works the other way round and reads
 * generated text back into numbers.
 */
#include "gameengine/core/format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using ge::DateTime;
using ge::FormatArg;
using ge::TimeSpan;

// The arguments are a list so that a case can have none, one or several of mixed types. The C++
// type of each value matters: -1 in hexadecimal is "ffffffff" as an int but "ffff" as a short.
struct FormatCase {
    const char* format;
    std::vector<FormatArg> args;
    const char* expected;
};

void ExpectAll(const std::vector<FormatCase>& cases) {
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.format);
        // Caught per case, so an unexpected exception is reported with its format and the rest of
        // the table still runs.
        try {
            EXPECT_EQ(ge::FormatArgs(c.format, c.args), c.expected);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "threw: " << e.what();
        }
    }
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Braces are read from the left. In "{{{0}}}" the first two give a literal brace, "{0}" is the
// item and the last two give the closing one, so 7 becomes "{7}". Width is a minimum and does not
// cut: "toolong" stays whole in a field of 3, while 3.14 in a field of 6 gets two spaces. A null
// string prints as nothing.
TEST(FormatTest, CompositeItems) {
    ExpectAll({
        {"{0}", {1}, "1"},
        {"{1}{0}{1}", {"a", "b"}, "bab"},
        {"a{0}b{1}c", {1, 2}, "a1b2c"},
        {"{{0}}", {}, "{0}"},
        {"{{{0}}}", {7}, "{7}"},
        {"}}{{", {}, "}{"},
        {"{0,5}|", {42}, "   42|"},
        {"{0,-5}|", {42}, "42   |"},
        {"{0,3}", {"toolong"}, "toolong"},
        {"{0,6:F2}", {3.14159}, "  3.14"},
        {"{0,-6:D3}|", {7}, "007   |"},
        {"{0 , 4}|{1 ,-3 :x}|", {1, 10}, "   1|a  |"},
        {"{0,4}|",
         {"\xE6\x97\xA5\xE6\x9C\xAC"},
         "  \xE6\x97\xA5\xE6\x9C\xAC|"},  // counts characters
        {"{0:D2}}}", {5}, "05}"},         // the item format ends at the first '}'
        {"{0:}", {12}, "12"},
        {"{0}/{1}", {true, false}, "True/False"},
        {"[{0}]", {'c'}, "[c]"},
        {"[{0}]", {static_cast<const char*>(nullptr)}, "[]"},
        {"{0:X}", {"text"}, "text"},  // formats apply to formattable values only
        {"{0:N0}", {std::string_view("view")}, "view"},
    });
}

TEST(FormatTest, MalformedFormatsThrow) {
    // Each of these is formatted with one argument, so "{1}" fails for its index and the others
    // for their syntax, all with the same message. Spaces are accepted after the index, as the
    // table above shows, but "{ 0}" with a space before it is not.
    const char* bad[] = {"{",    "}",     "{x}",  "{0",   "{0:", "{0,}", "{0,x}", "{-1}",
                         "{ 0}", "{0:{}", "{0}}", "{0}{", "a}b", "{1}",  "{0,5",  "{0 1}"};
    for (const char* f : bad) {
        SCOPED_TRACE(f);
        try {
            ge::Format(f, 1);
            ADD_FAILURE() << "no exception";
        } catch (const ge::FormatException& e) {
            EXPECT_STREQ(e.what(), "Input string was not in a correct format.");
        }
    }
    // With no arguments at all even index 0 is out of range.
    EXPECT_THROW(ge::Format("{0}"), ge::FormatException);
    // A format exception is also an engine exception.
    EXPECT_THROW(ge::Format("{2}", 1, 2), ge::Exception);
}

// Hexadecimal and binary show the two's complement bits at the argument's own width, so int8_t -1
// is "FF". A precision sets the least number of digits and leaves the sign out: D5 turns -42 into
// "-00042", and x2 leaves 4096 as "1000". INT64_MIN needs care because its magnitude,
// 9223372036854775808, does not fit in an int64_t.
TEST(FormatTest, IntegersFollowTheirOwnWidth) {
    ExpectAll({
        {"{0}", {-42}, "-42"},
        {"{0:D5}", {-42}, "-00042"},
        {"{0:D0}", {5}, "5"},
        {"{0:D}", {0}, "0"},
        {"{0:x}", {-1}, "ffffffff"},
        {"{0:x8}", {-1}, "ffffffff"},
        {"{0:X}", {INT_MIN}, "80000000"},
        {"{0:X8}", {255}, "000000FF"},
        {"{0:x2}", {4096}, "1000"},
        {"{0:x}", {static_cast<short>(-1)}, "ffff"},
        {"{0:X}", {static_cast<int8_t>(-1)}, "FF"},
        {"{0:x}", {int64_t{-1}}, "ffffffffffffffff"},
        {"{0}|{0:x}", {uint8_t{200}}, "200|c8"},
        {"{0:X}", {uint16_t{0xBEEF}}, "BEEF"},
        {"{0}", {UINT64_MAX}, "18446744073709551615"},
        {"{0:D}", {INT64_MIN}, "-9223372036854775808"},
        {"{0:N0}", {INT64_MIN}, "-9,223,372,036,854,775,808"},
        {"{0:N0}", {1234567}, "1,234,567"},
        {"{0:N0}", {999}, "999"},
        {"{0:N}", {-1234}, "-1,234.00"},
        {"{0:F1}", {5}, "5.0"},
        {"{0:F}", {-5}, "-5.00"},
        {"{0:E2}", {12345}, "1.23E+004"},
        {"{0:e}", {0}, "0.000000e+000"},
        {"{0:P0}", {5}, "500%"},
        {"{0:G2}", {1250}, "1.3E+03"},
        {"{0:G5}", {123}, "123"},
        {"{0:B8}", {5}, "00000101"},
        {"{0:b}", {static_cast<int8_t>(-2)}, "11111110"},
    });
}

// With three sections the first is for positive values, the second for negative ones and the third
// for zero. The second prints the magnitude without a minus, so -5 gives "(5)". A '#' shows no
// digit for an insignificant zero, so "#" turns 0 into empty text. The trailing comma takes
// 12345678 to 12345.678, which rounds to 12346.
TEST(FormatTest, CustomNumericFormats) {
    ExpectAll({
        {"{0:00}", {5}, "05"},
        {"{0:00}:{1:00}", {3, 7}, "03:07"},
        {"{0:00}", {123}, "123"},
        {"{0:000000}", {-42}, "-000042"},
        {"{0:#,##0}", {1234567}, "1,234,567"},
        {"{0:#,##0}", {5}, "5"},
        {"{0:#,#}", {1234567}, "1,234,567"},
        {"{0:#}", {0}, ""},
        {"{0:0.00}", {7}, "7.00"},
        {"{0:0,}", {12345678}, "12346"},  // a trailing comma divides by 1000
        {"{0:0%}", {3}, "300%"},
        {"{0:0.00E+00}", {12345}, "1.23E+04"},
        {"{0:0E0}", {1500}, "2E3"},
        {"{0:0;(0);zero}", {-5}, "(5)"},
        {"{0:0;(0);zero}", {0}, "zero"},
        {"{0:0;(0);zero}", {9}, "9"},
        {"{0:'#'0}", {7}, "#7"},
        {"{0:\\#0}", {7}, "#7"},
        {"{0:0 pts}", {40}, "40 pts"},
        {"{0:0.00}", {1.005}, "1.01"},  // 15 digits first, then half away from zero
        {"{0:0}", {2.5}, "3"},
        {"{0:0.##}", {1.5}, "1.5"},
        {"{0:0.##}", {1.0}, "1"},
        {"{0:#,##0.00}", {1234567.891}, "1,234,567.89"},
        {"{0:0%}", {0.25}, "25%"},
        {"{0:0.0}", {-0.25}, "-0.3"},
        {"{0:0.000000000}", {0.1f}, "0.100000000"},  // a float has 7 digits here
        {"{0:0.0000000000000000}", {0.1}, "0.1000000000000000"},
        {"{0:0.00}", {kNaN}, "NaN"},
    });
}

// Here 1.005 with F2 gives "1.00", because the exact binary value lies just below the tie; the
// custom format "0.00" in the test above gives "1.01" for the same number, since it first rounds
// to 15 digits. The two paths must stay apart. A value that rounds to zero keeps its sign, as
// -0.001 gives "-0.00", and NaN and infinity ignore the precision.
TEST(FormatTest, DoublesAndFloats) {
    ExpectAll({
        // Shortest text that reads back as the same value.
        {"{0}", {0.1}, "0.1"},
        {"{0}", {1.5}, "1.5"},
        {"{0}", {3.0}, "3"},
        {"{0}", {-60.0}, "-60"},
        {"{0}", {1.0 / 3}, "0.3333333333333333"},
        {"{0}", {0.1 + 0.2}, "0.30000000000000004"},
        {"{0}", {123456789012.0}, "123456789012"},
        {"{0}", {1e17}, "1E+17"},
        {"{0}", {0.0001}, "0.0001"},
        {"{0}", {0.00001}, "1E-05"},
        {"{0}", {-1.5e-10}, "-1.5E-10"},
        {"{0}", {-0.0}, "-0"},
        {"{0}", {DBL_MAX}, "1.7976931348623157E+308"},
        {"{0}", {5e-324}, "5E-324"},
        {"{0}|{1}|{2}", {kNaN, kInf, -kInf}, "NaN|Infinity|-Infinity"},
        {"{0}", {0.1f}, "0.1"},
        {"{0}", {1.0f / 3}, "0.33333334"},
        {"{0}", {2.5f}, "2.5"},
        {"{0}", {16777216.0f}, "16777216"},
        {"{0}", {FLT_MAX}, "3.4028235E+38"},
        {"{0}", {1e-45f}, "1E-45"},
        {"{0:R}", {0.1}, "0.1"},
        // Fixed and friends round the exact binary value.
        {"{0:F2}", {3.14159}, "3.14"},
        {"{0:F}", {2.0}, "2.00"},
        {"{0:F2}", {1.005}, "1.00"},  // 1.005 is 1.00499999999999989...
        {"{0:F0}", {2.5}, "2"},       // an exact tie goes to even
        {"{0:F0}", {0.6}, "1"},
        {"{0:F2}", {-0.001}, "-0.00"},
        {"{0:F20}", {0.1}, "0.10000000000000000555"},
        {"{0:F2}", {0.1f}, "0.10"},
        {"{0:N2}", {1234567.891}, "1,234,567.89"},
        {"{0:N1}", {-1234.56}, "-1,234.6"},
        {"{0:N}", {0.5}, "0.50"},
        {"{0:E2}", {12345.678}, "1.23E+004"},
        {"{0:e3}", {0.00012}, "1.200e-004"},
        {"{0:E}", {0.0}, "0.000000E+000"},
        {"{0:P0}", {0.5}, "50%"},
        {"{0:P1}", {0.1234}, "12.3%"},
        {"{0:P0}", {12.5}, "1,250%"},
        {"{0:G3}", {1234.5678}, "1.23E+03"},
        {"{0:G3}", {0.5}, "0.5"},
        {"{0:g2}", {0.00001234}, "1.2e-05"},
        {"{0:G10}", {123.456}, "123.456"},
        {"{0:F2}|{1:N0}", {kNaN, -kInf}, "NaN|-Infinity"},
    });
    // D and X are accepted for integers, as the tests above show, but not for a double.
    for (const char* f : {"{0:D}", "{0:X}", "{0:C}", "{0:Q}"}) {
        SCOPED_TRACE(f);
        try {
            ge::Format(f, 1.5);
            ADD_FAILURE() << "no exception";
        } catch (const ge::FormatException& e) {
            // A different message from the one for malformed items: the braces parse correctly
            // here and it is the specifier that is refused.
            EXPECT_STREQ(e.what(), "Format specifier was invalid.");
        }
    }
}

TEST(FormatTest, ShortestTextReadsBackExactly) {
    // The fixed seed gives the same sequence on every run, so a failure can be repeated.
    std::mt19937_64 bits(42);
    for (int i = 0; i < 20000; ++i) {
        // Random bits instead of random values spread the tests over the whole range of exponents,
        // including very small and very large numbers.
        const uint64_t b = bits();
        double d;
        std::memcpy(&d, &b, sizeof d);
        float f;
        // Takes bits 17 to 48 of the same draw as the pattern for the float.
        const uint32_t b32 = static_cast<uint32_t>(b >> 17);
        std::memcpy(&f, &b32, sizeof f);
        // Some patterns are NaN or infinity. They are left out because NaN compares unequal even
        // to itself.
        if (std::isfinite(d)) {
            const std::string text = ge::ToString(d);
            ASSERT_EQ(std::strtod(text.c_str(), nullptr), d) << text;
        }
        if (std::isfinite(f)) {
            const std::string text = ge::ToString(f);
            // Read back with strtof, not strtod: the shortest text for a float only has to single
            // it out among floats. "0.1" read as a double is not equal to 0.1f.
            ASSERT_EQ(std::strtof(text.c_str(), nullptr), f) << text;
        }
    }
}

// The parts are chosen to tell formats apart: one-digit month, day, minute and second show the
// zero padding, hour 13 separates the 12 and 24 hour clocks, and 42 milliseconds need a leading
// zero in "042".
const DateTime kThursday(2024, 3, 7, 13, 5, 9, 42);

// A single letter is a standard format, so "d" prints the whole date, and "%d" is needed for the
// day alone. F drops trailing zeros: 500 ms gives ".5" and 0 ms removes the decimal point as well,
// but a point that belongs to literal text stays, as in "v.".
TEST(FormatTest, DateTimeFormats) {
    const DateTime midnight(2024, 1, 1);
    // Half a second has trailing zeros to drop, unlike the 42 ms of kThursday.
    const DateTime halfSecond = midnight.AddMilliseconds(500);
    ExpectAll({
        {"{0}", {kThursday}, "2024/03/07 13:05:09"},
        {"{0:HH:mm:ss}", {kThursday}, "13:05:09"},
        {"{0:mm:ss}", {kThursday}, "05:09"},
        {"{0:yyyy-MM-dd}", {kThursday}, "2024-03-07"},
        {"{0:yyyy/MM/dd HH:mm:ss}", {kThursday}, "2024/03/07 13:05:09"},
        {"{0:hh/mm/ss}", {kThursday}, "01/05/09"},
        {"{0:hh}", {midnight}, "12"},
        {"{0:fff}", {kThursday}, "042"},
        {"{0:M/d}", {kThursday}, "3/7"},
        {"{0:h:mm tt}", {kThursday}, "1:05 PM"},
        {"{0:%H}|{0:%d}", {kThursday}, "13|7"},
        {"{0:ddd, MMM d}", {kThursday}, "Thu, Mar 7"},
        {"{0:dddd MMMM yy}", {kThursday}, "Thursday March 24"},
        {"{0:y|yyy|yyyy|yyyyy}", {DateTime(5, 1, 1)}, "5|005|0005|00005"},
        {"{0:ss.FFF}|{1:ss.FFF}|{2:ss.FFF}", {midnight, halfSecond, kThursday}, "00|00.5|09.042"},
        {"v.{0:FFF}", {midnight}, "v."},  // only its own decimal point is dropped
        {"{0:yyyy'T'HH}", {kThursday}, "2024T13"},
        {"{0:'at' HH\\h}", {kThursday}, "at 13h"},
        {"{0:d}", {kThursday}, "2024/03/07"},
        {"{0:D}", {kThursday}, "Thursday, 07 March 2024"},
        {"{0:g}", {kThursday}, "2024/03/07 13:05"},
        {"{0:G}", {kThursday}, "2024/03/07 13:05:09"},
        {"{0:s}", {kThursday}, "2024-03-07T13:05:09"},
        {"{0:o}", {kThursday}, "2024-03-07T13:05:09.0420000"},
        {"{0:u}", {kThursday}, "2024-03-07 13:05:09Z"},
        {"{0:r}", {kThursday}, "Thu, 07 Mar 2024 13:05:09 GMT"},
        {"{0:t}|{0:T}", {kThursday}, "13:05|13:05:09"},
        {"{0:M}|{0:Y}", {kThursday}, "March 07|2024 March"},
    });
    // These fail for different reasons: a lone letter that is no standard format, a quote left
    // open, too many f in a row, and a percent sign or backslash with nothing after it.
    for (const char* f : {"{0:H}", "{0:'open}", "{0:fffffffff}", "{0:%}", "{0:HH\\}", "{0:q}"}) {
        SCOPED_TRACE(f);
        EXPECT_THROW(ge::Format(f, kThursday), ge::FormatException);
    }
}

// The span is 1 day, 2 hours, 3 minutes and 4.567 seconds. Custom formats cut the fraction instead
// of rounding it, so "ss.FF" gives "04.56", and for a whole second the point stays, as "04.",
// unlike with dates. MinValue is one step further from zero than MaxValue (5808 against 5807 at
// the end), so its sign cannot simply be flipped.
TEST(FormatTest, TimeSpanFormats) {
    const TimeSpan span(1, 2, 3, 4, 567);
    ExpectAll({
        {"{0}", {span}, "1.02:03:04.5670000"},
        {"{0}", {-span}, "-1.02:03:04.5670000"},
        {"{0:c}", {TimeSpan(0, 1, 30)}, "00:01:30"},
        {"{0}", {TimeSpan()}, "00:00:00"},
        {"{0}", {TimeSpan::FromSeconds(1.5)}, "00:00:01.5000000"},
        {"{0}", {TimeSpan::MaxValue()}, "10675199.02:48:05.4775807"},
        {"{0}", {TimeSpan::MinValue()}, "-10675199.02:48:05.4775808"},
        {"{0:g}", {span}, "1:2:03:04.567"},
        {"{0:g}", {TimeSpan(0, 5, 0)}, "0:05:00"},
        {"{0:G}", {span}, "1:02:03:04.5670000"},
        {"{0:G}", {TimeSpan(0, 5, 0)}, "0:00:05:00.0000000"},
        {"{0:hh\\:mm\\:ss}", {span}, "02:03:04"},
        {"{0:hh:mm:ss}", {span}, "02:03:04"},
        {"{0:mm:ss}", {span}, "03:04"},
        {"{0:mm:ss}", {-span}, "03:04"},  // custom formats print magnitudes
        {"{0:dd}", {span}, "01"},
        {"{0:d\\.hh}", {span}, "1.02"},
        {"{0:%d}|{0:%h}", {span}, "1|2"},
        {"{0:ss\\.fff}", {span}, "04.567"},
        {"{0:ss.FF}", {span}, "04.56"},
        {"{0:ss.FF}", {TimeSpan(0, 0, 4)}, "04."},
        {"{0:'T-'mm}", {span}, "T-03"},
    });
    // A lone "h" is taken as a standard format and refused, although "%h" works in the table
    // above. The others repeat a letter too often, contain a bare letter that has no meaning, or
    // leave a quote open.
    for (const char* f :
         {"{0:hhh}", "{0:hh:mm:ssx}", "{0:h}", "{0:ddddddddd}", "{0:ffffffff}", "{0:mm'}"}) {
        SCOPED_TRACE(f);
        EXPECT_THROW(ge::Format(f, span), ge::FormatException);
    }
}

// Has nothing but a ToString member, which is how an object of the program's own type is turned
// into text when passed as an argument.
struct Score {
    int points;
    std::string ToString() const { return "Score(" + std::to_string(points) + ")"; }
};

TEST(FormatTest, HelpersAndObjectsWithToString) {
    // The float must not be widened on the way: as a double the same value would print as
    // 0.10000000149011612.
    EXPECT_EQ(ge::ToString(0.1f), "0.1");
    EXPECT_EQ(ge::ToString(0.1), "0.1");
    EXPECT_EQ(ge::ToString(100.0f), "100");
    EXPECT_EQ(ge::FormatValue(255, "X4"), "00FF");
    EXPECT_EQ(ge::FormatValue(3.14159, "F2"), "3.14");
    EXPECT_EQ(ge::FormatValue(kThursday, "HH:mm"), "13:05");
    // "Score(7)" has 8 characters, so a field of 10 adds two spaces: alignment works on the result
    // of ToString too.
    EXPECT_EQ(ge::Format("{0,10}|", Score{7}), "  Score(7)|");

    std::string line = "hp ";
    // Appends to the string and keeps what is already there.
    ge::AppendFormat(line, "{0}/{1}", 3, 10);
    EXPECT_EQ(line, "hp 3/10");
    const std::string name = "Ann";
    EXPECT_EQ(ge::Format("{0} has {1:N0} gold", name, 12500), "Ann has 12,500 gold");
}

}  // namespace
