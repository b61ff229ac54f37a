#pragma once
#include <vector>

#include "engine/math/math.h"

namespace tidewind::engine {

// One canvas group's own settings.
struct CanvasGroupValues {
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
};

struct CanvasGroupEffect {
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    constexpr bool operator==(const CanvasGroupEffect&) const = default;
};

// Groups from the nearest to the farthest ancestor: alpha multiplies and the flags must all
// hold, up to and including the first group that ignores its parents.
CanvasGroupEffect CombineCanvasGroups(const std::vector<CanvasGroupValues>& nearestFirst);

// A graphic as the raycaster sees it.
struct RaycastCandidate {
    int sortingOrder = 0;  // of its canvas
    int canvasIndex = 0;   // canvases with equal sorting order: the later one draws on top
    int depth = 0;         // draw order within the canvas
    bool raycastTarget = true;
    bool blocksRaycasts = true;  // from its canvas groups
    Rect screenRect{};
};

// Whether a draws above b.
bool DrawsAbove(const RaycastCandidate& a, const RaycastCandidate& b);

// Indices of the candidates under the point, topmost first.
std::vector<size_t> OrderRaycastHits(const std::vector<RaycastCandidate>& candidates, Vector2 point);

}  // namespace tidewind::engine
