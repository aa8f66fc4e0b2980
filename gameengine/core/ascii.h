#pragma once
// Text helpers on ASCII bytes alone: every other byte, UTF-8 included, passes
// through untouched, and the result is the same whatever the locale, which
// names in bundles and matches against driver strings rely on.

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

}  // namespace ge
