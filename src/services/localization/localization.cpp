/*
 * Turns phrase keys into text for the player's language and manages the choice of that language.
 * Get and Format read phrases through SheetLocalizationProvider, and the functions of the Phrase
 * namespace wrap Get for a fixed set of keys. Set narrows a language to a supported one, stores it
 * in Prefs::Language and then reorders the fallback fonts to suit it. Install plugs these
 * functions into hooks on Extensions and LocalizationSheet, so code that works through the hooks
 * reaches them only once it has run.
 */
#include "services/localization/localization.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "core/prefs/prefs.h"
#include "core/vocabulary/extensions.h"
#include "data/sheets/localization_sheet.h"
#include "engine/log/log.h"
#include "engine/log/log_text.h"
#include "engine/prefs/enum_text.h"
#include "platform/device/device_info.h"

namespace tidewind {
using engine::Log;
using L = platform::SystemLanguage;

namespace {
// Keys whose pattern was already reported, with their language: a view formatting every frame
// logs once.
std::set<std::pair<std::string, L>>& Reported() {
    // Created on first use, so it does not depend on the initialization order of statics in other
    // files.
    static std::set<std::pair<std::string, L>> reported;
    return reported;
}

// The pattern is data, so fmt can check it only at run time and throws when it does not fit; the
// exception becomes nullopt plus its message. "{} of {}" fails for want of a second value, while a
// pattern with no placeholder succeeds, because fmt ignores unused arguments.
std::optional<std::string> TryFormat(const std::string& pattern, const std::string& value,
                                     std::string& problem) {
    try {
        return fmt::format(fmt::runtime(pattern), value);
    } catch (const fmt::format_error& e) {
        problem = e.what();
        return std::nullopt;
    }
}
}  // namespace

// Not owned here. While it is null, UpdateFallbackFont does nothing.
std::vector<std::string>* Localization::FallbackFonts = nullptr;

// The set that Supported checks against. Plain Chinese is absent because Supported turns it into
// ChineseSimplified first.
const std::set<L>& Localization::AvailableLanguages() {
    static const std::set<L> languages{
        L::English, L::Turkish,    L::French, L::Japanese, L::ChineseSimplified, L::ChineseTraditional,
        L::Korean,  L::Indonesian, L::German, L::Spanish,  L::Italian,           L::Portuguese,
        L::Russian};
    return languages;
}

std::string Localization::Phrase(const std::string& key, const std::string& defaultValue) {
    return SheetLocalizationProvider().GetPhrase(key, defaultValue);
}

std::string Localization::Get(const std::string& key) {
    return Phrase(key, "");
}

// Tries the current language's pattern, then the English one, then the English text unformatted.
// If a German pattern "{} / {}" fails with the value "7" and the English one is "Level {}", the
// result is "Level 7". An empty pattern is returned at once, with no warning.
std::string Localization::Format(const std::string& key, const std::string& value) {
    std::string pattern = Get(key);
    if (pattern.empty()) return pattern;
    std::string problem;
    if (auto text = TryFormat(pattern, value, problem)) return *text;
    L language = Prefs::Language.Value();
    std::string english = SheetLocalizationProvider().GetPhraseIn(key, L::English, "");
    std::string ignored;
    // When the language is English this same pattern has just failed, so it is not tried again.
    // The second error goes to ignored, which keeps the log message about the original phrase.
    auto englishText = language == L::English ? std::nullopt : TryFormat(english, value, ignored);
    // emplace reports true only for a new pair, so the same key warns again after a switch to
    // another language.
    if (Reported().emplace(key, language).second)
        Log::Warning(
            "[Localization] The {} phrase of \"{}\" does not take one value ({}); the English text is shown",
            engine::EnumToString(language), key, problem);
    // Neither fits: the English words without the value still beat a broken pattern on screen.
    return englishText ? *englishText : english;
}

L Localization::Supported(L language) {
    // Must come before the lookup, which would otherwise send plain Chinese to English.
    if (language == L::Chinese) language = L::ChineseSimplified;
    if (language == L::Unknown) language = L::English;
    return AvailableLanguages().contains(language) ? language : L::English;
}

void Localization::Set(L language) {
    language = Supported(language);
    // Stored before the font update, because UpdateFallbackFont reads the language back from the
    // preference.
    Prefs::Language.Set(language);
    Log::Info("Language set to {}.", engine::EnumToString(language));
    UpdateFallbackFont();
}

bool Localization::IsDefaultLanguage() {
    return Prefs::Language.Value() == L::English;
}

// The text that a font's name must contain to serve the language. Languages without a marker leave
// the font order untouched.
std::optional<std::string_view> Localization::FallbackFontMarker(L language) {
    switch (language) {
        case L::Japanese:
            return "JP";
        case L::Korean:
            return "KR";
        case L::ChineseSimplified:
            return "SC";
        case L::ChineseTraditional:
            return "TC";
        default:
            return std::nullopt;
    }
}

// Swaps rather than inserts, so the list keeps its length and entries. For Japanese, {"Main",
// "A-TC", "B-JP"} becomes {"Main", "B-JP", "A-TC"}. A match already in the first or second place
// stays there, and with no match nothing moves.
void Localization::UpdateFallbackFont() {
    auto marker = FallbackFontMarker(Prefs::Language.Value());
    if (!marker || !FallbackFonts) return;
    auto& fonts = *FallbackFonts;
    auto it = std::find_if(fonts.begin(), fonts.end(),
                           [&](const std::string& name) { return name.find(*marker) != std::string::npos; });
    if (it == fonts.end()) return;
    // the first place stays the game's own font; the language's font comes right after it
    if (it - fonts.begin() > 1) std::iter_swap(it, fonts.begin() + 1);
}

std::optional<L> Localization::ParseLanguageName(std::string_view name) {
    return engine::EnumFromName<L>(name, true);
}

// Ends by selecting the device language, so a language forced with UseLanguage has to be set after
// this call or it is overwritten.
void Localization::Install() {
    Extensions::LocalizeGet = [](const std::string& key) { return Get(key); };
    Extensions::LocalizeFormat = [](const std::string& key, const std::string& value) {
        return Format(key, value);
    };
    LocalizationSheet::SetLanguage = [](L language) { Set(language); };
    UseLanguage(std::nullopt);
}

// Replaces only the source of the system language; the stored Prefs::Language is not touched here.
// Without a name the device is asked at each call, while a name is parsed once and then stays
// fixed.
void Localization::UseLanguage(const std::optional<std::string>& name) {
    if (!name) {
        LocalizationSheet::SystemLanguage = [] { return platform::DeviceInfo::Language(); };
        return;
    }
    // Stays English when the name cannot be parsed.
    L language = L::English;
    if (auto parsed = ParseLanguageName(*name))
        language = *parsed;
    else
        Log::Warning("[Localization] Unknown language \"{}\"; English is used", engine::LogExcerpt(*name));
    // Captured by value, since the hook outlives this local variable.
    LocalizationSheet::SystemLanguage = [language] { return language; };
}

// Lets a later test see the warning for a key and language that an earlier one already reported.
void Localization::ResetForTests() {
    Reported().clear();
}

namespace Phrase {
namespace {
// Each key is written once and shared by its accessor and by Keys(), so the two cannot differ in
// spelling. A new key needs a constant, an accessor and an entry in Keys().
constexpr std::string_view kDailyBonusTitle = "daily_bonus_title";
constexpr std::string_view kDailyBonusDesc = "daily_bonus_desc";
constexpr std::string_view kFree = "common_free";
constexpr std::string_view kFreeUpper = "common_free_upper";
constexpr std::string_view kFirstLevelTutorial = "first_level_tutorial_0";
constexpr std::string_view kSecondLevelTutorial = "second_level_tutorial_0";
constexpr std::string_view kHomeLifeFull = "home_life_full";
constexpr std::string_view kFull = "common_full";
constexpr std::string_view kFinishedUpper = "common_finished_upper";
constexpr std::string_view kCoinRushTitle = "CoinRushSubMonitor_Title_GoldRush";
constexpr std::string_view kReadyUpper = "common_ready_upper";
constexpr std::string_view kJoinUpper = "common_join_upper";
constexpr std::string_view kLiveOpsUnavailableLevel = "LiveOpsUnavailableMonitor_DescLevel";
constexpr std::string_view kLiveOpsUnavailableDate = "LiveOpsUnavailableMonitor_DescDate";
constexpr std::string_view kLiveOpsUnavailableTurn = "LiveOpsUnavailableMonitor_DescTurn";
constexpr std::string_view kLiveOpsUnavailableOff = "LiveOpsUnavailableMonitor_DescOff";
constexpr std::string_view kLiveOpsUnavailableNotStarted = "LiveOpsUnavailableMonitor_DescNotStarted";
constexpr std::string_view kLiveOpsUnavailableEnded = "LiveOpsUnavailableMonitor_DescEnded";
// Zero-based, so month 1 is at index 0.
constexpr std::string_view kMonths[12] = {"common_month_1",  "common_month_2",  "common_month_3",
                                          "common_month_4",  "common_month_5",  "common_month_6",
                                          "common_month_7",  "common_month_8",  "common_month_9",
                                          "common_month_10", "common_month_11", "common_month_12"};
constexpr std::string_view kDayOfMonth = "common_day_of_month";
constexpr std::string_view kLevel = "common_level";
constexpr std::string_view kLevelShort = "common_level_short";
constexpr std::string_view kNoAdsUpper = "common_noads_upper";

// Nothing is cached here: each call looks the phrase up again. It uses Get and not Format, so any
// placeholder in a phrase is still there for the caller to fill.
std::string Of(std::string_view key) {
    return Localization::Get(std::string(key));
}
}  // namespace

std::string DailyBonusTitle() {
    return Of(kDailyBonusTitle);
}
std::string DailyBonusDesc() {
    return Of(kDailyBonusDesc);
}
std::string Free() {
    return Of(kFree);
}
std::string FreeUpper() {
    return Of(kFreeUpper);
}
std::string FirstLevelTutorial() {
    return Of(kFirstLevelTutorial);
}
std::string SecondLevelTutorial() {
    return Of(kSecondLevelTutorial);
}
std::string HomeLifeFull() {
    return Of(kHomeLifeFull);
}
std::string Full() {
    return Of(kFull);
}
std::string FinishedUpper() {
    return Of(kFinishedUpper);
}
// The key says GoldRush where the function says CoinRush; the lookup goes by the key, so the two
// must not be aligned on one side only.
std::string CoinRushTitle() {
    return Of(kCoinRushTitle);
}
std::string ReadyUpper() {
    return Of(kReadyUpper);
}
std::string JoinUpper() {
    return Of(kJoinUpper);
}
std::string LiveOpsUnavailableLevel() {
    return Of(kLiveOpsUnavailableLevel);
}
std::string LiveOpsUnavailableDate() {
    return Of(kLiveOpsUnavailableDate);
}
std::string LiveOpsUnavailableTurn() {
    return Of(kLiveOpsUnavailableTurn);
}
std::string LiveOpsUnavailableOff() {
    return Of(kLiveOpsUnavailableOff);
}
std::string LiveOpsUnavailableNotStarted() {
    return Of(kLiveOpsUnavailableNotStarted);
}
std::string LiveOpsUnavailableEnded() {
    return Of(kLiveOpsUnavailableEnded);
}
// Takes 1 to 12: month 3 reads kMonths[2], "common_month_3". Anything else, such as 0 or 13, gives
// an empty string instead of reading outside the array.
std::string MonthName(int month) {
    return month >= 1 && month <= 12 ? Of(kMonths[month - 1]) : std::string();
}
std::string DayOfMonth() {
    return Of(kDayOfMonth);
}
std::string Level() {
    return Of(kLevel);
}
std::string LevelShort() {
    return Of(kLevelShort);
}
std::string NoAdsUpper() {
    return Of(kNoAdsUpper);
}

// The keys behind the accessors above: 22 single ones and the 12 months, 34 in all. The list is
// kept by hand, so a constant left out here goes unnoticed by the compiler.
const std::vector<std::string_view>& Keys() {
    // Built once, at the first call. The views point at string literals, so they stay valid for as
    // long as the program runs.
    static const std::vector<std::string_view> keys = [] {
        std::vector<std::string_view> all{kDailyBonusTitle,
                                          kDailyBonusDesc,
                                          kFree,
                                          kFreeUpper,
                                          kFirstLevelTutorial,
                                          kSecondLevelTutorial,
                                          kHomeLifeFull,
                                          kFull,
                                          kFinishedUpper,
                                          kCoinRushTitle,
                                          kReadyUpper,
                                          kJoinUpper,
                                          kLiveOpsUnavailableLevel,
                                          kLiveOpsUnavailableDate,
                                          kLiveOpsUnavailableTurn,
                                          kLiveOpsUnavailableOff,
                                          kLiveOpsUnavailableNotStarted,
                                          kLiveOpsUnavailableEnded,
                                          kDayOfMonth,
                                          kLevel,
                                          kLevelShort,
                                          kNoAdsUpper};
        all.insert(all.end(), std::begin(kMonths), std::end(kMonths));
        return all;
    }();
    return keys;
}
}  // namespace Phrase

}  // namespace tidewind
