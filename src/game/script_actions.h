#pragma once

namespace tidewind {

// What an input script's `do NAME` lines can ask of the game: "booster Capacity" (or Shuffle,
// Undo) selects that booster in the level being played, as the booster bar will.
void InstallScriptActions();

}  // namespace tidewind
