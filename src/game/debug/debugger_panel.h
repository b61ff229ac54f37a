#pragma once

namespace tidewind {

// Draws the open SDK debugger's pages in the window's developer overlay, one tab a page.
// True while it should stay in the overlay (always).
bool DrawDebuggerPanel();

}  // namespace tidewind
