#pragma once

namespace tidewind::engine {

// Declares the engine's own component types to the template registry. Explicit,
// since a static library drops self-registering objects nobody references.
void RegisterEngineComponents();

}  // namespace tidewind::engine
