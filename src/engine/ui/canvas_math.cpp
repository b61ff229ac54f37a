/*
 * Combines canvas group settings and ranks raycast candidates from plain values alone, so callers
 * gather everything from the scene first.
 */
#include "engine/ui/canvas_math.h"

#include <algorithm>

namespace tidewind::engine {

CanvasGroupEffect CombineCanvasGroups(const std::vector<CanvasGroupValues>& nearestFirst) {
    CanvasGroupEffect e;
    for (const auto& g : nearestFirst) {
        // Alphas of 0.5 and 0.8 give 0.4; an empty list leaves the defaults.
        e.alpha *= g.alpha;
        e.interactable = e.interactable && g.interactable;
        e.blocksRaycasts = e.blocksRaycasts && g.blocksRaycasts;
        if (g.ignoreParentGroups) break;
    }
    return e;
}

// Depth counts only within one canvas, so it is compared last.
bool DrawsAbove(const RaycastCandidate& x, const RaycastCandidate& y) {
    if (x.sortingOrder != y.sortingOrder) return x.sortingOrder > y.sortingOrder;
    if (x.canvasIndex != y.canvasIndex) return x.canvasIndex > y.canvasIndex;
    return x.depth > y.depth;
}

std::vector<size_t> OrderRaycastHits(const std::vector<RaycastCandidate>& candidates, Vector2 point) {
    std::vector<size_t> hits;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const auto& c = candidates[i];
        if (c.raycastTarget && c.blocksRaycasts && c.screenRect.Contains(point)) hits.push_back(i);
    }
    // Stable, so candidates equal in all three keys keep the order they were passed in.
    std::stable_sort(hits.begin(), hits.end(),
                     [&](size_t a, size_t b) { return DrawsAbove(candidates[a], candidates[b]); });
    return hits;
}

}  // namespace tidewind::engine
