#pragma once

namespace tidewind {

// What an input script's `do NAME` lines can ask of the game: "booster Capacity" (or Shuffle,
// Undo) selects that booster in the level being played, as the booster bar will; "buy pack1" (a
// product's short name or whole id) buys that product at the store; "open settings" (or support,
// rateus, shop) shows that screen on top.
void InstallScriptActions();

}  // namespace tidewind
