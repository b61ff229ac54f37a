/*
 * Measures and cuts UTF-8 text by stepping from lead byte to lead byte.
 */
#include "screens/overlays/typed_text.h"

namespace tidewind::TypedText {
namespace {
bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}
// The bytes of the sequence that starts with `lead`; 1 for a stray byte.
size_t SequenceLength(unsigned char lead) {
    // A stray byte counts as 1, so the loops below move forward even on malformed text.
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}
}  // namespace

std::string_view Truncate(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // Steps back to a lead byte: with a limit of 4, two ASCII letters and a three-byte character
    // are cut to 2 bytes.
    size_t end = maxBytes;
    while (end > 0 && IsContinuation(static_cast<unsigned char>(text[end]))) --end;
    return text.substr(0, end);
}

size_t Utf16Length(std::string_view text) {
    size_t units = 0;
    for (size_t i = 0; i < text.size();) {
        size_t n = SequenceLength(static_cast<unsigned char>(text[i]));
        units += n == 4 ? 2 : 1;
        i += n;
    }
    return units;
}

size_t CodePointCount(std::string_view text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); i += SequenceLength(static_cast<unsigned char>(text[i]))) ++count;
    return count;
}

std::string_view Prefix(std::string_view text, size_t count) {
    size_t i = 0;
    for (; i < text.size() && count > 0; --count) i += SequenceLength(static_cast<unsigned char>(text[i]));
    // A sequence cut short at the end can carry the index past the size.
    return text.substr(0, std::min(i, text.size()));
}

}  // namespace tidewind::TypedText
