/*
 * Checks the arithmetic behind the UI on plain values, with no scene, canvas object or frame loop.
 * Rectangle geometry turns anchors, pivot and sizes into edges, the linear layout turns child
 * sizes into slots, curves turn times into values, and the canvas functions combine groups and
 * sort raycast hits. The tests share no state, and expected numbers can be worked out by hand from
 * the inputs beside them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/animation_curve.h"
#include "engine/ui/canvas_math.h"
#include "engine/ui/layout_math.h"
#include "engine/ui/rect_geometry.h"

namespace tidewind::engine {
namespace {

// The extra text names the case, because table rows share the same source lines and a failure
// could not be told apart otherwise.
void ExpectNear(Vector2 a, Vector2 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
}

struct RectCase {
    const char* name;
    RectGeometry g;
    Rect parent;
    // The expected results. The pivot position is in the parent's coordinates, while the two
    // offsets are measured from the anchors: lower-left edge from the minimum, upper-right from
    // the maximum.
    Vector2 size, pivotPosition, offsetMin, offsetMax;
};

TEST(RectGeometryTest, PlacesRectanglesInTheirParent) {
    const Rect parent{-200, -100, 400, 200};  // a 400 x 200 parent with a centred pivot
    // Take the top-left case: its anchor is the parent's corner (-200, 100), and adding (5, -5)
    // gives the pivot at (-195, 95). The pivot is the top-left of a 50 x 30 rectangle, so the
    // offsets are (5, -35) and (55, -5). In the stretched case the size delta is negative: 400 -
    // 20 = 380, with 10 taken from each side.
    const RectCase cases[] = {
        {"centred fixed",
         {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 20}, {100, 50}},
         parent,
         {100, 50},
         {10, 20},
         {-40, -5},
         {60, 45}},
        {"stretched with margins",
         {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}},
         parent,
         {380, 160},
         {0, 0},
         {10, 20},
         {-10, -20}},
        {"top-left corner, pivot top-left",
         {{0, 1}, {0, 1}, {0, 1}, {5, -5}, {50, 30}},
         parent,
         {50, 30},
         {-195, 95},
         {5, -35},
         {55, -5}},
        {"bottom strip",
         {{0, 0}, {1, 0}, {0.5f, 0}, {0, 10}, {0, 40}},
         parent,
         {400, 40},
         {0, -90},
         {0, 10},
         {0, 50}},
        {"right column, pivot right",
         {{1, 0}, {1, 1}, {1, 0.5f}, {-8, 0}, {60, 0}},
         parent,
         {60, 200},
         {192, 0},
         {-68, 0},
         {-8, 0}},
    };
    for (const auto& c : cases) {
        Vector2 parentSize{c.parent.width, c.parent.height};
        ExpectNear(c.g.Size(parentSize), c.size, c.name);
        ExpectNear(c.g.PivotPosition(c.parent), c.pivotPosition, c.name);
        ExpectNear(c.g.offsetMin(), c.offsetMin, c.name);
        ExpectNear(c.g.offsetMax(), c.offsetMax, c.name);
        Rect local = c.g.LocalRect(parentSize);
        // The local rectangle has its origin at the pivot, so its left edge is minus the pivot's
        // share of the width: -50 for the centred case, -60 for the right column.
        EXPECT_NEAR(local.x, -c.g.pivot.x * c.size.x, 1e-4f) << c.name;
    }
}

TEST(RectGeometryTest, OffsetsAndSizeKeepTheOtherEdges) {
    RectGeometry g{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}};
    // Setting an offset takes both axes, so the current x is passed back in to leave the right
    // edge where it is. Size and position must change together to keep the bottom still.
    g.SetOffsetMax({g.offsetMax().x, -30});  // top inset of 30
    ExpectNear(g.offsetMin(), {0, 0}, "bottom stays");
    ExpectNear(g.offsetMax(), {0, -30}, "top moved");
    ExpectNear(g.Size({400, 200}), {400, 170}, "height shrinks");
    g.SetOffsetMin({12, g.offsetMin().y});
    ExpectNear(g.offsetMax(), {0, -30}, "right and top stay");
    ExpectNear(g.Size({400, 200}), {388, 170}, "width shrinks");

    RectGeometry fixed;
    fixed.anchorMin = {0.25f, 0};
    fixed.anchorMax = {0.75f, 0};
    // The anchors cover half of the 400 wide parent, which is 200. To reach 300 the size delta has
    // to supply the remaining 100.
    fixed.SetSizeWithCurrentAnchors(RectAxis::Horizontal, 300, {400, 200});
    EXPECT_FLOAT_EQ(fixed.Size({400, 200}).x, 300);
    EXPECT_FLOAT_EQ(fixed.sizeDelta.x, 100);
}

// Each axis holds minimum, preferred and flexible size. The given width is the minimum, and a
// preferred width of 0 means the same as the minimum. Height has no flexible share.
LayoutChildInput Child(float w, float h, float prefW = 0, float flexW = 0) {
    LayoutChildInput c;
    c.currentSize = {w, h};
    c.axis[0] = {w, prefW > 0 ? prefW : w, flexW};
    c.axis[1] = {h, h, 0};
    return c;
}

TEST(LayoutMathTest, RowPlacesChildrenByAlignmentAndOrder) {
    LayoutGroupSettings s;
    s.padding = {10, 10, 5, 5};
    s.spacing = 4;
    s.childAlignment = TextAnchor::MiddleCenter;
    s.childForceExpandWidth = s.childForceExpandHeight = false;
    std::vector<LayoutChildInput> kids{Child(20, 10), Child(30, 20)};

    // The first argument chooses the direction: false for a row, true for a column. Slots come
    // back in the order of the children, not in order of position.
    auto slots = ComputeLinearLayout(false, s, {200, 50}, kids);
    // 54 units of content centred in 180 units of room.
    ExpectNear(slots[0].position, {10 + 63, 5 + 15}, "first");
    // Padding leaves 180 x 40. Horizontally (180 - 54) / 2 = 63 is free on each side, and the
    // second child follows after 20 + 4. Vertically each child is centred by itself: (40 - 10) / 2
    // = 15 and (40 - 20) / 2 = 10.
    ExpectNear(slots[1].position, {10 + 63 + 24, 5 + 10}, "second");

    s.reverseArrangement = true;
    slots = ComputeLinearLayout(false, s, {200, 50}, kids);
    EXPECT_FLOAT_EQ(slots[1].position.x, 73);
    // The second child now stands first at 73, and this one follows after its 30 and the spacing
    // of 4.
    EXPECT_FLOAT_EQ(slots[0].position.x, 73 + 34);
}

TEST(LayoutMathTest, ControlledSizesShrinkOrShareFlexibleRoom) {
    LayoutGroupSettings s;
    s.childControlWidth = s.childControlHeight = true;
    s.childForceExpandWidth = s.childForceExpandHeight = false;
    std::vector<LayoutChildInput> kids{Child(10, 10, 50, 1), Child(10, 10, 50, 3)};

    auto roomy = ComputeLinearLayout(false, s, {140, 10}, kids);  // 40 to spare, shared 1:3
    // Both get their preferred 50 first. The spare 40 is then split 10 to 30 by the flexible
    // weights.
    EXPECT_FLOAT_EQ(roomy[0].size.x, 60);
    EXPECT_FLOAT_EQ(roomy[1].size.x, 80);
    EXPECT_FLOAT_EQ(roomy[1].position.x, 60);

    auto tight = ComputeLinearLayout(false, s, {60, 10}, kids);  // halfway between minimum and preferred
    // The minimums add up to 20 and the preferred widths to 100, so 60 is half of the way and each
    // child gets 10 + 0.5 * 40 = 30. Flexible weights have no part in this.
    EXPECT_FLOAT_EQ(tight[0].size.x, 30);
    EXPECT_FLOAT_EQ(tight[1].size.x, 30);

    auto column = ComputeLinearLayout(true, s, {100, 100}, {Child(10, 10), Child(10, 30)});
    EXPECT_FLOAT_EQ(column[1].position.y, 10);
    EXPECT_FLOAT_EQ(column[0].size.x, 10);  // no flexible width: preferred, not the full row
}

TEST(AnimationCurveTest, SamplesBetweenAndBeyondKeys) {
    auto line = AnimationCurve::Linear(0, 0, 2, 10);
    // Outside its keys a curve holds the value of the nearest one and does not continue the slope.
    EXPECT_FLOAT_EQ(line.Evaluate(-1), 0);
    EXPECT_FLOAT_EQ(line.Evaluate(0.5f), 2.5f);
    EXPECT_FLOAT_EQ(line.Evaluate(3), 10);

    // A key holds time, value, incoming tangent and outgoing tangent. With both tangents flat the
    // curve is symmetrical, so its middle is exactly 0.5.
    AnimationCurve ease({{0, 0, 0, 0}, {1, 1, 0, 0}});
    EXPECT_FLOAT_EQ(ease.Evaluate(0.5f), 0.5f);
    EXPECT_LT(ease.Evaluate(0.1f), 0.1f);  // flat tangents start slowly

    // An infinite tangent between two keys makes a step: the first value holds right up to the
    // second key, whose own time already gives the new value.
    AnimationCurve step({{0, 1, 0, INFINITY}, {1, 5, INFINITY, 0}});
    EXPECT_FLOAT_EQ(step.Evaluate(0.99f), 1);
    EXPECT_FLOAT_EQ(step.Evaluate(1), 5);
    // A curve without keys gives 0.
    EXPECT_FLOAT_EQ(AnimationCurve().Evaluate(1), 0);
}

TEST(AnimationCurveTest, ClipKeepsEventsInTimeOrderAndClampsNegativeTime) {
    AnimationClip clip;
    clip.length = 1;
    clip.curves.push_back({"Panel/Icon", "Image", "m_Color.a", AnimationCurve::Linear(0, 0, 1, 1)});
    clip.AddEvent({.time = 0.5f, .functionName = "Late"});
    clip.AddEvent({.time = 0.1f, .functionName = "Early"});
    ASSERT_EQ(clip.events().size(), 2u);
    // The later event was added first, so the list must be ordered by time and not by insertion.
    EXPECT_EQ(clip.events()[0].functionName, "Early");

    // The curve never yields -1, so a result of 0 also shows that the callback ran.
    float seen = -1;
    clip.Sample(-0.3f, [&](const CurveBinding& b, float v) {
        EXPECT_EQ(b.path, "Panel/Icon");
        seen = v;
    });
    EXPECT_FLOAT_EQ(seen, 0);
}

TEST(CanvasMathTest, GroupsMultiplyAlphaAndAndTheirFlagsUpToAnIgnoringGroup) {
    // With no groups the effect is neutral: full alpha, interactable and blocking rays.
    EXPECT_EQ(CombineCanvasGroups({}), (CanvasGroupEffect{1, true, true}));
    EXPECT_EQ(CombineCanvasGroups({{0.5f, true, true, false}, {0.5f, false, true, false}}),
              (CanvasGroupEffect{0.25f, false, true}));
    // The middle group ignores its parents: the outer one's alpha and flag no longer reach the child.
    EXPECT_EQ(
        CombineCanvasGroups({{0.5f, true, true, false}, {0.8f, true, false, true}, {0, false, true, false}}),
        (CanvasGroupEffect{0.4f, true, false}));
}

TEST(CanvasMathTest, RaycastHitsTopmostFirstAndSkipsNonTargets) {
    const Rect all{0, 0, 100, 100};
    // Each entry gives sorting order, canvas index, depth within the canvas, whether it is a
    // target, whether its groups let it block rays, and its rectangle.
    std::vector<RaycastCandidate> c{
        {0, 0, 1, true, true, all},                // 0: base canvas, drawn first
        {0, 0, 5, true, true, all},                // 1: base canvas, drawn later
        {10, 1, 0, true, true, all},               // 2: popup canvas with a higher order
        {10, 1, 3, false, true, all},              // 3: decoration, not a raycast target
        {20, 2, 0, true, false, all},              // 4: blocked by its canvas group
        {30, 3, 0, true, true, {50, 50, 10, 10}},  // 5: on top but elsewhere
        {0, 4, 0, true, true, all},                // 6: same order as base, later canvas
    };
    // Sorting order decides first, then the later canvas, then the greater depth. Entry 6
    // therefore beats entry 1 despite its lower depth. Entries 3 and 4 drop out by their flags,
    // and 5 because the point is outside it.
    EXPECT_EQ(OrderRaycastHits(c, {10, 10}), (std::vector<size_t>{2, 6, 1, 0}));
    // This point lies within entry 5, from 50 to 60 on both axes, and its order of 30 puts it in
    // front.
    EXPECT_EQ(OrderRaycastHits(c, {55, 55}).front(), 5u);
}

}  // namespace
}  // namespace tidewind::engine
