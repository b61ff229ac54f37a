#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "data/sheets/sheet.h"
#include "platform/device/system_language.h"

namespace tidewind {

// A phrase row: {"Id": key, "<Language name>": text, ...}.
struct LocalizationRow : SheetRowBase<std::string> {
    std::map<platform::SystemLanguage, std::string> Translations;
    void Read(const SheetJson& j);
};

class LocalizationSheet : public Sheet<std::string, LocalizationRow> {
public:
    // The localisation service's call that sets (and persists) the game language; without it the
    // language goes to "Language" directly. SystemLanguage defaults to the device's.
    static std::function<platform::SystemLanguage()> SystemLanguage;
    static std::function<void(platform::SystemLanguage)> SetLanguage;

    static void SetSystemLanguage();
    static void SetDefaultLanguageIfNeeded();

    // Whether any phrase is written in the language.
    bool HasLanguage(platform::SystemLanguage language) const;

protected:
    void OnLoaded() override;
};

// The phrase provider of the screens: one class-wide sheet, taken on first use and kept.
class SheetLocalizationProvider {
public:
    // How the provider finds the baked container (the root scope's); empty gives the defaults.
    static std::function<std::shared_ptr<const SheetContainer>()> FindContainer;

    std::string GetPhrase(const std::string& key, const std::string& defaultValue) const;
    // The phrase in that language, English when the row has none there, else the default.
    std::string GetPhraseIn(const std::string& key, platform::SystemLanguage language,
                            const std::string& defaultValue) const;
    // For tests: forget the kept sheet.
    static void ResetForTests();
};

}  // namespace tidewind
