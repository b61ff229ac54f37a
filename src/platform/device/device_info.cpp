/*
 * Turns the POSIX locale variables into one of the game's languages. Language takes the first
 * variable that has a value, and LanguageFromLocale cuts that name into language and territory,
 * settles Chinese by territory or script and looks the rest up in a fixed table. Whatever finds no
 * match comes out as English.
 */
#include "platform/device/device_info.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace tidewind::platform {
namespace {
// The code is compared with a lowercased name, so a new entry must be lowercase to match.
struct Code {
    std::string_view code;
    SystemLanguage language;
};
// ISO 639 codes, old ones included (iw, in, sh), as locales still carry them.
constexpr Code kCodes[] = {
    {"af", SystemLanguage::Afrikaans},     {"ar", SystemLanguage::Arabic},
    {"eu", SystemLanguage::Basque},        {"be", SystemLanguage::Belarusian},
    {"bg", SystemLanguage::Bulgarian},     {"ca", SystemLanguage::Catalan},
    {"cs", SystemLanguage::Czech},         {"da", SystemLanguage::Danish},
    {"nl", SystemLanguage::Dutch},         {"en", SystemLanguage::English},
    {"et", SystemLanguage::Estonian},      {"fo", SystemLanguage::Faroese},
    {"fi", SystemLanguage::Finnish},       {"fr", SystemLanguage::French},
    {"de", SystemLanguage::German},        {"el", SystemLanguage::Greek},
    {"he", SystemLanguage::Hebrew},        {"iw", SystemLanguage::Hebrew},
    {"hu", SystemLanguage::Hungarian},     {"is", SystemLanguage::Icelandic},
    {"id", SystemLanguage::Indonesian},    {"in", SystemLanguage::Indonesian},
    {"it", SystemLanguage::Italian},       {"ja", SystemLanguage::Japanese},
    {"ko", SystemLanguage::Korean},        {"lv", SystemLanguage::Latvian},
    {"lt", SystemLanguage::Lithuanian},    {"no", SystemLanguage::Norwegian},
    {"nb", SystemLanguage::Norwegian},     {"nn", SystemLanguage::Norwegian},
    {"pl", SystemLanguage::Polish},        {"pt", SystemLanguage::Portuguese},
    {"ro", SystemLanguage::Romanian},      {"ru", SystemLanguage::Russian},
    {"sr", SystemLanguage::SerboCroatian}, {"hr", SystemLanguage::SerboCroatian},
    {"bs", SystemLanguage::SerboCroatian}, {"sh", SystemLanguage::SerboCroatian},
    {"sk", SystemLanguage::Slovak},        {"sl", SystemLanguage::Slovenian},
    {"es", SystemLanguage::Spanish},       {"sv", SystemLanguage::Swedish},
    {"th", SystemLanguage::Thai},          {"tr", SystemLanguage::Turkish},
    {"uk", SystemLanguage::Ukrainian},     {"vi", SystemLanguage::Vietnamese},
    {"hi", SystemLanguage::Hindi},
};

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}
}  // namespace

// For "pt_BR.UTF-8" the cut leaves "pt_br", then language "pt" and territory "br". "C" becomes
// language "c", which the table lacks, so it gives English.
SystemLanguage DeviceInfo::LanguageFromLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier]
    std::string name = Lower(locale.substr(0, locale.find_first_of(".@")));
    std::string_view language = std::string_view(name).substr(0, name.find_first_of("_-"));
    // The extra 1 skips the separator; a name without one has no territory. Both views point into
    // name, so they must not outlive it.
    std::string_view territory =
        name.size() > language.size() ? std::string_view(name).substr(language.size() + 1) : "";
    if (language == "zh") {
        // The original text is searched as well: "zh-Hant-TW" gives the territory "hant-tw", which
        // equals none of the listed ones, but contains "Hant".
        bool traditional = territory == "tw" || territory == "hk" || territory == "mo" ||
                           territory == "hant" || locale.find("Hant") != std::string_view::npos;
        return traditional ? SystemLanguage::ChineseTraditional : SystemLanguage::ChineseSimplified;
    }
    for (const auto& c : kCodes)
        if (c.code == language) return c.language;
    return SystemLanguage::English;
}

SystemLanguage DeviceInfo::Language() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // An empty variable counts as unset, so the search goes on to the next one.
        if (const char* value = std::getenv(variable); value && *value) return LanguageFromLocale(value);
    }
    return SystemLanguage::English;
}

}  // namespace tidewind::platform
