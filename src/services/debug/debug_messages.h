#pragma once

namespace tidewind {

// The level HUD's debug-panel console button: the SDK provider opens the SDK debugger on it.
struct ToggleDebuggerModeMessage {};

}  // namespace tidewind
