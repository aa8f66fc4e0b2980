/*
 * Turns numbers and other values into text by format strings such as "N2", "#,##0.00" or
 * "{0,-8:F2}", appending to a string the caller owns. AppendFormatArgs walks a composite format
 * and hands each item to FormatArg::AppendTo, which picks the formatter by the argument's type.
 * Apart from plain, hexadecimal and binary integers, NaN and the infinities, a numeric value first
 * becomes a Number, which AppendStandard or AppendCustom then rounds and prints. That order
 * matters: the digits and the sign must be set before rounding, and rounding can change the scale
 * and the sign that printing relies on.
 */
#include "gameengine/core/format.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

#include "gameengine/core/ascii.h"

namespace ge {
namespace {

const char* const kBadSpecifier = "Format specifier was invalid.";

// The longest text to_chars writes here: 309 integer digits, the point and
// 1100 fraction digits (every double is exact by 1074), or a sign and 800
// scientific digits (every double is exact by 767 significant ones).
constexpr int kMaxFixedFraction = 1100;
constexpr int kMaxSignificant = 800;
// The worst case is fixed notation with 309 + 1 + 1100 = 1410 characters, so to_chars cannot run
// out of room and its error code is not looked at. Raising either limit above means checking this
// size again.
constexpr size_t kCharsBuffer = 1500;

// A decimal number as the standard and custom formats work on it: the
// significant digits d1 d2 ... (no leading or trailing zeros, NUL after the
// last) and a scale, value = 0.d1d2... * 10^scale. Zero has no digits and
// scale 0.
struct Number {
    // Not initialised: SetInteger or SetChars must fill it before anything reads it. 123.45 is
    // stored as "12345" with scale 3, and 0.0012 as "12" with scale -2.
    char digits[kCharsBuffer];
    int scale = 0;
    bool negative = false;
    // Floating-point values keep the sign of a zero result; integers drop it.
    bool floating = false;
};

void TrimTrailingZeros(Number& n, int count) {
    // Dropping zeros at the end leaves the scale alone, because 0.1500 and 0.15 are the same
    // fraction: 1500 becomes "15" with scale 4. Only when no digit is left does the scale go back
    // to 0, the one form of zero.
    while (count > 0 && n.digits[count - 1] == '0')
        --count;
    n.digits[count] = '\0';
    if (count == 0)
        n.scale = 0;
}

void SetInteger(Number& n, uint64_t magnitude, bool negative) {
    char buf[24];
    char* end = buf + sizeof buf;
    char* p = end;
    // Digits come out lowest first, so they are written backwards from the end of the buffer; 24
    // characters hold the 20 digits of the largest uint64_t. Zero never enters the loop and ends
    // up with no digits.
    while (magnitude != 0) {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    }
    const int count = static_cast<int>(end - p);
    std::copy(p, end, n.digits);
    n.scale = count;
    n.negative = negative;
    n.floating = false;
    TrimTrailingZeros(n, count);
}

// Reads the digits of to_chars output ("123.45", "0.0012", "1.5e+03"). The
// sign is set by the caller.
void SetChars(Number& n, const char* first, const char* last) {
    int count = 0;
    int scale = 0;
    bool point = false;
    const char* p = first;
    if (p < last && *p == '-')
        ++p;
    for (; p < last && *p != 'e'; ++p) {
        if (*p == '.') {
            point = true;
        } else if (count == 0 && *p == '0') {
            // Zeros before the first significant digit are not stored. Those after the point lower
            // the scale, so "0.0012" gives "12" with scale -2, while the zero before the point
            // counts for nothing.
            if (point)
                --scale;
        } else {
            n.digits[count++] = *p;
            if (!point)
                ++scale;
        }
    }
    // Here p stands on the 'e'. from_chars accepts a minus but not a plus, so the plus is stepped
    // over. For "1.5e+03" the digits give scale 1 and the exponent makes it 4: 0.15 * 10^4 = 1500.
    if (p < last) {
        int exponent = 0;
        std::from_chars(p[1] == '+' ? p + 2 : p + 1, last, exponent);
        scale += exponent;
    }
    n.scale = scale;
    TrimTrailingZeros(n, count);
}

void SetShortest(Number& n, double value, bool isFloat) {
    char buf[64];
    // The shortest digits that read back as the same value depend on the type. 0.1f taken as a
    // float gives just "1", but widened to double it would need 0.10000000149011612.
    const auto r = isFloat
                       ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(value),
                                       std::chars_format::scientific)
                       : std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    SetChars(n, buf, r.ptr);
}

void SetSignificant(Number& n, double value, int digits) {
    char buf[kCharsBuffer];
    // to_chars counts the digits after the point, hence the minus one; digits must be at least 1.
    // Beyond kMaxSignificant the printing functions supply zeros, since they go on with '0' when
    // the stored digits run out.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific,
                                 std::min(digits, kMaxSignificant) - 1);
    SetChars(n, buf, r.ptr);
}

void SetFixed(Number& n, double value, int fractionDigits) {
    char buf[kCharsBuffer];
    // The text is already rounded to the requested fraction, so RoundNumber is later told it is
    // exact. Precision above the cap is filled with zeros when printed.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed,
                                 std::min(fractionDigits, kMaxFixedFraction));
    SetChars(n, buf, r.ptr);
}

void AppendRadix(std::string& out, uint64_t value, int minDigits, int shift, bool upper) {
    const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    const uint64_t mask = (uint64_t{1} << shift) - 1;
    char buf[64];
    char* end = buf + sizeof buf;
    char* p = end;
    // A shift of 4 gives hexadecimal and 1 gives binary, which needs at most the 64 characters of
    // buf. The loop body runs at least once so that zero prints as "0".
    do {
        *--p = alphabet[value & mask];
        value >>= shift;
        --minDigits;
    } while (value != 0);
    // minDigits has been counted down for each digit written, so what remains is the padding: 255
    // with "X4" writes two digits, then "00" goes in front for "00FF". With no precision it starts
    // at -1 and nothing is padded.
    if (minDigits > 0)
        out.append(static_cast<size_t>(minDigits), '0');
    out.append(p, end);
}

// Cuts the digits at `pos`. Unless they are already correctly rounded,
// a cut digit of 5 or more rounds the rest up.
void RoundNumber(Number& n, int pos, bool exact) {
    char* dig = n.digits;
    int i = 0;
    // pos may be zero or negative when the value is far smaller than the last printed place. With
    // a negative pos i stays 0, cannot equal pos, and the number becomes zero.
    while (i < pos && dig[i] != '\0')
        ++i;
    // i falls short of pos when the digits end early, and then nothing was cut off and nothing is
    // rounded.
    if (i == pos && !exact && dig[i] >= '5') {
        // Nines that take the carry would become trailing zeros, so they are dropped: "1996" cut
        // at 3 becomes "2".
        while (i > 0 && dig[i - 1] == '9')
            --i;
        if (i > 0) {
            ++dig[i - 1];
        } else {
            // Every kept digit was a nine, or none was kept. "996" with scale 3 cut at 2 becomes
            // "1" with scale 4, so 996 turns into 1000.
            ++n.scale;
            dig[0] = '1';
            i = 1;
        }
    } else {
        while (i > 0 && dig[i - 1] == '0')
            --i;
    }
    if (i == 0) {
        // An integer that rounds to zero loses its minus sign, while a floating-point value keeps
        // it and can print as "-0".
        if (!n.floating)
            n.negative = false;
        n.scale = 0;
    }
    dig[i] = '\0';
}

void AppendExponent(std::string& out, int value, char expChar, int minDigits, bool positiveSign) {
    out += expChar;
    if (value < 0) {
        out += '-';
        value = -value;
    } else if (positiveSign) {
        out += '+';
    }
    AppendDigits(out, static_cast<uint64_t>(value), minDigits);
}

void AppendGeneral(std::string& out, const Number& n, int maxDigits, char expChar) {
    int digPos = n.scale;
    bool scientific = false;
    // Scientific form is used when the integer part needs more digits than allowed or when more
    // than three zeros follow the point. 0.0001 has scale -3 and stays as it is; 0.00001 has scale
    // -4 and becomes "1E-05".
    if (digPos > maxDigits || digPos < -3) {
        digPos = 1;
        scientific = true;
    }
    const char* dig = n.digits;
    if (digPos > 0) {
        do {
            // Trailing zeros were stripped from the digits, so they are put back up to the point:
            // "15" with scale 4 prints "1500".
            out += *dig != '\0' ? *dig++ : '0';
        } while (--digPos > 0);
    } else {
        out += '0';
    }
    if (*dig != '\0' || digPos < 0) {
        out += '.';
        for (; digPos < 0; ++digPos)
            out += '0';
        while (*dig != '\0')
            out += *dig++;
    }
    if (scientific)
        AppendExponent(out, n.scale - 1, expChar, 2, true);
}

void AppendScientific(std::string& out, const Number& n, int maxDigits, char expChar) {
    const char* dig = n.digits;
    out += *dig != '\0' ? *dig++ : '0';
    // maxDigits includes the digit before the point, so a value of 1 means there is no fraction
    // and no point. 1234.5 with 7 digits prints as "1.234500E+003".
    if (maxDigits != 1)
        out += '.';
    while (--maxDigits > 0)
        out += *dig != '\0' ? *dig++ : '0';
    // The scale counts from before the first digit, so the exponent is one less. Zero has scale 0
    // and would otherwise show an exponent of -1.
    const int e = n.digits[0] == '\0' ? 0 : n.scale - 1;
    AppendExponent(out, e, expChar, 3, true);
}

void AppendFixed(std::string& out, const Number& n, int fractionDigits, bool grouped) {
    int digPos = n.scale;
    const char* dig = n.digits;
    if (digPos > 0) {
        // k is the number of integer digits still to come, so a comma follows whenever that is a
        // multiple of three but not zero: 1234567 gives "1,234,567".
        for (int k = digPos - 1; k >= 0; --k) {
            out += *dig != '\0' ? *dig++ : '0';
            if (grouped && k > 0 && k % 3 == 0)
                out += ',';
        }
        digPos = 0;
    } else {
        out += '0';
    }
    if (fractionDigits > 0) {
        out += '.';
        // A negative scale means zeros between the point and the first digit. 0.0012 with four
        // places writes two of them and then "12". They are limited to fractionDigits so that a
        // tiny value does not print too many places.
        if (digPos < 0) {
            const int zeros = std::min(-digPos, fractionDigits);
            out.append(static_cast<size_t>(zeros), '0');
            fractionDigits -= zeros;
        }
        for (; fractionDigits > 0; --fractionDigits)
            out += *dig != '\0' ? *dig++ : '0';
    }
}

// "G" wants its precision resolved (at least 1) by the caller.
void AppendStandard(std::string& out, Number& n, char fmt, int precision, bool exact) {
    // In each case the number is rounded before the sign is written, because rounding to zero can
    // clear n.negative. n is changed on the way and is of no further use to the caller.
    switch (fmt) {
        case 'G':
        case 'g':
            RoundNumber(n, precision, exact);
            if (n.negative)
                out += '-';
            AppendGeneral(out, n, precision, fmt == 'G' ? 'E' : 'e');
            return;
        case 'E':
        case 'e': {
            // One digit stands before the point, so the default precision of 6 keeps 7 significant
            // digits.
            const int digits = (precision < 0 ? 6 : precision) + 1;
            RoundNumber(n, digits, exact);
            if (n.negative)
                out += '-';
            AppendScientific(out, n, digits, fmt);
            return;
        }
        case 'F':
        case 'f':
        case 'N':
        case 'n': {
            if (precision < 0)
                precision = 2;
            // scale is the number of integer digits, so this position keeps them all plus the
            // requested fraction: 1234 with two places allows 6 digits.
            RoundNumber(n, n.scale + precision, exact);
            if (n.negative)
                out += '-';
            AppendFixed(out, n, precision, fmt == 'N' || fmt == 'n');
            return;
        }
        case 'P':
        case 'p':
            if (precision < 0)
                precision = 2;
            // Moving the scale by two multiplies by 100 without touching the digits: 0.256 is
            // "256" with scale 0, becomes scale 2 and prints "25.60%". It has to come before
            // rounding, whose position depends on the scale.
            n.scale += 2;
            RoundNumber(n, n.scale + precision, exact);
            if (n.negative)
                out += '-';
            AppendFixed(out, n, precision, true);
            out += '%';
            return;
        default:
            throw FormatException(kBadSpecifier);
    }
}

// A standard specifier is one ASCII letter with optional digits; anything
// else is a custom format, signalled by '\0'.
char ParseSpecifier(std::string_view f, int& precision) {
    // A precision of -1 means none was given, so each formatter can apply its own default, while
    // "F0" really asks for zero places.
    precision = -1;
    if (f.empty())
        return 'G';
    const char c = f[0];
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
        size_t i = 1;
        int n = 0;
        for (; i < f.size() && f[i] >= '0' && f[i] <= '9'; ++i) {
            // Checked before the multiplication, so n stays at or below 999,999,999 and fits an
            // int.
            if (n >= 100'000'000)
                throw FormatException(kBadSpecifier);
            n = n * 10 + (f[i] - '0');
        }
        // The letter counts only if nothing but digits follows: "F2" gives 'F' with precision 2,
        // while "F2x" drops out and is treated as a custom format. Whether the letter is a known
        // one is left to the formatters, which throw if it is not.
        if (i >= f.size() || f[i] == '\0') {
            if (i > 1)
                precision = n;
            return c;
        }
    }
    return c == '\0' ? 'G' : '\0';
}

// ---- custom numeric formats ("#,##0.00;(#);zero") ----

bool IsPerMille(std::string_view f, size_t i) {
    // i must not lie beyond the end of f, or compare throws. If fewer than three bytes are left,
    // they simply do not match.
    return f.compare(i, 3, "\xE2\x80\xB0") == 0;  // U+2030 in UTF-8
}

size_t FindSection(std::string_view f, int section) {
    // Section 0 is for positive values, 1 for negative ones and 2 for zero. The result is the
    // offset where the section starts, and 0, the first section, when the one asked for is absent
    // or empty.
    if (section == 0)
        return 0;
    size_t src = 0;
    while (src < f.size()) {
        const char ch = f[src++];
        switch (ch) {
            case '\'':
            case '"':
                // Quoted text is passed over so that a semicolon inside it does not end the
                // section; an unclosed quote runs to the end.
                while (src < f.size() && f[src++] != ch) {
                }
                break;
            case '\\':
                if (src < f.size())
                    ++src;
                break;
            case ';':
                if (--section != 0)
                    break;
                // An empty section falls back to the first one: in "#;;none" section 1 gives 0,
                // while section 2 gives the offset of "none".
                if (src < f.size() && f[src] != ';')
                    return src;
                return 0;
            default:
                break;
        }
    }
    return 0;
}

void AppendCustom(std::string& out, Number& n, std::string_view f) {
    // Kept for the end of the function, where a late minus sign may have to go in front of
    // everything written here.
    const size_t start = out.size();
    size_t section = FindSection(f, n.digits[0] == '\0' ? 2 : n.negative ? 1 : 0);
    // During the scan these count digit placeholders from the left: decimalPos is the number
    // before the point, firstDigit the index of the first '0' and lastDigit the index just past
    // the last one. For "#,##0.00" they end as 4, 3 and 6.
    int digitCount, decimalPos, firstDigit, lastDigit, thousandPos, scaleAdjust;
    int thousandCount = 0;
    bool scientific, thousandSeps;
    size_t src;
    // Scan the section for its layout; rounding to zero may switch to the
    // zero section, which is then scanned again.
    while (true) {
        digitCount = 0;
        decimalPos = -1;
        firstDigit = INT_MAX;
        lastDigit = 0;
        scientific = false;
        thousandPos = -1;
        thousandSeps = false;
        scaleAdjust = 0;
        src = section;
        char ch;
        while (src < f.size() && (ch = f[src++]) != ';') {
            switch (ch) {
                case '#':
                    ++digitCount;
                    break;
                case '0':
                    if (firstDigit == INT_MAX)
                        firstDigit = digitCount;
                    ++digitCount;
                    lastDigit = digitCount;
                    break;
                case '.':
                    if (decimalPos < 0)
                        decimalPos = digitCount;
                    break;
                case ',':
                    // A comma means grouping or scaling depending on where it stands, so its
                    // position is kept until the point is found. Commas in a row at one position
                    // are counted; a comma at a later position shows that the earlier one stood
                    // between digits, which means grouping.
                    if (digitCount > 0 && decimalPos < 0) {
                        if (thousandPos >= 0) {
                            if (thousandPos == digitCount) {
                                ++thousandCount;
                                break;
                            }
                            thousandSeps = true;
                        }
                        thousandPos = digitCount;
                        thousandCount = 1;
                    }
                    break;
                case '%':
                    scaleAdjust += 2;
                    break;
                case '\'':
                case '"':
                    while (src < f.size() && f[src++] != ch) {
                    }
                    break;
                case '\\':
                    if (src < f.size())
                        ++src;
                    break;
                case 'E':
                case 'e':
                    // An E is an exponent only when a zero follows, with or without a sign. Its
                    // zeros are skipped here so that they are not counted as digit placeholders.
                    if ((src < f.size() && f[src] == '0') ||
                        (src + 1 < f.size() && (f[src] == '+' || f[src] == '-') &&
                         f[src + 1] == '0')) {
                        while (++src < f.size() && f[src] == '0') {
                        }
                        scientific = true;
                    }
                    break;
                default:
                    if (IsPerMille(f, src - 1)) {
                        scaleAdjust += 3;
                        src += 2;
                    }
                    break;
            }
        }
        if (decimalPos < 0)
            decimalPos = digitCount;
        if (thousandPos >= 0) {
            // Commas directly before the point divide by 1000 each: "0,," has two and lowers the
            // scale by 6, so 12000000 prints as "12". Elsewhere they turn on grouping, as in
            // "#,##0".
            if (thousandPos == decimalPos) {
                scaleAdjust -= thousandCount * 3;
            } else {
                thousandSeps = true;
            }
        }
        if (n.digits[0] != '\0') {
            n.scale += scaleAdjust;
            // A scientific format keeps as many digits as it has placeholders; otherwise all
            // integer digits stay, plus one for each placeholder after the point. 1234.567 with
            // "#,##0.00" has scale 4 and keeps 4 + 6 - 4 = 6 digits, giving 1234.57.
            RoundNumber(n, scientific ? digitCount : n.scale + digitCount - decimalPos, false);
            if (n.digits[0] == '\0') {
                // 0.001 with "0.00;;none" rounds to zero and so moves to the "none" section. The
                // loop ends on the second scan, since the number has no digits left and takes the
                // other branch.
                const size_t zero = FindSection(f, 2);
                if (zero != section) {
                    section = zero;
                    continue;
                }
            }
        } else {
            if (!n.floating)
                n.negative = false;
            n.scale = 0;
        }
        break;
    }

    // From here both are positions relative to the decimal point. Zeros are forced from firstDigit
    // downwards and, after the point, for positions above lastDigit: "0.00" gives 1 and -2.
    firstDigit = firstDigit < decimalPos ? decimalPos - firstDigit : 0;
    lastDigit = lastDigit > decimalPos ? decimalPos - lastDigit : 0;
    int digPos, adjust;
    // Scientific output fills the placeholders from the left and lets the exponent carry the size,
    // so there is never an excess or a shortage of integer digits.
    if (scientific) {
        digPos = decimalPos;
        adjust = 0;
    } else {
        // digPos is the position of the next placeholder, with 1 just left of the point. adjust
        // compares digits with placeholders: above zero there are extra digits to print, below
        // zero there are leading placeholders with no digit. 12 with "0000" gives digPos 4 and
        // adjust -2.
        digPos = std::max(n.scale, decimalPos);
        adjust = n.scale - decimalPos;
    }
    // Group separators go after the digit at positions 3, 6, 9, ... counted
    // from the decimal point, up to the number of integer digits printed.
    int nextSeparator = 0;
    if (thousandSeps) {
        // This comes to n.scale when grouping is on outside scientific form. Forced zeros count
        // too, so 1234567 has 7 digits and its first separator follows the digit at position 7.
        const int totalDigits = digPos + std::min(adjust, 0);
        const int numDigits = std::max(firstDigit, totalDigits);
        nextSeparator = (numDigits - 1) / 3 * 3;
    }
    auto separate = [&] {
        // Must be called after a digit is written and before digPos is lowered, since it tests the
        // position of that digit.
        if (thousandSeps && digPos > 1 && nextSeparator >= 3 && digPos == nextSeparator + 1) {
            out += ',';
            nextSeparator -= 3;
        }
    };

    // A negative section of its own is expected to show the sign itself, so only the first section
    // gets one. With scale 0 the decision waits until the end, when it is known whether anything
    // was printed.
    if (n.negative && section == 0 && n.scale != 0)
        out += '-';
    bool decimalWritten = false;
    const char* cur = n.digits;
    src = section;
    char ch;
    while (src < f.size() && (ch = f[src++]) != ';') {
        // 12345 with "0.0" has one integer placeholder and adjust 4, so the first '0' writes
        // "1234" here and then "5" below. A format such as ".0" has none, and the point itself
        // releases the digits.
        if (adjust > 0 && (ch == '#' || ch == '0' || ch == '.')) {
            // More integer digits than placeholders: the first one takes them.
            while (adjust > 0) {
                out += *cur != '\0' ? *cur++ : '0';
                separate();
                --digPos;
                --adjust;
            }
        }
        switch (ch) {
            case '#':
            case '0': {
                char c;
                // No digit belongs to this placeholder yet. It prints '0' only from the first '0'
                // of the format onwards, so 5 gives "5" with "#,##0" but "0005" with "0000".
                if (adjust < 0) {
                    ++adjust;
                    c = digPos <= firstDigit ? '0' : '\0';
                } else {
                    // After the last stored digit, zeros continue only as far as the last '0'
                    // placeholder; a '#' beyond it prints nothing.
                    c = *cur != '\0' ? *cur++ : digPos > lastDigit ? '0' : '\0';
                }
                if (c != '\0') {
                    out += c;
                    separate();
                }
                // The position moves on even when nothing was written, or the point and the
                // separators would land in the wrong place.
                --digPos;
                break;
            }
            case '.':
                if (digPos != 0 || decimalWritten)
                    break;
                // The point appears only if a fraction follows, either forced by a '0' or made of
                // remaining digits: 5 prints as "5" with "0.##" and as "5.00" with "0.00".
                if (lastDigit < 0 || (decimalPos < digitCount && *cur != '\0')) {
                    out += '.';
                    decimalWritten = true;
                }
                break;
            case ',':
                break;
            case '\'':
            case '"':
                // Quoted text is copied without its quotes, and placeholders inside it have no
                // effect.
                while (src < f.size() && f[src] != ch)
                    out += f[src++];
                if (src < f.size())
                    ++src;
                break;
            case '\\':
                if (src < f.size())
                    out += f[src++];
                break;
            case 'E':
            case 'e': {
                // Covers an E that the scan did not accept and any exponent after the first, since
                // scientific is cleared once one is printed. The sign and zeros are copied as text
                // so that they are not taken for placeholders.
                if (!scientific) {
                    out += ch;
                    if (src < f.size()) {
                        if (f[src] == '+' || f[src] == '-')
                            out += f[src++];
                        while (src < f.size() && f[src] == '0')
                            out += f[src++];
                    }
                    break;
                }
                bool positiveSign = false;
                int digits = 0;
                if (src < f.size() && f[src] == '0') {
                    ++digits;
                } else if (src + 1 < f.size() && f[src] == '+' && f[src + 1] == '0') {
                    positiveSign = true;
                } else if (!(src + 1 < f.size() && f[src] == '-' && f[src + 1] == '0')) {
                    out += ch;
                    break;
                }
                while (++src < f.size() && f[src] == '0')
                    ++digits;
                // The digits before the point take up decimalPos places and the exponent covers
                // the rest: 1234 with "0.0E+00" keeps "12", has scale 4 and prints "1.2E+03".
                const int e = n.digits[0] == '\0' ? 0 : n.scale - decimalPos;
                AppendExponent(out, e, ch, std::min(digits, 10), positiveSign);
                scientific = false;
                break;
            }
            default:
                if (IsPerMille(f, src - 1)) {
                    out += "\xE2\x80\xB0";
                    src += 2;
                } else {
                    out += ch;
                }
                break;
        }
    }
    // Scale 0 means zero or a value from 0.1 up to 1, where the sign was held back above. It is
    // added only when text was written, so that -0.0 with "#" gives nothing rather than a lone
    // minus.
    if (n.negative && section == 0 && n.scale == 0 && out.size() > start) {
        out.insert(start, 1, '-');
    }
}

// ---- per type ----

void AppendInteger(std::string& out, bool negative, uint64_t magnitude, uint64_t bitsAsUnsigned,
                   std::string_view format) {
    int precision;
    const char fmt = ParseSpecifier(format, precision);
    // Clearing this bit turns a lower-case ASCII letter into upper case and leaves the '\0' of a
    // custom format as it is.
    const char upper = static_cast<char>(fmt & ~0x20);
    // "G" without a precision, or with 0, prints all digits just as "D" does. A positive precision
    // on "G" limits the significant digits and needs the Number below.
    if ((upper == 'G' && precision < 1) || upper == 'D') {
        if (negative)
            out += '-';
        AppendDigits(out, magnitude, precision);
        return;
    }
    if (upper == 'X') {
        // Hexadecimal and binary show the bit pattern instead of a sign, so -1 from an 8-bit type
        // prints "FF".
        AppendRadix(out, bitsAsUnsigned, precision, 4, fmt == 'X');
        return;
    }
    if (upper == 'B') {
        AppendRadix(out, bitsAsUnsigned, precision, 1, false);
        return;
    }
    Number n;
    SetInteger(n, magnitude, negative);
    if (fmt == '\0') {
        AppendCustom(out, n, format);
    } else {
        // Integer digits have not been rounded yet, so exact is false: 1250 with "E1" becomes
        // "1.3E+003".
        AppendStandard(out, n, fmt, precision, false);
    }
}

void AppendFloating(std::string& out, double value, bool isFloat, std::string_view format) {
    // NaN and the infinities are answered before the specifier is parsed, so even an invalid
    // format does not throw for them.
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-Infinity" : "Infinity";
        return;
    }
    int precision;
    const char fmt = ParseSpecifier(format, precision);
    Number n;
    n.floating = true;
    // The digits are taken from the magnitude and the sign from signbit, which also sees the sign
    // of -0.0.
    const double magnitude = std::fabs(value);
    switch (fmt) {
        case '\0':
            // Custom formats work on 7 or 15 significant digits, which hides binary noise:
            // 0.30000000000000004 is taken as 0.3. The placeholders then round this once more.
            SetSignificant(n, magnitude, isFloat ? 7 : 15);
            n.negative = std::signbit(value);
            AppendCustom(out, n, format);
            return;
        case 'R':
        case 'r':
        case 'G':
        case 'g': {
            int maxDigits = precision;
            // "R" ignores any precision, and "G" without a positive one also takes the shortest
            // digits that read back as the same value.
            if (fmt == 'R' || fmt == 'r' || precision <= 0) {
                SetShortest(n, magnitude, isFloat);
                // At least the round-trip width, so "-60" does not turn into "-6E+01".
                maxDigits = std::max(static_cast<int>(std::char_traits<char>::length(n.digits)),
                                     isFloat ? 9 : 17);
            } else {
                SetSignificant(n, magnitude, precision);
            }
            n.negative = std::signbit(value);
            AppendStandard(out, n, fmt == 'g' ? 'g' : 'G', maxDigits, true);
            return;
        }
        case 'E':
        case 'e':
            SetSignificant(n, magnitude, (precision < 0 ? 6 : precision) + 1);
            break;
        case 'F':
        case 'f':
        case 'N':
        case 'n':
            SetFixed(n, magnitude, precision < 0 ? 2 : precision);
            break;
        case 'P':
        case 'p':
            // AppendStandard will move the scale by two, so two more fraction digits are needed:
            // 0.25678 with "P2" is rounded to 0.2568 and prints "25.68%".
            SetFixed(n, magnitude, (precision < 0 ? 2 : precision) + 2);
            break;
        default:
            // The integer-only letters D, X and B end here too.
            throw FormatException(kBadSpecifier);
    }
    n.negative = std::signbit(value);
    AppendStandard(out, n, fmt, precision, true);
}

// Alignment counts characters (UTF-8 code points), not bytes.
size_t CharCount(std::string_view s) {
    size_t count = 0;
    for (const char c : s) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so a two-byte
        // letter adds one to the width.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

void FormatArg::AppendTo(std::string& out, std::string_view format) const {
    switch (type_) {
        case Type::Int: {
            // Shifting a 64-bit value by 64 is undefined, so the full width has its own case. The
            // mask removes the sign extension: -1 with 16 bits leaves 0xFFFF.
            const uint64_t mask = bits_ >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits_) - 1;
            const uint64_t raw = static_cast<uint64_t>(value_.i);
            // Negating as unsigned also works for the smallest int64_t, whose magnitude does not
            // fit the signed type.
            const uint64_t magnitude = value_.i < 0 ? 0 - raw : raw;
            AppendInteger(out, value_.i < 0, magnitude, raw & mask, format);
            return;
        }
        case Type::UInt:
            AppendInteger(out, false, value_.u, value_.u, format);
            return;
        case Type::Double:
        case Type::Float:
            AppendFloating(out, value_.d, type_ == Type::Float, format);
            return;
        case Type::Bool:
            // Booleans, characters, strings and objects pay no attention to the item format, so a
            // specifier on them is not an error.
            out += value_.b ? "True" : "False";
            return;
        case Type::Char:
            out += value_.c;
            return;
        case Type::String:
            if (value_.s.data != nullptr)
                out.append(value_.s.data, value_.s.size);
            return;
        case Type::DateTime:
            DateTime(value_.i).AppendTo(out, format);
            return;
        case Type::TimeSpan:
            TimeSpan(value_.i).AppendTo(out, format);
            return;
        case Type::Object:
            value_.o.append(out, value_.o.object);
            return;
    }
}

void AppendFormatArgs(std::string& out, std::string_view f, std::span<const FormatArg> args) {
    // Geometric, so appending many lines to one string stays linear.
    const size_t needed = out.size() + f.size() + 16 * args.size();
    if (out.capacity() < needed)
        out.reserve(std::max(needed, 2 * out.capacity()));
    const size_t len = f.size();
    size_t pos = 0;
    while (true) {
        const size_t brace = f.find_first_of("{}", pos);
        if (brace == std::string_view::npos) {
            out.append(f.substr(pos));
            return;
        }
        // Text goes to out as it is read, so if a later item throws, what came before it stays in
        // the string.
        out.append(f.substr(pos, brace - pos));
        pos = brace + 1;
        // A closing brace outside an item is valid only when doubled, and "}}" prints one.
        if (f[brace] == '}') {
            if (pos < len && f[pos] == '}') {
                out += '}';
                ++pos;
                continue;
            }
            throw FormatException();
        }
        if (pos < len && f[pos] == '{') {
            out += '{';
            ++pos;
            continue;
        }

        if (pos >= len || !IsDigit(f[pos]))
            throw FormatException();
        size_t index = 0;
        do {
            index = index * 10 + static_cast<size_t>(f[pos++] - '0');
            // The limit keeps the product from overflowing however many digits there are. The
            // width below is bounded in the same way.
            if (index >= 1'000'000)
                throw FormatException();
        } while (pos < len && IsDigit(f[pos]));
        while (pos < len && f[pos] == ' ')
            ++pos;

        size_t width = 0;
        bool leftAlign = false;
        // The sign of the width chooses the side: "{0,-8:F2}" with 3.14159 writes "3.14" and then
        // four spaces, while "{0,8:F2}" puts the spaces in front.
        if (pos < len && f[pos] == ',') {
            ++pos;
            while (pos < len && f[pos] == ' ')
                ++pos;
            if (pos < len && f[pos] == '-') {
                leftAlign = true;
                ++pos;
            }
            if (pos >= len || !IsDigit(f[pos]))
                throw FormatException();
            do {
                width = width * 10 + static_cast<size_t>(f[pos++] - '0');
                if (width >= 1'000'000)
                    throw FormatException();
            } while (pos < len && IsDigit(f[pos]));
            while (pos < len && f[pos] == ' ')
                ++pos;
        }

        std::string_view itemFormat;
        if (pos < len && f[pos] == ':') {
            const size_t first = ++pos;
            while (true) {
                // The item format runs to the next closing brace and cannot contain either brace,
                // not even inside quotes.
                if (pos >= len || f[pos] == '{')
                    throw FormatException();
                if (f[pos] == '}')
                    break;
                ++pos;
            }
            itemFormat = f.substr(first, pos - first);
        } else if (pos >= len || f[pos] != '}') {
            throw FormatException();
        }
        ++pos;
        // The index is compared with the arguments only after the whole item has parsed, and one
        // past the end throws like a syntax error.
        if (index >= args.size())
            throw FormatException();

        const size_t start = out.size();
        args[index].AppendTo(out, itemFormat);
        const size_t written = CharCount(std::string_view(out).substr(start));
        // The value is already in out, so right alignment inserts the spaces where it starts. A
        // value wider than the field is kept whole.
        if (width > written) {
            if (leftAlign) {
                out.append(width - written, ' ');
            } else {
                out.insert(start, width - written, ' ');
            }
        }
    }
}

std::string FormatArgs(std::string_view format, std::span<const FormatArg> args) {
    std::string out;
    AppendFormatArgs(out, format, args);
    return out;
}

std::string FormatValue(const FormatArg& value, std::string_view format) {
    std::string out;
    value.AppendTo(out, format);
    return out;
}

std::string ToString(double value) {
    return FormatValue(value);
}
std::string ToString(float value) {
    return FormatValue(value);
}

}  // namespace ge
