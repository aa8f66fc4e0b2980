#pragma once
// Opens a web page in the system browser (through ge::UrlOpener; an empty
// address is a logged warning).

#include <string>

namespace RareDaros::Quillory::Setting {

struct Browser {
    static void Open(const std::string& url);
};

}  // namespace RareDaros::Quillory::Setting
