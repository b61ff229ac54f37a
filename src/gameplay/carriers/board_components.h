#pragma once

namespace tidewind {

// Declares the board's view components (carrier, block, conveyor slot) and the renderer parts
// their templates use to the template registry, and their types to the scene registry.
void RegisterBoardComponents();

}  // namespace tidewind
