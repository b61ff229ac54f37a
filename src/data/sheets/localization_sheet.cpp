#include "data/sheets/localization_sheet.h"

#include "core/bootstrap/bootstrap_scope.h"
#include "core/bootstrap/scope_h.h"
#include "data/sheets/row_prefs.h"
#include "data/sheets/sheet_container.h"
#include "engine/di/lifetime_scope.h"

namespace tidewind {

TIDEWIND_ENUM_NAMES(SheetLanguage, {SheetLanguage::Afrikaans, "Afrikaans"}, {SheetLanguage::Arabic, "Arabic"},
                    {SheetLanguage::Basque, "Basque"}, {SheetLanguage::Belarusian, "Belarusian"},
                    {SheetLanguage::Bulgarian, "Bulgarian"}, {SheetLanguage::Catalan, "Catalan"},
                    {SheetLanguage::Chinese, "Chinese"}, {SheetLanguage::Czech, "Czech"},
                    {SheetLanguage::Danish, "Danish"}, {SheetLanguage::Dutch, "Dutch"},
                    {SheetLanguage::English, "English"}, {SheetLanguage::Estonian, "Estonian"},
                    {SheetLanguage::Faroese, "Faroese"}, {SheetLanguage::Finnish, "Finnish"},
                    {SheetLanguage::French, "French"}, {SheetLanguage::German, "German"},
                    {SheetLanguage::Greek, "Greek"}, {SheetLanguage::Hebrew, "Hebrew"},
                    {SheetLanguage::Hungarian, "Hungarian"}, {SheetLanguage::Icelandic, "Icelandic"},
                    {SheetLanguage::Indonesian, "Indonesian"}, {SheetLanguage::Italian, "Italian"},
                    {SheetLanguage::Japanese, "Japanese"}, {SheetLanguage::Korean, "Korean"},
                    {SheetLanguage::Latvian, "Latvian"}, {SheetLanguage::Lithuanian, "Lithuanian"},
                    {SheetLanguage::Norwegian, "Norwegian"}, {SheetLanguage::Polish, "Polish"},
                    {SheetLanguage::Portuguese, "Portuguese"}, {SheetLanguage::Romanian, "Romanian"},
                    {SheetLanguage::Russian, "Russian"}, {SheetLanguage::SerboCroatian, "SerboCroatian"},
                    {SheetLanguage::Slovak, "Slovak"}, {SheetLanguage::Slovenian, "Slovenian"},
                    {SheetLanguage::Spanish, "Spanish"}, {SheetLanguage::Swedish, "Swedish"},
                    {SheetLanguage::Thai, "Thai"}, {SheetLanguage::Turkish, "Turkish"},
                    {SheetLanguage::Ukrainian, "Ukrainian"}, {SheetLanguage::Vietnamese, "Vietnamese"},
                    {SheetLanguage::ChineseSimplified, "ChineseSimplified"},
                    {SheetLanguage::ChineseTraditional, "ChineseTraditional"},
                    {SheetLanguage::Unknown, "Unknown"})

namespace {
constexpr const char* kLanguageKey = "Language";
std::shared_ptr<const LocalizationSheet> g_sheet;
}  // namespace

void LocalizationRow::Read(const SheetJson& j) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() == "Id") continue;
        auto language = ParseEnum<SheetLanguage>(it.key());
        if (!language) throw SheetError("unknown language column: " + it.key());
        ReadValue(it.value(), Translations[static_cast<int>(*language)]);
    }
}

std::function<int()> LocalizationSheet::SystemLanguage;
std::function<void(int)> LocalizationSheet::SetLanguage;

void LocalizationSheet::SetSystemLanguage() {
    int language = SystemLanguage ? SystemLanguage() : static_cast<int>(SheetLanguage::English);
    if (SetLanguage)
        SetLanguage(language);
    else
        RowPrefs().SetString(kLanguageKey, std::to_string(language));
}

void LocalizationSheet::SetDefaultLanguageIfNeeded() {
    if (!RowPrefs().GetString(kLanguageKey)) SetSystemLanguage();
}

std::function<std::shared_ptr<const SheetContainer>()> SheetLocalizationProvider::FindContainer =
    []() -> std::shared_ptr<const SheetContainer> {
    auto* scope = ScopeH::FindScope<BootstrapScope>();
    if (!scope || !scope->Container()) return nullptr;
    return scope->Container()->TryResolve<SheetContainer>();
};

void SheetLocalizationProvider::ResetForTests() {
    g_sheet.reset();
}

std::string SheetLocalizationProvider::GetPhrase(const std::string& key,
                                                 const std::string& defaultValue) const {
    if (!g_sheet) {
        if (!FindContainer) return defaultValue;
        auto container = FindContainer();
        if (!container || !container->Localization) return defaultValue;
        g_sheet = container->Localization;
    }
    int language = 0;  // the enumeration's first member, as an unset "Language" reads
    if (auto stored = RowPrefs().GetString(kLanguageKey)) language = ParseInvariantInt(*stored).value_or(0);
    const LocalizationRow* row = g_sheet->Find(key);
    if (!row) return defaultValue;
    auto it = row->Translations.find(language);
    if (it == row->Translations.end()) it = row->Translations.find(static_cast<int>(SheetLanguage::English));
    if (it == row->Translations.end() || it->second.empty()) return defaultValue;
    return it->second;
}

}  // namespace tidewind
