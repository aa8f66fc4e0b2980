#pragma once
// Hands a web or mail address to the desktop's opener (xdg-open, or the
// program named by $QL_URL_OPENER), the way a phone hands a link to its
// browser. Only http, https and mailto addresses without blanks or control
// characters go out, each as one argument of a program started directly
// (no shell), so an address can never become a command. The opener runs on
// its own; nothing waits for it.

#include <string_view>

namespace ge {

class UrlOpener {
public:
    // True when the opener was started; false (logged) for a refused
    // address or an opener that could not start.
    static bool Open(std::string_view url);
    // Whether the address is one that Open hands on.
    static bool Acceptable(std::string_view url);
};

}  // namespace ge
