#pragma once

namespace tidewind {

// The developer tools of a build made with TIDEWIND_DEBUG_TOOLS: the console's commands and log,
// the debug cursor screen and the SDK debugger's pages. Nothing in other builds. Safe to call again.
void InstallDebugTools();

}  // namespace tidewind
