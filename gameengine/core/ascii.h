#pragma once
// Text helpers on ASCII bytes alone: every other byte, UTF-8 included, passes
// through untouched, and the result is the same whatever the locale, which
// names in bundles, matches against driver strings and formatted numbers and
// dates rely on.

#include <cstdint>
#include <string>
#include <string_view>

namespace ge {

// `text` with 'A' to 'Z' made lower case.
inline std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Appends `value` in decimal, zero padded on the left to `minDigits`.
inline void AppendDigits(std::string& out, uint64_t value, int minDigits) {
    char buf[24];
    char* end = buf + sizeof buf;
    char* p = end;
    do {
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
        --minDigits;
    } while (value != 0);
    if (minDigits > 0)
        out.append(static_cast<size_t>(minDigits), '0');
    out.append(p, end);
}

}  // namespace ge
