#pragma once
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device/system_language.h"

namespace tidewind {

// The game's localised texts: phrase look-up by key, formatting and the choice of language.
class Localization {
public:
    using Language = platform::SystemLanguage;

    // The languages the game ships.
    static const std::set<Language>& AvailableLanguages();

    // The phrase of the key in the current language; the empty text when there is none.
    static std::string Get(const std::string& key);
    // The phrase used as a pattern ("{0}") with the one value. A pattern that does not fit logs
    // once and the English phrase is used instead.
    static std::string Format(const std::string& key, const std::string& value);
    static std::string Format(const std::string& key, long long value) {
        return Format(key, std::to_string(value));
    }
    // The phrase of the key, or the default when the sheet has none: the views' look-up.
    static std::string Phrase(const std::string& key, const std::string& defaultValue);

    // Chooses, stores and logs the language (an unsupported one becomes English).
    static void Set(Language language);
    static bool IsDefaultLanguage();
    // Moves the fallback font of the stored language to the second place of the list.
    static void UpdateFallbackFont();

    // The language that Set stores for a requested one.
    static Language Supported(Language language);
    // "JP", "KR", "SC", "TC" or nothing: how a language's fallback font is named.
    static std::optional<std::string_view> FallbackFontMarker(Language language);
    // A language by its name, case ignored ("German", "german"); nothing for an unknown name.
    static std::optional<Language> ParseLanguageName(std::string_view name);

    // Makes the facade the game's look-up: the vocabulary's and the sheet's language calls go
    // through it, and each bake takes the device's language.
    static void Install();
    // Each bake takes this language instead of the device's; an unknown name logs one line and
    // English is used. Nothing goes back to the device's language.
    static void UseLanguage(const std::optional<std::string>& name);

    // The text package's fallback fonts by name; none until the text renderer provides a list.
    static std::vector<std::string>* FallbackFonts;

    // Forgets the patterns already reported; for tests.
    static void ResetForTests();
};

// Phrase keys that code uses by name.
namespace Phrase {
std::string DailyBonusTitle();
std::string DailyBonusDesc();
std::string Free();
std::string FreeUpper();
std::string FirstLevelTutorial();
std::string SecondLevelTutorial();
std::string HomeLifeFull();
std::string Full();
std::string FinishedUpper();
std::string CoinRushTitle();
std::string ReadyUpper();
std::string JoinUpper();
std::string LiveOpsUnavailableLevel();
std::string LiveOpsUnavailableDate();
// Why a linked event is not shown when neither a level nor a date explains it: {0} the event.
std::string LiveOpsUnavailableTurn();
std::string LiveOpsUnavailableOff();
std::string LiveOpsUnavailableNotStarted();
std::string LiveOpsUnavailableEnded();
// The month's full name (1 to 12) and a calendar day as the language writes it ({0} day, {1} month).
std::string MonthName(int month);
std::string DayOfMonth();
std::string Level();
std::string LevelShort();
std::string NoAdsUpper();

// Every key above, for the check that the sheet holds them.
const std::vector<std::string_view>& Keys();
}  // namespace Phrase

}  // namespace tidewind
