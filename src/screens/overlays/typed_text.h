#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace tidewind::TypedText {

// The tutorial text is typed through a fixed buffer of this many bytes of UTF-8.
constexpr size_t Capacity = 128;

// The longest prefix of at most `maxBytes` bytes that ends on a code-point boundary.
std::string_view Truncate(std::string_view text, size_t maxBytes = Capacity);
// How many UTF-16 units the text takes (four-byte sequences take two).
size_t Utf16Length(std::string_view text);
// How many code points the text holds.
size_t CodePointCount(std::string_view text);
// The first `count` code points.
std::string_view Prefix(std::string_view text, size_t count);

}  // namespace tidewind::TypedText
