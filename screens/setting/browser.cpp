/*
 * Sends an address to one of two openers: OpenMail prefers the composer it is given and otherwise
 * falls back on Open, whose check for an empty address then applies too.
 */
#include "screens/setting/browser.h"

#include "gameengine/core/log.h"
#include "gameengine/core/url_opener.h"

namespace RareDaros::Quillory::Setting {

void Browser::Open(const std::string& url) {
    if (url.empty()) {
        ge::Log::Warning("Browser: no address to open");
        return;
    }
    ge::UrlOpener::Open(url);
}

void Browser::OpenMail(PirnEngine::Native::EmailPlugin* composer, const std::string& uri) {
    if (composer) {
        composer->OpenEmail(uri);
        return;
    }
    Open(uri);
}

}  // namespace RareDaros::Quillory::Setting
