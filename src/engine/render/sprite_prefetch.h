#pragma once
#include <string_view>

namespace tidewind::engine {

// How a sprite's picture is drawn: on a canvas (packed with others) or as a texture of its own
// (meshes and particles, whose coordinates run over the whole picture).
enum class SpriteUse { Canvas, Texture };

// Sprites named ahead of their first draw (a template or material naming them as it loads), so
// their pictures are decoded before a frame needs them. A window's backend takes the names;
// without one (headless) nothing is decoded. Game thread only.
class SpritePrefetchTaker {
public:
    virtual ~SpritePrefetchTaker() = default;
    virtual void Prefetch(std::string_view name, SpriteUse use) = 0;
};

namespace SpritePrefetch {
void Want(std::string_view name, SpriteUse use = SpriteUse::Canvas);
// The taker while a window draws, or none.
void SetTaker(SpritePrefetchTaker* taker);
SpritePrefetchTaker* Taker();
}  // namespace SpritePrefetch

}  // namespace tidewind::engine
