/*
 * Strips the characters a font cannot draw before text is stored in a StyledText, and lays out a
 * group that is otherwise kept off. The setter without a callback wraps the text's own glyph check
 * in one and hands it to the other setter, which stores a filtered copy.
 */
#include "core/extensions/text_extensions.h"

#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/utf8.h"

namespace tidewind::Extensions {

std::string WithoutInvalidChars(std::string_view sourceText, const HasGlyph& hasGlyph) {
    std::string result;
    result.reserve(sourceText.size());
    for (size_t i = 0; i < sourceText.size();) {
        char32_t cp;
        size_t length;
        // The loop moves on by length even when decoding fails, so it must come back above zero
        // for bad bytes too. With an empty callback each decoded character is kept.
        bool ok = engine::DecodeUtf8At(sourceText, i, cp, length);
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
    // The group ends up off even when it was passed in enabled.
    layoutGroup->SetEnabled(false);
}

}  // namespace tidewind::Extensions
