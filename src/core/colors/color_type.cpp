#include "core/colors/color_type.h"

#include <fmt/format.h>

namespace tidewind {

namespace {

// Removes every occurrence of word, ignoring case.
void RemoveWord(std::string& text, std::string_view word) {
    std::string lower = ToLowerInvariant(text);
    std::string lw = ToLowerInvariant(word);
    for (size_t pos = lower.find(lw); pos != std::string::npos; pos = lower.find(lw, pos)) {
        lower.erase(pos, lw.size());
        text.erase(pos, lw.size());
    }
}

// Tells first, without copying: most of a sheet's thousands of cells carry no shade word.
bool HasWord(std::string_view text, std::string_view word) {
    for (size_t i = 0; i + word.size() <= text.size(); ++i)
        if (EqualsIgnoreCase(text.substr(i, word.size()), word)) return true;
    return false;
}

}  // namespace

ColorType::ColorType(std::string_view text) {
    std::string rest;  // the text less its shade word, when it has one
    if (HasWord(text, "Light")) {
        rest = text;
        RemoveWord(rest, "Light");
        Shade = ColorShade::Light;
        text = rest;
    } else if (HasWord(text, "Dark")) {
        rest = text;
        RemoveWord(rest, "Dark");
        Shade = ColorShade::Dark;
        text = rest;
    } else if (!text.empty() && (text[0] == 'L' || text[0] == 'l')) {
        Shade = ColorShade::Light;
        text.remove_prefix(1);
    } else if (!text.empty() && (text[0] == 'D' || text[0] == 'd')) {
        Shade = ColorShade::Dark;
        text.remove_prefix(1);
    }
    Base = ParseEnum<BaseColor>(text).value_or(BaseColor::None);
}

std::string ColorType::ToString() const {
    if (Shade == ColorShade::Default) return EnumName(Base);
    return fmt::format("{}{}", EnumName(Shade), EnumName(Base));
}

}  // namespace tidewind
