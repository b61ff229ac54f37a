#pragma once
// Files named from outside the game (a command-line option): read only when they are plain
// files of bounded size, so a device, a pipe or a huge file can neither hang nor flood the start.
#include <cstddef>
#include <optional>
#include <string>

namespace tidewind::engine {

// The file's whole text, or none with the reason in `why` ("not a regular file", "larger than
// N bytes", "cannot be read").
std::optional<std::string> ReadOutsideFile(const std::string& path, size_t maxBytes, std::string& why);

}  // namespace tidewind::engine
