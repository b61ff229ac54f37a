#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "data/sheets/sheet.h"

namespace tidewind {

// Numbers of the platform's system languages, as "Language" stores them (English is 10).
enum class SheetLanguage : int {
    Afrikaans = 0,
    Arabic = 1,
    Basque = 2,
    Belarusian = 3,
    Bulgarian = 4,
    Catalan = 5,
    Chinese = 6,
    Czech = 7,
    Danish = 8,
    Dutch = 9,
    English = 10,
    Estonian = 11,
    Faroese = 12,
    Finnish = 13,
    French = 14,
    German = 15,
    Greek = 16,
    Hebrew = 17,
    Hungarian = 18,
    Icelandic = 19,
    Indonesian = 20,
    Italian = 21,
    Japanese = 22,
    Korean = 23,
    Latvian = 24,
    Lithuanian = 25,
    Norwegian = 26,
    Polish = 27,
    Portuguese = 28,
    Romanian = 29,
    Russian = 30,
    SerboCroatian = 31,
    Slovak = 32,
    Slovenian = 33,
    Spanish = 34,
    Swedish = 35,
    Thai = 36,
    Turkish = 37,
    Ukrainian = 38,
    Vietnamese = 39,
    ChineseSimplified = 40,
    ChineseTraditional = 41,
    Unknown = 42,
};

// A phrase row: {"Id": key, "<Language name>": text, ...}.
struct LocalizationRow : SheetRowBase<std::string> {
    std::map<int, std::string> Translations;
    void Read(const SheetJson& j);
};

class LocalizationSheet : public Sheet<std::string, LocalizationRow> {
public:
    // Hooks of the localisation service: the device language and the call that sets (and
    // persists) the game language. Without them the language is written to "Language" directly.
    static std::function<int()> SystemLanguage;
    static std::function<void(int)> SetLanguage;

    static void SetSystemLanguage();
    static void SetDefaultLanguageIfNeeded();

protected:
    void OnLoaded() override { SetSystemLanguage(); }
};

// The phrase provider of the screens: one class-wide sheet, taken on first use and kept.
class SheetLocalizationProvider {
public:
    // How the provider finds the baked container (the root scope's); empty gives the defaults.
    static std::function<std::shared_ptr<const SheetContainer>()> FindContainer;

    std::string GetPhrase(const std::string& key, const std::string& defaultValue) const;
    // For tests: forget the kept sheet.
    static void ResetForTests();
};

}  // namespace tidewind
