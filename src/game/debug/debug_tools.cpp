/*
 * Hooks the console's log and commands, the debugger panel and its pages into a debug build;
 * elsewhere the function is empty.
 */
#include "game/debug/debug_tools.h"

#include "engine/console/console_overlay.h"
#include "engine/console/debug_console.h"
#include "game/debug/console_methods.h"
#include "game/debug/debugger_panel.h"
#include "sdk/facade/debugger_pages.h"
#include "ui/monitors/monitors.h"

namespace tidewind {

void InstallDebugTools() {
#if TIDEWIND_DEBUG_TOOLS
    engine::DebugConsole::CaptureLog();
    ConsoleMethods::Register();
    RegisterDebuggerPages();
    MonitorScope::AddExtraTemplate("UI/Screens/HandMonitor");
    // Outlives the call, so a repeated install does not add the panel twice.
    static bool panel = false;
    if (!panel) engine::ConsoleOverlay::AddPanel(DrawDebuggerPanel);
    panel = true;
#endif
}

}  // namespace tidewind
