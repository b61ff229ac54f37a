/*
 * Passes sprite names on to the one registered taker, and drops them when there is none or the
 * name is empty.
 */
#include "engine/render/sprite_prefetch.h"

namespace tidewind::engine {
namespace {
SpritePrefetchTaker* g_taker = nullptr;
}

void SpritePrefetch::Want(std::string_view name, SpriteUse use) {
    if (g_taker && !name.empty()) g_taker->Prefetch(name, use);
}

void SpritePrefetch::SetTaker(SpritePrefetchTaker* taker) {
    g_taker = taker;
}

SpritePrefetchTaker* SpritePrefetch::Taker() {
    return g_taker;
}

}  // namespace tidewind::engine
