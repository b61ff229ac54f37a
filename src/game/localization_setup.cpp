#include "game/localization_setup.h"

#include "engine/ui/font_library.h"
#include "services/localization/localization.h"
#include "ui/stateful/localization.h"

namespace tidewind {
namespace {
// The views' phrase interface lives above the sheets, so the game bridges the two here.
class SheetPhraseProvider : public ILocalizationProvider {
public:
    std::string GetPhrase(const std::string& key, const std::string& defaultValue) override {
        return Localization::Phrase(key, defaultValue);
    }
};
}  // namespace

void SetUpLocalization() {
    Localization::Install();
    // The game's own font first; then one with the Chinese, Japanese and Korean letters it lacks
    // (the Debian package fonts-wqy-microhei), named by the script it serves first.
    engine::Fonts::SetFontFile(kCjkFallbackFont, "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
    engine::Fonts::FallbackFonts() = {"DejaVuSans", kCjkFallbackFont};
    Localization::FallbackFonts = &engine::Fonts::FallbackFonts();
    // the game has this one provider; a second start-up in the same process registers it again
    LocalizationUtils::Reset();
    LocalizationUtils::RegisterProvider([] { return std::make_unique<SheetPhraseProvider>(); });
}

}  // namespace tidewind
