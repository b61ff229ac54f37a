/*
 * Computes where children go in a row or column, using plain numbers and no scene objects. Each
 * child is reduced to minimum, preferred and flexible sizes on the main axis; their totals decide
 * whether slots shrink or grow, and a cursor then walks through them. The cross axis is settled
 * for each child separately. Slots stay in the children's list order even when the placement runs
 * in reverse.
 */
#include "engine/ui/layout_math.h"

#include <algorithm>

namespace tidewind::engine {
namespace {

float& At(Vector2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}
float At(const Vector2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}

struct AxisSizes {
    float min, preferred, flexible;
};

// On an axis the group does not control, minimum and preferred are both the current size, so
// shrinking cannot change it.
AxisSizes Effective(const LayoutChildInput& child, int axis, const LayoutGroupSettings& s) {
    bool control = axis == 0 ? s.childControlWidth : s.childControlHeight;
    bool expand = axis == 0 ? s.childForceExpandWidth : s.childForceExpandHeight;
    AxisSizes r{};
    if (control) {
        const auto& a = child.axis[axis];
        r = {a.min, std::max(a.min, a.preferred), a.flexible};
    } else {
        float size = At(child.currentSize, axis);
        r = {size, size, 0};
    }
    // Forced expansion gives a weight of at least 1: 0 becomes 1, while 2.5 stays.
    if (expand) r.flexible = std::max(r.flexible, 1.0f);
    return r;
}

}  // namespace

float AlignmentFraction(TextAnchor anchor, int axis) {
    int i = static_cast<int>(anchor);
    // Relies on the enum's order, three columns per row: MiddleRight is 5, so 5 % 3 = 2 gives 1
    // across and 5 / 3 = 1 gives 0.5 down.
    int step = axis == 0 ? i % 3 : i / 3;
    return step * 0.5f;
}

std::vector<LayoutSlot> ComputeLinearLayout(bool vertical, const LayoutGroupSettings& s,
                                            Vector2 containerSize,
                                            const std::vector<LayoutChildInput>& children) {
    std::vector<LayoutSlot> slots;
    ComputeLinearLayout(vertical, s, containerSize, children, slots);
    return slots;
}

void ComputeLinearLayout(bool vertical, const LayoutGroupSettings& s, Vector2 containerSize,
                         const std::vector<LayoutChildInput>& children, std::vector<LayoutSlot>& slots) {
    slots.assign(children.size(), LayoutSlot{});
    // Also protects the spacing below, where size() - 1 would wrap around for an empty list.
    if (children.empty()) return;
    const int main = vertical ? 1 : 0;
    const int cross = 1 - main;
    const float padStart[2] = {float(s.padding.left), float(s.padding.top)};
    const float padTotal[2] = {float(s.padding.left + s.padding.right),
                               float(s.padding.top + s.padding.bottom)};
    const float inner[2] = {containerSize.x - padTotal[0], containerSize.y - padTotal[1]};
    const float spacingTotal = s.spacing * float(children.size() - 1);

    float totalMin = spacingTotal, totalPreferred = spacingTotal, totalFlexible = 0;
    for (const auto& c : children) {
        AxisSizes z = Effective(c, main, s);
        totalMin += z.min;
        totalPreferred += z.preferred;
        totalFlexible += z.flexible;
    }

    // Short of room: shrink every slot between its minimum and preferred size alike;
    // room to spare: hand it out by flexible weight.
    auto slotMain = [&](size_t i) {
        const AxisSizes z = Effective(children[i], main, s);
        if (inner[main] < totalPreferred) {
            // Two children with minimum 20, preferred 60 and spacing 10 total 50 and 130. With 90
            // available t is 0.5, so each gets 40. Below the total minimum t stays 0 and the row
            // overflows; equal totals skip the division by zero.
            float t = totalPreferred > totalMin
                          ? Mathf::Clamp01((inner[main] - totalMin) / (totalPreferred - totalMin))
                          : 0;
            return Mathf::LerpUnclamped(z.min, z.preferred, t);
        }
        float extra = inner[main] - totalPreferred;
        // With 70 to spare and weights 1 and 3, the children gain 17.5 and 52.5. Without any
        // weight the room stays free for the alignment.
        return z.preferred + (totalFlexible > 0 ? extra * z.flexible / totalFlexible : 0);
    };
    float used = spacingTotal;
    for (size_t i = 0; i < children.size(); ++i) used += slotMain(i);

    float cursor =
        padStart[main] + std::max(0.0f, inner[main] - used) * AlignmentFraction(s.childAlignment, main);
    bool controlMain = main == 0 ? s.childControlWidth : s.childControlHeight;
    bool controlCross = cross == 0 ? s.childControlWidth : s.childControlHeight;
    for (size_t k = 0; k < children.size(); ++k) {
        // Reversal changes who is placed next, not where the result is stored.
        size_t i = s.reverseArrangement ? children.size() - 1 - k : k;
        const auto& child = children[i];
        LayoutSlot& slot = slots[i];

        const float ownMain = slotMain(i);
        float mainSize = controlMain ? ownMain : At(child.currentSize, main);
        At(slot.size, main) = mainSize;
        // An uncontrolled child keeps its size inside a larger slot and is aligned there: 60 in a
        // slot of 100, centred, starts 20 in.
        At(slot.position, main) = cursor + (ownMain - mainSize) * AlignmentFraction(s.childAlignment, main);
        cursor += ownMain + s.spacing;

        float crossSize = At(child.currentSize, cross);
        if (controlCross) {
            const auto& a = child.axis[cross];
            bool expand = cross == 0 ? s.childForceExpandWidth : s.childForceExpandHeight;
            float upper = (a.flexible > 0 || expand) ? inner[cross] : std::min(inner[cross], a.preferred);
            // The minimum wins even over the container's inner size. With 100 available and 60
            // preferred, a child gets 60, or the full 100 if it is flexible or expanded.
            crossSize = std::max(a.min, upper);
        }
        At(slot.size, cross) = crossSize;
        At(slot.position, cross) =
            padStart[cross] + (inner[cross] - crossSize) * AlignmentFraction(s.childAlignment, cross);
    }
}

}  // namespace tidewind::engine
