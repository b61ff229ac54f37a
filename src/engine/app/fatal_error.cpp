/*
 * Keeps one fatal message in a function-local static: the first Raise wins until Reset, and
 * Pending refers straight to it.
 */
#include "engine/app/fatal_error.h"

namespace tidewind::engine {
namespace {
std::optional<std::string>& State() {
    static std::optional<std::string> text;
    return text;
}
}  // namespace

void FatalError::Raise(std::string text) {
    if (!State()) State() = std::move(text);
}

const std::optional<std::string>& FatalError::Pending() {
    return State();
}

void FatalError::Reset() {
    State().reset();
}

}  // namespace tidewind::engine
