/*
 * Checks an address and starts the desktop's opener for it as a separate process. Open runs
 * Acceptable first, so nothing is spawned for a refused address; a detached thread then collects
 * the child's exit status while the caller goes on.
 */
#include "gameengine/core/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "gameengine/core/log.h"

extern char** environ;

namespace ge {

bool UrlOpener::Acceptable(std::string_view url) {
    constexpr std::string_view kSchemes[] = {"http://", "https://", "mailto:"};
    bool scheme = false;
    for (std::string_view s : kSchemes)
        scheme = scheme || (url.size() > s.size() && url.substr(0, s.size()) == s);
    if (!scheme || url.size() > 2048)
        return false;
    // Unsigned, so bytes from 0x80 up, as in UTF-8 text, do not turn negative and fail the blank
    // test.
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

bool UrlOpener::Open(std::string_view url) {
    if (!Acceptable(url)) {
        Log::Warning("UrlOpener: not an address to open: '" + std::string(url.substr(0, 80)) + "'");
        return false;
    }
    const char* custom = std::getenv("QL_URL_OPENER");
    std::string opener = custom && *custom ? custom : "xdg-open";
    std::string arg(url);
    char* argv[] = {opener.data(), arg.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        Log::Warning("UrlOpener: " + opener + " could not start for " + arg);
        return false;
    }
    // Reaped when it ends, so no finished opener is left behind.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    Log::Info("UrlOpener: opened " + arg);
    return true;
}

}  // namespace ge
