#pragma once
#include <vector>

#include "engine/math/math.h"

namespace tidewind::engine {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    constexpr bool operator==(const RectOffset&) const = default;
};

// What one child asks for on one axis.
struct LayoutSizes {
    float min = 0, preferred = 0, flexible = 0;
};

struct LayoutChildInput {
    LayoutSizes axis[2];  // horizontal, vertical
    Vector2 currentSize;  // kept on an axis the group does not control
};

struct LayoutGroupSettings {
    RectOffset padding;
    float spacing = 0;
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    bool reverseArrangement = false;
    bool childControlWidth = false, childControlHeight = false;
    bool childForceExpandWidth = true, childForceExpandHeight = true;
};

// A child's place, measured from the container's upper-left corner, x right and y down.
struct LayoutSlot {
    Vector2 position;
    Vector2 size;
};

// Lays children out in a row (vertical false) or a column, in list order unless reversed.
std::vector<LayoutSlot> ComputeLinearLayout(bool vertical, const LayoutGroupSettings& settings,
                                            Vector2 containerSize,
                                            const std::vector<LayoutChildInput>& children);
// The same into `slots`, whose storage is reused: a group lays out every frame.
void ComputeLinearLayout(bool vertical, const LayoutGroupSettings& settings, Vector2 containerSize,
                         const std::vector<LayoutChildInput>& children, std::vector<LayoutSlot>& slots);

// 0, 0.5 or 1: how far along the free room an alignment puts its content (vertical: from the top).
float AlignmentFraction(TextAnchor anchor, int axis);

}  // namespace tidewind::engine
