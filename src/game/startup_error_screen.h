#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace tidewind {
namespace engine {
class RenderLoop;
}

// Shows why start-up failed over whatever the window holds, until the player closes the window,
// `frames` more frames are drawn, or half a minute has passed.
void ShowStartupError(engine::RenderLoop& render, const std::string& error, std::optional<int64_t> frames);

}  // namespace tidewind
