#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace tidewind::engine {
class StyledText;
class HorizontalOrVerticalLayoutGroup;
}  // namespace tidewind::engine

namespace tidewind::Extensions {

// Whether a font draws a character (its own table only, no fallbacks).
using HasGlyph = std::function<bool(char32_t)>;

// The UTF-8 source without every character the font has no glyph for (and
// without bytes that are not UTF-8); empty for an empty source.
std::string WithoutInvalidChars(std::string_view sourceText, const HasGlyph& hasGlyph);

// Sets the text without the characters that its font has no glyph for, as
// `hasGlyph` tells for the text's own font asset; a missing text does nothing.
void SetTextWithoutInvalidChars(engine::StyledText* text, std::string_view sourceText,
                                const HasGlyph& hasGlyph);
// The same, asking the text's own font (its fallbacks are not asked: what they would draw
// looks foreign next to the rest of the price).
void SetTextWithoutInvalidChars(engine::StyledText* text, std::string_view sourceText);

// Lays the group's children out at once while the group itself stays off.
void RebuildLayout(engine::HorizontalOrVerticalLayoutGroup* layoutGroup);

}  // namespace tidewind::Extensions
