/*
 * Loads phrases by language, applies the game language and serves phrases with English and then
 * the caller's default as fallbacks. Loading the sheet sets the system language first and then
 * warns if the resulting language has no phrases. The provider finds the sheet through
 * FindContainer and keeps it in g_sheet, which all provider instances share. A failed lookup is
 * not kept, so the next request tries again.
 */
#include "data/sheets/localization_sheet.h"

#include "core/bootstrap/bootstrap_scope.h"
#include "core/bootstrap/scope_h.h"
#include "core/prefs/prefs.h"
#include "data/sheets/sheet_container.h"
#include "engine/di/lifetime_scope.h"
#include "engine/log/log.h"
#include "platform/device/device_info.h"

namespace tidewind {

namespace {
// Shared ownership keeps the sheet alive even if the container it came from is destroyed.
std::shared_ptr<const LocalizationSheet> g_sheet;
}  // namespace

void LocalizationRow::Read(const SheetJson& j) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() == "Id") continue;
        auto language = ParseEnum<platform::SystemLanguage>(it.key());
        // Every key except Id must name a language, so a misspelt column stops the load instead of
        // losing its text.
        if (!language) throw SheetError("unknown language column: " + it.key());
        ReadValue(it.value(), Translations[*language]);
    }
}

std::function<platform::SystemLanguage()> LocalizationSheet::SystemLanguage = [] {
    return platform::DeviceInfo::Language();
};
std::function<void(platform::SystemLanguage)> LocalizationSheet::SetLanguage;

void LocalizationSheet::SetSystemLanguage() {
    // Calling an empty std::function throws, so both hooks are tested before use.
    auto language = SystemLanguage ? SystemLanguage() : platform::SystemLanguage::English;
    if (SetLanguage)
        SetLanguage(language);
    else
        Prefs::Language.Set(language);
}

bool LocalizationSheet::HasLanguage(platform::SystemLanguage language) const {
    for (const auto& row : *this)
        if (row.Translations.contains(language)) return true;
    return false;
}

void LocalizationSheet::OnLoaded() {
    SetSystemLanguage();
    // Read back from the preference, because SetSystemLanguage returns nothing and may have gone
    // through the SetLanguage hook.
    platform::SystemLanguage language = Prefs::Language.Value();
    if (language != platform::SystemLanguage::English && !HasLanguage(language))
        engine::Log::Warning("[Localization] The sheet has no {} phrases; the English text is shown",
                             engine::EnumToString(language));
}

// Acts only while no language is stored, so an earlier choice survives.
void LocalizationSheet::SetDefaultLanguageIfNeeded() {
    if (!Prefs::Language.HasValue()) SetSystemLanguage();
}

std::function<std::shared_ptr<const SheetContainer>()> SheetLocalizationProvider::FindContainer =
    []() -> std::shared_ptr<const SheetContainer> {
    auto* scope = ScopeH::FindScope<BootstrapScope>();
    // A scope that has no container yet gives null, which KeptSheet treats as not available for
    // now.
    if (!scope || !scope->Container()) return nullptr;
    return scope->Container()->TryResolve<SheetContainer>();
};

void SheetLocalizationProvider::ResetForTests() {
    g_sheet.reset();
}

namespace {
// The class-wide sheet, taken from the root scope on first use and kept for the run.
const LocalizationSheet* KeptSheet() {
    if (!g_sheet) {
        if (!SheetLocalizationProvider::FindContainer) return nullptr;
        auto container = SheetLocalizationProvider::FindContainer();
        if (!container || !container->Localization) return nullptr;
        g_sheet = container->Localization;
    }
    return g_sheet.get();
}
}  // namespace

std::string SheetLocalizationProvider::GetPhrase(const std::string& key,
                                                 const std::string& defaultValue) const {
    // Without a sheet the default is returned before the language preference is read.
    if (!KeptSheet()) return defaultValue;
    return GetPhraseIn(key, Prefs::Language.Value(), defaultValue);
}

std::string SheetLocalizationProvider::GetPhraseIn(const std::string& key, platform::SystemLanguage language,
                                                   const std::string& defaultValue) const {
    const LocalizationSheet* sheet = KeptSheet();
    if (!sheet) return defaultValue;
    const LocalizationRow* row = sheet->Find(key);
    if (!row) return defaultValue;
    auto it = row->Translations.find(language);
    // Only a missing entry falls back to English; an entry that exists with empty text goes
    // straight to the default.
    if (it == row->Translations.end()) it = row->Translations.find(platform::SystemLanguage::English);
    if (it == row->Translations.end() || it->second.empty()) return defaultValue;
    return it->second;
}

}  // namespace tidewind
