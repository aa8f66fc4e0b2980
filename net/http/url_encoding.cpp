/*
 * Builds percent-encoded text byte by byte in two strengths: one for a single name or value, one
 * for query text whose structure must survive.
 */
#include "net/http/url_encoding.h"

#include <cstring>

namespace PirnEngine {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Writes the high four bits, then the low four: a space (0x20) becomes "%20".
void Escape(std::string& out, unsigned char c) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
}

}  // namespace

std::string PercentEncodeComponent(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c))
            out += ch;
        else
            Escape(out, c);
    }
    return out;
}

std::string PercentEncodeQueryText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // strchr also finds the terminating null, so a zero byte is ruled out first and gets
        // escaped.
        if (IsUnreserved(c) || (c != 0 && std::strchr("!$&'()*+,;=:@/?", c))) {
            // A "%" followed by two hex digits is kept, so escaped text is not escaped twice:
            // "%20" stays, while "50% off" becomes "50%25%20off".
            out += text[i];
        } else if (c == '%' && i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2])) {
            out += text[i];
        } else {
            Escape(out, c);
        }
    }
    return out;
}

}  // namespace PirnEngine
