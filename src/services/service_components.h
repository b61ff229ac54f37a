#pragma once

namespace tidewind {

// Declares the component types of the service layer (and the engine's audio
// source) to the template registry. Explicit, as RegisterEngineComponents is.
void RegisterServiceComponents();

}  // namespace tidewind
