#pragma once

namespace tidewind::engine {

// In the sanitizer build: keeps the OpenGL driver modules that the new context loaded mapped
// until the process ends. Mesa unloads its driver when the display closes, and the leak check at
// exit could then not name the library that holds the driver's own lasting allocations, so its
// suppression by library name would not apply. Does nothing in other builds.
void PinGlDriverModules();

}  // namespace tidewind::engine
