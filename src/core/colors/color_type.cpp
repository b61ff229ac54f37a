#include "core/colors/color_type.h"

#include <fmt/format.h>

namespace tidewind {

namespace {

// Removes every occurrence of word, ignoring case; true when there was one.
bool RemoveWord(std::string& text, std::string_view word) {
    std::string lower = ToLowerInvariant(text);
    std::string lw = ToLowerInvariant(word);
    bool found = false;
    for (size_t pos = lower.find(lw); pos != std::string::npos; pos = lower.find(lw, pos)) {
        lower.erase(pos, lw.size());
        text.erase(pos, lw.size());
        found = true;
    }
    return found;
}

}  // namespace

ColorType::ColorType(std::string_view text) {
    std::string rest(text);
    if (RemoveWord(rest, "Light")) {
        Shade = ColorShade::Light;
    } else if (RemoveWord(rest, "Dark")) {
        Shade = ColorShade::Dark;
    } else if (!rest.empty() && (rest[0] == 'L' || rest[0] == 'l')) {
        Shade = ColorShade::Light;
        rest.erase(0, 1);
    } else if (!rest.empty() && (rest[0] == 'D' || rest[0] == 'd')) {
        Shade = ColorShade::Dark;
        rest.erase(0, 1);
    }
    Base = ParseEnum<BaseColor>(rest).value_or(BaseColor::None);
}

std::string ColorType::ToString() const {
    if (Shade == ColorShade::Default) return EnumName(Base);
    return fmt::format("{}{}", EnumName(Shade), EnumName(Base));
}

}  // namespace tidewind
