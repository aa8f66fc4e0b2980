#pragma once
// Opens a web page in the system browser. The desktop program has no
// browser hand-off: it writes the address to the log, where a player on a
// desktop finds it and tests check it.

#include <string>

namespace RareDaros::Quillory::Setting {

struct Browser {
    static void Open(const std::string& url);
};

}  // namespace RareDaros::Quillory::Setting
