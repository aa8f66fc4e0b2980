#include "screens/setting/browser.h"

#include "gameengine/core/log.h"

namespace RareDaros::Quillory::Setting {

void Browser::Open(const std::string& url) {
    if (url.empty()) {
        ge::Log::Warning("Browser: no address to open");
        return;
    }
    ge::Log::Info("Browser: open " + url);
}

}  // namespace RareDaros::Quillory::Setting
