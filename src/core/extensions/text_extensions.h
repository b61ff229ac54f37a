#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace tidewind::Extensions {

// Whether a font draws a character (its own table only, no fallbacks).
using HasGlyph = std::function<bool(char32_t)>;

// The UTF-8 source without every character the font has no glyph for (and
// without bytes that are not UTF-8); empty for an empty source.
std::string WithoutInvalidChars(std::string_view sourceText, const HasGlyph& hasGlyph);

}  // namespace tidewind::Extensions
