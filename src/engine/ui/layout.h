#pragma once
#include <vector>

#include "engine/object/component.h"
#include "engine/ui/layout_math.h"

namespace tidewind::engine {

class RectTransform;

// A child's own say in a layout; -1 leaves a value to the child's content.
class LayoutElement : public Component {
public:
    bool ignoreLayout = false;
    float minWidth = -1, minHeight = -1;
    float preferredWidth = -1, preferredHeight = -1;
    float flexibleWidth = -1, flexibleHeight = -1;
};

// Places its active children in a row or a column. Rebuilt every late update and at once
// on request, so templates look right in the frame they change; only children whose place
// changed are moved, so a still layout costs no geometry change.
class HorizontalOrVerticalLayoutGroup : public Component {
public:
    LayoutGroupSettings settings;
    RectOffset& padding() { return settings.padding; }
    bool reverseArrangement() const { return settings.reverseArrangement; }
    void SetReverseArrangement(bool v) { settings.reverseArrangement = v; }

    // Places the children; a child already where the layout wants it is left untouched.
    void Rebuild();
    virtual bool isVertical() const = 0;

protected:
    void LateUpdate() override { Rebuild(); }

private:
    // Kept between rebuilds so a steady frame allocates nothing.
    std::vector<RectTransform*> _placed;
    std::vector<LayoutChildInput> _inputs;
    std::vector<LayoutSlot> _slots;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    bool isVertical() const override { return false; }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    bool isVertical() const override { return true; }
};

namespace LayoutRebuilder {
// Every running layout group in the object and below it, parents first.
void ForceRebuildLayoutImmediate(RectTransform* root);
// What a child asks of a layout on one axis (0 horizontal).
LayoutSizes SizesOf(const RectTransform* child, int axis);
}  // namespace LayoutRebuilder

}  // namespace tidewind::engine
