#pragma once
#include <cstddef>
#include <string_view>

namespace tidewind::engine {

// UTF-8 helpers of text editing and counting: the start of the character before and after a
// byte offset, and the number of characters (not bytes).
size_t PreviousCharacter(std::string_view s, size_t at);
size_t NextCharacter(std::string_view s, size_t at);
size_t CharacterCount(std::string_view s);

// The game's one UTF-8 decoder, for what a text shows, stores and sends alike. Decodes the
// sequence at `i` into `cp` and `length`; false for a malformed one (a stray or cut sequence, an
// overlong form, a surrogate, a value past U+10FFFF), whose length is then one byte.
bool DecodeUtf8At(std::string_view s, size_t i, char32_t& cp, size_t& length);

}  // namespace tidewind::engine
