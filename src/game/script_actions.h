#pragma once

namespace tidewind {

// What an input script's `do NAME` lines can ask of the game: "booster Capacity" (or Shuffle,
// Undo) selects that booster in the level being played, as the booster bar will; "open settings"
// (or support, rateus, shop) shows that screen on top.
void InstallScriptActions();

}  // namespace tidewind
