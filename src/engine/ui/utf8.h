#pragma once
#include <cstddef>
#include <string_view>

namespace tidewind::engine {

// UTF-8 helpers of text editing and counting: the start of the character before and after a
// byte offset, and the number of characters (not bytes).
size_t PreviousCharacter(std::string_view s, size_t at);
size_t NextCharacter(std::string_view s, size_t at);
size_t CharacterCount(std::string_view s);

}  // namespace tidewind::engine
