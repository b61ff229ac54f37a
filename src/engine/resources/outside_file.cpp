#include "engine/resources/outside_file.h"

#include <filesystem>
#include <fstream>

namespace tidewind::engine {

std::optional<std::string> ReadOutsideFile(const std::string& path, size_t maxBytes, std::string& why) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        why = std::filesystem::exists(path, ec) ? "not a regular file" : "not found";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "cannot be read";
        return std::nullopt;
    }
    // read up to one byte past the cap: a file that grows while it is read is caught too
    std::string text(maxBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > maxBytes) {
        why = "larger than " + std::to_string(maxBytes) + " bytes";
        return std::nullopt;
    }
    return text;
}

}  // namespace tidewind::engine
