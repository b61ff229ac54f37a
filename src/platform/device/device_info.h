#pragma once
#include <string_view>

#include "platform/device/system_language.h"

namespace tidewind::platform {

// What the game asks of the device it runs on.
class DeviceInfo {
public:
    // The device's language from the locale (LC_ALL, then LC_MESSAGES, then LANG); English when
    // the locale is unset, "C"/"POSIX" or a language without a member.
    static SystemLanguage Language();
    // The language of a locale name such as "pt_BR.UTF-8" or "zh_TW".
    static SystemLanguage LanguageFromLocale(std::string_view locale);
};

}  // namespace tidewind::platform
