#pragma once
#include <string>

#include "engine/render/render_frame.h"

namespace tidewind {

// Writes, for the frame last drawn, where the board's blocks and track show on
// screen and in which colour they are drawn: one line per point,
// "kind carrier x y z sx sy r g b" (kind "block", "conveyor", "arrow", "floor", "slotrun" (a
// piece of a slot-mode run's stretched block, in its drawn colour) or "outline", the
// top of an outlined mesh in the outline's colour; carrier an id
// per carrier, x y z the block's grid place; sx sy pixels from the lower left; the
// colour a block's colour type asks for, and the track's drawn colour).
// Then one line per canvas text with glyphs, "text x0 y0 x1 y1 \"text\"": the box its
// glyphs were drawn in, pixels from the lower left, cut to its mask. Then one line per canvas image with a
// sprite, "image x0 y0 x1 y1 alpha sprite". Each text and image line is followed by "order N",
// its place in the frame's drawing order (a later one is drawn over an earlier one). Between the
// meshes and the texts, one line per particle effect on screen, "effect name count sx sy r g b a":
// its live sprites, their middle, their mean colour.
// For checking a screenshot against the scene; only written on request.
bool WriteRenderProbe(const std::string& path, const engine::RenderFrame& frame);

}  // namespace tidewind
