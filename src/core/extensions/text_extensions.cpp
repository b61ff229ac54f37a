#include "core/extensions/text_extensions.h"

#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"

namespace tidewind::Extensions {
namespace {
// Decodes one UTF-8 sequence at `i`; false (and a one-byte step) for a broken one.
bool Decode(std::string_view s, size_t i, char32_t& cp, size_t& length) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    length = 1;
    if (b < 0x80) {
        cp = b;
        return true;
    }
    size_t n;
    char32_t min;
    if ((b & 0xE0) == 0xC0) {
        n = 2, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4, cp = b & 0x07, min = 0x10000;
    } else {
        return false;
    }
    if (i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k) {
        unsigned char c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    length = n;
    return true;
}
}  // namespace

std::string WithoutInvalidChars(std::string_view sourceText, const HasGlyph& hasGlyph) {
    std::string result;
    result.reserve(sourceText.size());
    for (size_t i = 0; i < sourceText.size();) {
        char32_t cp;
        size_t length;
        bool ok = Decode(sourceText, i, cp, length);
        if (ok && (!hasGlyph || hasGlyph(cp))) result.append(sourceText.substr(i, length));
        i += length;
    }
    return result;
}

void SetTextWithoutInvalidChars(engine::StyledText* text, std::string_view sourceText,
                                const HasGlyph& hasGlyph) {
    if (!text) return;
    text->text = sourceText.empty() ? std::string() : WithoutInvalidChars(sourceText, hasGlyph);
}

void SetTextWithoutInvalidChars(engine::StyledText* text, std::string_view sourceText) {
    if (!text) return;
    SetTextWithoutInvalidChars(text, sourceText, [text](char32_t c) { return text->HasCharacter(c); });
}

void RebuildLayout(engine::HorizontalOrVerticalLayoutGroup* layoutGroup) {
    if (!layoutGroup) return;
    layoutGroup->SetEnabled(true);
    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(
        dynamic_cast<engine::RectTransform*>(layoutGroup->transform()));
    layoutGroup->SetEnabled(false);
}

}  // namespace tidewind::Extensions
