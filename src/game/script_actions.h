#pragma once
#include "engine/math/math.h"

namespace tidewind {
namespace engine {
class EventSystem;
class GameObject;
}  // namespace engine

// What an input script's `do NAME` lines can ask of the game: "booster Capacity" (or Shuffle,
// Undo) selects that booster in the level being played, as the booster bar will; "buy pack1" (a
// product's short name or whole id) buys that product at the store; "open settings" (or support,
// rateus, shop) shows that screen on top.
void InstallScriptActions();

// Whether a player could tap there: the point lies on the screen and the first thing a tap
// there hits is the widget or inside it.
bool OnScreen(engine::Vector2 point);
bool TopmostAt(const engine::EventSystem& events, engine::Vector2 point, engine::GameObject* widget);

}  // namespace tidewind
