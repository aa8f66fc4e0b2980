/*
 * Works out the user's language from the POSIX locale environment variables. The first variable
 * with a value is cut down to a language and a region; Chinese is split by region, while other
 * languages are looked up in a table by their code alone. Having no locale counts as English,
 * whereas a code the table lacks gives Unknown.
 */
#include <cstdlib>
#include <string>

#include "gameengine/core/runtime.h"

namespace ge {

SystemLanguage Runtime::systemLanguage() const {
    std::string locale;
    // LC_ALL overrides LC_MESSAGES, which overrides LANG, as in POSIX; a variable set to empty
    // text is passed over like an unset one.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* v = std::getenv(var); v && *v) {
            locale = v;
            break;
        }
    }
    // "zh_CN.UTF-8" -> "zh_CN"
    locale = locale.substr(0, locale.find_first_of(".@"));
    std::string lang = locale.substr(0, locale.find_first_of("_-"));
    // "pt_BR" gives lang "pt" and region "BR". For plain "en" the size test matters: substr(3) on
    // a text of two characters would throw.
    std::string region = locale.size() > lang.size() ? locale.substr(lang.size() + 1) : "";
    if (lang == "zh") {
        if (region == "TW" || region == "HK" || region == "MO" || region == "Hant")
            return SystemLanguage::ChineseTraditional;
        // A bare "zh" or a region not listed above, such as "CN", ends here.
        return SystemLanguage::ChineseSimplified;
    }
    struct Entry {
        const char* code;
        SystemLanguage lang;
    };
    // Several codes may share one value: nb and no, or sh, hr and sr. Codes must match exactly,
    // case included.
    static const Entry table[] = {
        {"af", SystemLanguage::Afrikaans},     {"ar", SystemLanguage::Arabic},
        {"eu", SystemLanguage::Basque},        {"be", SystemLanguage::Belarusian},
        {"bg", SystemLanguage::Bulgarian},     {"ca", SystemLanguage::Catalan},
        {"cs", SystemLanguage::Czech},         {"da", SystemLanguage::Danish},
        {"nl", SystemLanguage::Dutch},         {"en", SystemLanguage::English},
        {"et", SystemLanguage::Estonian},      {"fo", SystemLanguage::Faroese},
        {"fi", SystemLanguage::Finnish},       {"fr", SystemLanguage::French},
        {"de", SystemLanguage::German},        {"el", SystemLanguage::Greek},
        {"he", SystemLanguage::Hebrew},        {"hu", SystemLanguage::Hungarian},
        {"is", SystemLanguage::Icelandic},     {"id", SystemLanguage::Indonesian},
        {"it", SystemLanguage::Italian},       {"ja", SystemLanguage::Japanese},
        {"ko", SystemLanguage::Korean},        {"lv", SystemLanguage::Latvian},
        {"lt", SystemLanguage::Lithuanian},    {"nb", SystemLanguage::Norwegian},
        {"no", SystemLanguage::Norwegian},     {"pl", SystemLanguage::Polish},
        {"pt", SystemLanguage::Portuguese},    {"ro", SystemLanguage::Romanian},
        {"ru", SystemLanguage::Russian},       {"sh", SystemLanguage::SerboCroatian},
        {"hr", SystemLanguage::SerboCroatian}, {"sr", SystemLanguage::SerboCroatian},
        {"sk", SystemLanguage::Slovak},        {"sl", SystemLanguage::Slovenian},
        {"es", SystemLanguage::Spanish},       {"sv", SystemLanguage::Swedish},
        {"th", SystemLanguage::Thai},          {"tr", SystemLanguage::Turkish},
        {"uk", SystemLanguage::Ukrainian},     {"vi", SystemLanguage::Vietnamese},
        {"hi", SystemLanguage::Hindi},
    };
    // Empty when no variable was set; "C.UTF-8" was already cut to "C" above.
    if (lang.empty() || lang == "C" || lang == "POSIX")
        return SystemLanguage::English;
    for (auto& e : table) {
        if (lang == e.code)
            return e.lang;
    }
    return SystemLanguage::Unknown;
}

}  // namespace ge
