/*
 * Builds small UI trees under a 400 x 200 canvas and checks what the engine makes of them: world
 * rectangles, group effects, tap routing, layout and animation. The fixture's helpers supply the
 * canvas, its child nodes, full-size buttons and the event system, so a test states just the
 * geometry and switches it cares about. Taps enter through the event system, pass the canvases'
 * raycasters and masks, and end in a click counter owned by the test. Because the canvas starts at
 * the screen's origin, world rectangles and tap points can be read in the same coordinates.
 */
#include <gtest/gtest.h>

#include "engine/object/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"
#include "engine/ui/animation_sampler.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "support/fresh_scene.h"

namespace tidewind::engine {
namespace {

// Compares field by field with a small tolerance, since the rectangles come out of float
// arithmetic through several parents. A failure is reported at these lines, not at the caller's,
// so the values in the message are what tells the calls apart.
void ExpectRect(Rect a, Rect b) {
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
    EXPECT_NEAR(a.width, b.width, 1e-3f);
    EXPECT_NEAR(a.height, b.height, 1e-3f);
}

struct UiTest : tidewind::test::FreshSceneTest {
    // A screen-space canvas of 400 x 200 whose lower-left corner is the screen's origin.
    GameObject* MakeCanvas(const char* name, int sortingOrder) {
        auto* go = GameObject::Create<RectTransform>(name);
        auto* rt = static_cast<RectTransform*>(go->transform());
        // With its pivot at the lower-left, the canvas grows right and up from its position. A
        // centred pivot would shift each expected rectangle and tap point in these tests by 200
        // and 100.
        rt->SetPivot({0, 0});
        rt->SetSizeDelta({400, 200});
        rt->SetAnchoredPosition({0, 0});
        go->AddComponent<Canvas>()->sortingOrder = sortingOrder;
        go->AddComponent<GraphicRaycaster>();
        return go;
    }
    // The geometry lists anchor minimum, anchor maximum, pivot, anchored position and size delta,
    // in that order. It is set after parenting, so its numbers are relative to the new parent.
    static RectTransform* Node(GameObject* parent, const char* name, RectGeometry g = {}) {
        auto* go = GameObject::Create<RectTransform>(name);
        auto* rt = static_cast<RectTransform*>(go->transform());
        rt->SetParent(parent->transform(), false);
        rt->SetGeometry(g);
        return rt;
    }
    // Anchors on opposite corners with a zero size delta make the node exactly as large as its
    // parent, and it follows when the parent is resized.
    static RectGeometry Stretch() { return {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}; }
    // The Image gives the raycast something to hit over the whole parent. The listener keeps the
    // raw pointer, so the counter behind `clicks` must live for as long as the button can be
    // clicked.
    static Button* FullButton(GameObject* parent, const char* name, int* clicks) {
        auto* rt = Node(parent, name, Stretch());
        rt->gameObject()->AddComponent<Image>();
        auto* b = rt->gameObject()->AddComponent<Button>();
        b->onClick.AddListener([clicks] { ++*clicks; });
        return b;
    }
    EventSystem* MakeEventSystem() {
        auto* go = GameObject::Create("EventSystem");
        go->AddComponent<StandaloneInputModule>();
        return go->AddComponent<EventSystem>();
    }
};

TEST_F(UiTest, ChildrenAnchoredToEdgesFollowTheirParent) {
    auto* canvas = MakeCanvas("Canvas", 0);
    auto* panel = Node(canvas, "Panel", Stretch());
    // The corner is pinned by its own top-right to the panel's top-right. From (400, 200), 10 in
    // from both edges gives (390, 190), and a size of 50 x 20 puts the lower-left at (340, 170).
    auto* corner = Node(panel->gameObject(), "Corner", {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {50, 20}});
    auto* strip = Node(panel->gameObject(), "Strip", {{0, 0}, {1, 0}, {0.5f, 0}, {0, 5}, {-20, 30}});

    ExpectRect(panel->WorldRect(), {0, 0, 400, 200});
    ExpectRect(corner->WorldRect(), {340, 170, 50, 20});
    panel->SetOffsetMax({-100, -50});  // the panel gives up its right and top margins
    // The anchored position is stored relative to the anchors, so resizing the parent leaves it at
    // -10 while the world rectangle moves by the full 100 and 50.
    EXPECT_FLOAT_EQ(corner->anchoredPosition().x, -10);
    ExpectRect(corner->WorldRect(), {240, 120, 50, 20});
    // The strip stretches across the panel, so its -20 is a width difference: 300 - 20 = 280.
    // Centred on the panel's middle at 150, it starts at 150 - 140 = 10.
    ExpectRect(strip->WorldRect(), {10, 5, 280, 30});
    // This asks for a final width, not a size delta. The anchors still span 300 units, and the
    // strip stays centred on 150, which gives a left edge at 100.
    strip->SetSizeWithCurrentAnchors(RectAxis::Horizontal, 100);
    ExpectRect(strip->WorldRect(), {100, 5, 100, 30});
}

TEST_F(UiTest, CanvasGroupsFadeAndLockTheirSubtree) {
    auto* canvas = MakeCanvas("Canvas", 0);
    auto* outer = Node(canvas, "Outer", Stretch())->gameObject();
    auto* inner = Node(outer, "Inner", Stretch())->gameObject();
    int clicks = 0;
    auto* button = FullButton(inner, "Button", &clicks);
    auto* outerGroup = outer->AddComponent<CanvasGroup>();
    auto* innerGroup = inner->AddComponent<CanvasGroup>();
    outerGroup->alpha = 0.5f;
    innerGroup->alpha = 0.5f;
    // Alphas multiply up the parent chain: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(CanvasGroup::EffectOn(button->gameObject()).alpha, 0.25f);

    // The inner group still allows interaction, but one refusing group above the button is enough
    // to lock it.
    outerGroup->interactable = false;
    EXPECT_FALSE(button->IsInteractable());
    // Press goes straight to the button without a raycast, so this shows that the button itself
    // refuses while it is locked.
    button->Press();
    EXPECT_EQ(clicks, 0);

    // Ignoring the parents cuts the chain above the inner group: the outer lock no longer applies,
    // and the alpha is the inner 0.5 alone.
    innerGroup->ignoreParentGroups = true;
    EXPECT_TRUE(button->IsInteractable());
    EXPECT_FLOAT_EQ(CanvasGroup::EffectOn(button->gameObject()).alpha, 0.5f);
    outerGroup->SetEnabled(false);
    // The chain is opened again while the outer group is off. If that group still counted, the
    // alpha would be 0.25 and the button locked.
    innerGroup->ignoreParentGroups = false;
    EXPECT_FLOAT_EQ(CanvasGroup::EffectOn(button->gameObject()).alpha,
                    0.5f);  // a disabled group counts for nothing
}

TEST_F(UiTest, TapsReachTheTopmostRaycastTarget) {
    auto* events = MakeEventSystem();
    auto* base = MakeCanvas("Base", 0);
    auto* popup = MakeCanvas("Popup", 10);
    int baseClicks = 0, popupClicks = 0;
    FullButton(base, "Play", &baseClicks);
    auto* popupButton = FullButton(popup, "Close", &popupClicks);
    // Created after the close button under the same parent and just as large, so it covers that
    // button completely.
    auto* decoration = Node(popup, "Glow", Stretch())->gameObject()->AddComponent<Image>();

    decoration->raycastTarget = false;  // drawn on top, but lets the tap through
    events->Tap({50, 50});
    EXPECT_EQ(popupClicks, 1);
    EXPECT_EQ(baseClicks, 0);

    // The order is changed after the first tap, so the next tap has to use the new value. At -1
    // the popup lies below the base canvas at 0, and the base button gets the tap.
    popup->GetComponent<Canvas>()->sortingOrder = -1;
    events->Tap({50, 50});
    EXPECT_EQ(baseClicks, 1);

    popup->GetComponent<Canvas>()->sortingOrder = 10;
    // The popup is on top again, but its button now lets rays pass and the decoration is no target
    // either, so nothing on that canvas stops the tap.
    popupButton->gameObject()->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    events->Tap({50, 50});
    EXPECT_EQ(baseClicks, 2);
    // At x 450 the point is past the canvas's right edge at 400, so there is nothing to be over.
    EXPECT_FALSE(events->IsPointerOverGameObject({450, 50}));
}

// A row scrolled under the header is hidden there by the viewport's mask, so a tap on the header
// reaches the header's button and a tap on the row's visible part still reaches the row.
TEST_F(UiTest, MaskedAwayPartsOfGraphicsTakeNoTaps) {
    auto* events = MakeEventSystem();
    auto* canvas = MakeCanvas("Canvas", 0);
    int headerClicks = 0, rowClicks = 0, innerClicks = 0;
    // Hangs from the top edge, covering y 150 to 200. It is created before the viewport, so
    // without a mask the row would be drawn over it and take its taps.
    auto* header = Node(canvas, "Header", {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 50}});
    FullButton(header->gameObject(), "Premium", &headerClicks);
    // The viewport is the lower 150 of the canvas; the header the upper 50.
    auto* viewport = Node(canvas, "Viewport", {{0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 150}});
    auto* mask = viewport->gameObject()->AddComponent<RectMask2D>();
    // A row from 100 to 180: its upper 30 lie under the header.
    auto* row = Node(viewport->gameObject(), "Row", {{0, 0}, {1, 0}, {0.5f, 0}, {0, 100}, {0, 80}});
    FullButton(row->gameObject(), "Get", &rowClicks);
    // A nested mask that only leaves the row's left half.
    auto* inner = Node(row->gameObject(), "Inner", {{0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    inner->gameObject()->AddComponent<RectMask2D>();
    // The anchors reach to twice the parent's width, so this node is 400 wide inside a 200 wide
    // parent. Its button covers the whole row, and the inner mask alone keeps it from taking taps
    // right of x 200.
    auto* wide = Node(inner->gameObject(), "Wide", {{0, 0}, {2, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    FullButton(wide->gameObject(), "Claim", &innerClicks);

    // Expected clicks for one tap. Each case has a single 1, because a tap goes to one button and
    // does not fall through to those below.
    struct Case {
        Vector2 point;
        int header, row, inner;
    };
    for (Case c : std::vector<Case>{{{300, 170}, 1, 0, 0},     // row under the header: clipped
                                    {{300, 120}, 0, 1, 0},     // row in view
                                    {{100, 120}, 0, 0, 1},     // both masks leave it
                                    {{100, 170}, 1, 0, 0}}) {  // inner inside, outer clips it
        // The counts are per tap, so they start from zero for each case.
        headerClicks = rowClicks = innerClicks = 0;
        events->Tap(c.point);
        EXPECT_EQ(headerClicks, c.header) << c.point.x << "," << c.point.y;
        EXPECT_EQ(rowClicks, c.row) << c.point.x << "," << c.point.y;
        EXPECT_EQ(innerClicks, c.inner) << c.point.x << "," << c.point.y;
    }
    // Without the mask the row lies over the header again.
    mask->SetEnabled(false);
    // At x 300 the inner mask still clips its button, so with the outer mask off the row's own
    // button is the topmost one left.
    headerClicks = rowClicks = 0;
    events->Tap({300, 170});
    EXPECT_EQ(rowClicks, 1);
    EXPECT_EQ(headerClicks, 0);
}

TEST_F(UiTest, InputModuleAndDragThresholdGateClicks) {
    auto* events = MakeEventSystem();
    auto* canvas = MakeCanvas("Canvas", 0);
    int clicks = 0;
    FullButton(canvas, "Button", &clicks);

    // The module can still be reached through the event system after it is deactivated, which is
    // how it is switched on again below.
    events->currentInputModule()->DeactivateModule();
    events->Tap({10, 10});
    EXPECT_EQ(clicks, 0);
    events->currentInputModule()->ActivateModule();

    // A drag handler on the way turns a long move into a drag, which is no click.
    struct Drag : Component, IDragHandler {
        int drags = 0;
        void OnDrag(PointerEventData&) override { ++drags; }
    };
    // The handler sits on the canvas, above the button. The press lands on the button, and the
    // drag is found by looking up through its parents.
    auto* drag = canvas->AddComponent<Drag>();
    events->PointerDown({10, 10});
    // The 50 pixel move passes the default threshold. It is delivered as one drag step, and the
    // release over the same button no longer counts as a click.
    events->PointerMove({60, 10});
    events->PointerUp({60, 10});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(drag->drags, 1);

    // With the threshold far above the same 50 pixel move, the gesture stays a press. The release
    // is still over the full-size button, so it clicks, and the drag count remains at 1.
    events->pixelDragThreshold = 100000;
    events->PointerDown({10, 10});
    events->PointerMove({60, 10});
    events->PointerUp({60, 10});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(drag->drags, 1);
}

TEST_F(UiTest, LayoutGroupPlacesActiveChildrenInOrder) {
    auto* canvas = MakeCanvas("Canvas", 0);
    auto* row = Node(canvas, "Row", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {200, 40}});
    auto* group = row->gameObject()->AddComponent<HorizontalLayoutGroup>();
    group->settings.spacing = 10;
    // Without forced expansion the children keep their own widths and sit packed from the left, so
    // the spare room in the 200 wide row does not affect their positions.
    group->settings.childForceExpandWidth = group->settings.childForceExpandHeight = false;
    // The children are anchored to the row's centre, which would put this one at x 85. The group
    // has to override that placement.
    auto* a = Node(row->gameObject(), "A", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {30, 40}});
    auto* hidden =
        Node(row->gameObject(), "Hidden", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {30, 40}});
    auto* b = Node(row->gameObject(), "B", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {50, 40}});
    hidden->gameObject()->SetActive(false);

    // Rebuilds at once, so the rectangles can be read without running a frame.
    LayoutRebuilder::ForceRebuildLayoutImmediate(row);
    ExpectRect(a->WorldRect(), {0, 0, 30, 40});
    // 30 for the first child plus 10 spacing gives 40. Were the hidden child counted, this one
    // would start at 80.
    ExpectRect(b->WorldRect(), {40, 0, 50, 40});
    group->SetReverseArrangement(true);
    FrameLoop::Main().Step(1.0f / 60);  // groups also rebuild in their late update
    ExpectRect(b->WorldRect(), {0, 0, 50, 40});
    // In reverse order the 50 wide child comes first, so this one starts at 50 + 10 = 60.
    ExpectRect(a->WorldRect(), {60, 0, 30, 40});
}

TEST_F(UiTest, ClipsPoseNodesByPathAndDeliverEventsByName) {
    auto* canvas = MakeCanvas("Canvas", 0);
    auto* icon = Node(Node(canvas, "Panel")->gameObject(), "Icon")->gameObject()->AddComponent<Image>();
    // Records each event as name and string parameter in order of arrival, so one comparison
    // checks the content and the number of deliveries.
    struct Receiver : Component, IAnimationEventReceiver {
        std::vector<std::string> seen;
        void OnAnimationEvent(const AnimationEvent& e) override {
            seen.push_back(e.functionName + ":" + e.stringParameter);
        }
    };
    auto* receiver = canvas->AddComponent<Receiver>();

    AnimationClip clip;
    clip.length = 1;
    // Paths are relative to the object handed to Sample, so the canvas's own name does not appear
    // in them.
    clip.curves.push_back({"Panel/Icon", "Image", "color.a", AnimationCurve::Linear(0, 0, 1, 1)});
    clip.curves.push_back(
        {"Panel", "RectTransform", "anchoredPosition.y", AnimationCurve::Linear(0, 0, 1, 100)});
    // No node has this path. Sampling has to cope with such a curve and still apply the others.
    clip.curves.push_back({"Missing", "Image", "color.a", AnimationCurve::Linear(0, 0, 1, 1)});
    // A quarter of the way along straight curves gives 0.25 for the alpha and 25 on the way from 0
    // to 100.
    AnimationSampler::Sample(clip, canvas, 0.25f);
    EXPECT_FLOAT_EQ(icon->color.a, 0.25f);
    EXPECT_FLOAT_EQ(static_cast<RectTransform*>(canvas->transform()->Find("Panel"))->anchoredPosition().y,
                    25);

    // The event is sent directly and is not part of the clip, so its time plays no role here. The
    // receiver sits on the very object it is sent to.
    AnimationSampler::SendEvent(canvas,
                                {.time = 0.5f, .functionName = "OnAnimatorEvent", .stringParameter = "Pop"});
    EXPECT_EQ(receiver->seen, std::vector<std::string>{"OnAnimatorEvent:Pop"});
}

}  // namespace
}  // namespace tidewind::engine
