#pragma once

namespace tidewind {

// Where the developer console keeps the language it chose: each start takes it instead of the
// device's (the console promises it for after the restart), unless --language names one.
inline constexpr const char* kConsoleLanguageKey = "ConsoleLanguage";

// The fallback font name of the letters the game's own font lacks.
inline constexpr const char* kCjkFallbackFont = "WenQuanYiMicroHei-SC";

// Makes the localisation sheet the phrase provider of the views, the vocabulary and the
// notifications: one provider for the whole game; gives the text renderer its fallback fonts.
void SetUpLocalization();

}  // namespace tidewind
