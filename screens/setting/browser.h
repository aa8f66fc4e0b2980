#pragma once
// Opens the app meta's addresses: web pages in the system browser and mail
// addresses in the mail composer, through ge::UrlOpener (one argument of a
// program started without a shell; http, https and mailto only). An empty
// address is a logged warning.

#include <string>

#include "platform/native/email_plugin.h"

namespace RareDaros::Quillory::Setting {

struct Browser {
    static void Open(const std::string& url);
    // The e-mail component's composer when there is one; without it (its
    // absence was logged when the panel bound it) the address goes to the
    // system opener, which hands a mailto address to the desktop's mail
    // program.
    static void OpenMail(PirnEngine::Native::EmailPlugin* composer, const std::string& uri);
};

}  // namespace RareDaros::Quillory::Setting
