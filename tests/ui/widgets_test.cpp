/*
 * Builds small object trees by hand, drives widgets through direct calls, simulated taps or frame
 * steps, and checks what they then show or report. WidgetsTest supplies the tree helpers on top of
 * the UiFixture base. Tests that tap must call Screen first, since it creates the event system
 * that turns a tap into a hit on a graphic. Time scale and screen resolution are global, so
 * changes to them reach beyond the object under test.
 */
#include <gtest/gtest.h>

#include "engine/render/screen.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/selectable.h"
#include "ui/widgets/ui_elements.h"
#include "ui_fixture.h"

namespace tidewind {
namespace {
using namespace engine;

struct WidgetsTest : UiFixture {
    static RectTransform* Node(const char* name, Transform* parent = nullptr, bool active = true) {
        auto* go = GameObject::Create<RectTransform>(name);
        go->SetActive(active);
        auto* rt = static_cast<RectTransform*>(go->transform());
        if (parent) rt->SetParent(parent, false);
        return rt;
    }
    // A 400 x 200 screen canvas with its lower-left corner at the origin, and an event system.
    RectTransform* Screen() {
        auto* canvas = Node("Canvas");
        canvas->SetPivot({0, 0});
        canvas->SetSizeDelta({400, 200});
        canvas->gameObject()->AddComponent<Canvas>();
        canvas->gameObject()->AddComponent<GraphicRaycaster>();
        auto* es = GameObject::Create("EventSystem");
        es->AddComponent<StandaloneInputModule>();
        events = es->AddComponent<EventSystem>();
        return canvas;
    }
    // Anchors at the parent's corners with zero offset and size make the child cover the parent's
    // whole rect, and keep doing so when the parent is resized.
    static RectTransform* Fill(RectTransform* rt) {
        rt->SetGeometry({{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
        return rt;
    }
    // Null until Screen has run.
    EventSystem* events = nullptr;
};

TEST_F(WidgetsTest, ToggleSwitchRedrawsAndReportsOnlyRealChanges) {
    // The tree stays inactive until its references and positions are assigned, so activation
    // already finds them.
    auto* root = Node("Switch", nullptr, false);
    auto* knob = Node("Knob", root);
    auto* status = Node("Status", root)->gameObject()->AddComponent<StyledText>();
    auto* button = root->gameObject()->AddComponent<Button>();
    auto* toggle = root->gameObject()->AddComponent<ToggleElement>();
    toggle->Button = button;
    toggle->MotionTarget = knob;
    toggle->StatusText = status;
    toggle->ActivePosition = {30, 0};
    toggle->PassivePosition = {-30, 0};
    root->gameObject()->SetActive(true);
    std::vector<bool> changes;
    toggle->AddSubscribe([&](bool on) { changes.push_back(on); });

    // Initialize puts the knob in place at once, without a tween and without calling the
    // subscriber.
    toggle->Initialize(true);
    EXPECT_FLOAT_EQ(knob->anchoredPosition().x, 30);
    EXPECT_EQ(status->text, "ON");
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(Tween::ActiveCount(), 0u);

    // The press flips true to false, reports it once and starts a single tween from 30 towards
    // -30.
    button->Press();
    EXPECT_EQ(changes, std::vector<bool>{false});
    EXPECT_EQ(status->text, "OFF");
    EXPECT_EQ(Tween::ActiveCount(), 1u);
    Time::SetTimeScale(0);  // the knob moves on real time
    Advance(0.5f);
    EXPECT_NEAR(knob->anchoredPosition().x, -30, 1e-3f);

    toggle->Set(false);  // already there: no motion
    EXPECT_EQ(Tween::ActiveCount(), 0u);
    // Setting the same state again still calls the subscriber, so the count goes from 1 to 2.
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(WidgetsTest, HoldRunsItsWatchUntilReleased) {
    auto* hold = Node("Hold")->gameObject()->AddComponent<PointerHoldElement>();
    int starts = 0, updates = 0;
    hold->AddStartListener([&] { ++starts; });
    hold->AddUpdateListener([&] { ++updates; });
    PointerEventData e;
    hold->OnPointerDown(e);
    // Taken before the second press, so this wait belongs to the first one.
    auto firstRelease = hold->OnReleaseAsync();
    EXPECT_EQ(starts, 1);
    // The press itself runs the first update; the two frames below bring the count to 3.
    EXPECT_EQ(updates, 1);
    Step(0.016f);
    Step(0.016f);
    EXPECT_EQ(updates, 3);

    hold->OnPointerDown(e);  // a second press ends the first one's wait
    EXPECT_TRUE(firstRelease.IsCompleted());
    EXPECT_TRUE(hold->isHeld());
    // Losing the selection ends the hold just as a release would.
    hold->OnDeselect(e);
    EXPECT_FALSE(hold->isHeld());
    // Counted from here because the second press may have added updates of its own.
    int before = updates;
    Step(0.016f);
    EXPECT_EQ(updates, before);
}

TEST_F(WidgetsTest, BlockerLetsTapsThroughItsClickableAreaOnly) {
    auto* canvas = Screen();
    int clicks = 0;
    auto* below = Fill(Node("Play", canvas));
    below->gameObject()->AddComponent<Image>();
    below->gameObject()->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    // Added after the button under the same parent, so it lies on top and meets the tap first.
    auto* blocker = Fill(Node("Blocker", canvas))->gameObject()->AddComponent<RaycastBlockerImage>();

    events->Tap({50, 50});
    EXPECT_EQ(clicks, 0);
    // The area spans 40 to 60 on both axes, in the same screen coordinates as the taps: (50, 50)
    // falls inside and (150, 50) outside.
    blocker->SetClickableArea({40, 40, 20, 20});
    events->Tap({50, 50});
    EXPECT_EQ(clicks, 1);
    events->Tap({150, 50});
    EXPECT_EQ(clicks, 1);
    // Closes the opening again, so the same tap no longer reaches the button.
    blocker->ResetClickableArea();
    events->Tap({50, 50});
    EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetsTest, CloseElementClicksTheViewsCloseButton) {
    auto* canvas = Screen();
    auto* panel = Fill(Node("Panel", canvas, false));
    // This button has no Image of its own, so the tap below lands on the shade and its click can
    // only come through CloseElement.
    auto* closeButton = Node("Close", panel)->gameObject()->AddComponent<Button>();
    auto* view = panel->gameObject()->AddComponent<StatefulComponent>();
    ButtonReference close;
    close.Role = RoleValue(ButtonRole::Close);
    close.Button = closeButton;
    view->Buttons.push_back(close);
    auto* shade = Fill(Node("Shade", panel));
    shade->gameObject()->AddComponent<Image>();
    shade->gameObject()->AddComponent<CloseElement>();
    // Activated only after the Close role is registered in the view.
    panel->gameObject()->SetActive(true);
    int closed = 0;
    closeButton->onClick.AddListener([&] { ++closed; });

    events->Tap({10, 10});
    EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace tidewind

#include "ui/widgets/mirrored_image.h"

namespace tidewind {
namespace {

// Vertices are stored row by row, so the first ones form a single row. The mesh must hold at least
// that many, as the index is not checked.
std::vector<float> Xs(const UiMesh& m, size_t columns) {
    std::vector<float> xs;
    for (size_t i = 0; i < columns; ++i) xs.push_back(m.vertices[i].position.x);
    return xs;
}

TEST_F(WidgetsTest, MirroredImageDrawsEachHalfWithTheWholeSprite) {
    auto* rt = Node("Banner");
    rt->SetSizeDelta({200, 50});
    auto* image = rt->gameObject()->AddComponent<MirroredImage>();
    EXPECT_TRUE(image->mesh().vertices.empty());  // no sprite, nothing drawn

    auto sprite = std::make_shared<Sprite>();
    sprite->size = {100, 100};
    sprite->border = {30, 10, 30, 10};
    image->sprite = sprite;
    image->SetMirrorMode(true, false);
    image->SetVerticesDirty();
    const UiMesh& simple = image->mesh();
    ASSERT_EQ(simple.vertices.size(), 6u);  // 3 columns x 2 rows
    // A width of 200 around a centred pivot runs from -100 to 100, and both halves share the
    // column at 0.
    EXPECT_EQ(Xs(simple, 3), (std::vector<float>{-100, 0, 100}));
    EXPECT_EQ(simple.vertices[2].uv.x, 0);  // the right half is flipped
    // Two cells of two triangles, three indices each.
    EXPECT_EQ(simple.triangles.size(), 12u);

    // Narrower than its borders: each half gets borders shrunk to fit, no cell of negative width.
    rt->SetSizeDelta({100, 50});
    image->SetUseSlicing(true);
    const UiMesh& sliced = image->mesh();
    auto xs = Xs(sliced, 7);
    // Each half is 50 wide but its borders need 30 + 30 = 60, so they shrink by 50/60 to 25 each
    // and the centre gets no width. Four columns per half with the middle one shared make seven.
    EXPECT_EQ(xs, (std::vector<float>{-50, -25, -25, 0, 25, 25, 50}));
    for (size_t i = 1; i < xs.size(); ++i) EXPECT_GE(xs[i], xs[i - 1]);
    // Six column cells less the two empty centres leave 4, times 3 rows, times 6 indices.
    EXPECT_EQ(sliced.triangles.size(), 4u * 3 * 6);  // the zero-width centre columns are left out
    std::vector<float> us;
    for (size_t i = 0; i < 7; ++i) us.push_back(sliced.vertices[i].uv.x);
    // Shrinking affects positions only: the uv cuts stay at 30/100 and 70/100 of the sprite.
    const std::vector<float> mirroredUs{0, 0.3f, 0.7f, 1, 0.7f, 0.3f, 0};  // outer, inner, inner, outer, back
    for (size_t i = 0; i < 7; ++i) EXPECT_NEAR(us[i], mirroredUs[i], 1e-5f) << i;

    // Both axes mirrored: 7 x 7 vertices, rows of y outermost, v mirrored like u.
    image->SetMirrorMode(true, true);
    rt->SetSizeDelta({300, 300});
    const UiMesh& both = image->mesh();
    ASSERT_EQ(both.vertices.size(), 49u);
    const std::vector<float> ys{-150, -140, -10, 0, 10, 140, 150}, vs{0, 0.1f, 0.9f, 1, 0.9f, 0.1f, 0};
    for (size_t j = 0; j < 7; ++j) {
        // Stepping by 7 picks the first vertex of each row.
        EXPECT_NEAR(both.vertices[j * 7].position.y, ys[j], 1e-4f) << j;
        EXPECT_NEAR(both.vertices[j * 7].uv.y, vs[j], 1e-5f) << j;
    }
    image->SetMirrorMode(true, false);

    // Each half is now 150 wide, leaving 90 between the borders. With the earlier zero-width
    // centre, fillCenter would make no difference to the count.
    rt->SetSizeDelta({300, 50});
    image->fillCenter = false;
    image->SetVerticesDirty();
    size_t withoutCentre = image->mesh().triangles.size();
    image->fillCenter = true;
    image->SetVerticesDirty();
    EXPECT_LT(withoutCentre, image->mesh().triangles.size());

    // Setting the mode it already has must not mark the mesh dirty. The mesh call below would
    // carry out any pending rebuild, so an unchanged counter proves there was none.
    int before = image->rebuilds();
    image->SetMirrorMode(true, false);
    image->mesh();
    EXPECT_EQ(image->rebuilds(), before);
}

}  // namespace
}  // namespace tidewind

namespace tidewind {
namespace {

TEST_F(WidgetsTest, SafeAreaOfTheWholeScreenLeavesOnlyTheBannerOffsets) {
    auto* canvas = Screen();
    auto* panel = Node("Safe", canvas);
    auto* safe = panel->gameObject()->AddComponent<SafeAreaElement>();
    safe->BannerAnchorMinOffset = 0.1f;
    safe->BannerAnchorMaxOffset = 0.05f;
    Step(0.016f);  // starts
    // Still the default centred anchors after the first frame.
    EXPECT_EQ(panel->anchorMin(), (Vector2{0.5f, 0.5f}));
    Step(0.016f);  // a frame later it fits
    EXPECT_NEAR(panel->anchorMin().x, 0, 1e-5f);
    // The offsets move the edges inwards: the bottom from 0 to 0.1, the top from 1 to 1 - 0.05 =
    // 0.95. The sides stay put.
    EXPECT_NEAR(panel->anchorMin().y, 0.1f, 1e-5f);
    EXPECT_NEAR(panel->anchorMax().x, 1, 1e-5f);
    EXPECT_NEAR(panel->anchorMax().y, 0.95f, 1e-5f);
    EXPECT_EQ(panel->sizeDelta(), (Vector2{0, 0}));

    // A headless screen of no size still gives finite anchors: the whole of it is safe.
    engine::Screen::SetResolution(0, 0);
    auto* bare = Node("Bare", canvas)->gameObject()->AddComponent<SafeAreaElement>();
    Step(0.016f);
    Step(0.016f);
    auto* rt = static_cast<RectTransform*>(bare->transform());
    EXPECT_NEAR(rt->anchorMin().x, 0, 1e-5f);
    EXPECT_NEAR(rt->anchorMax().x, 1, 1e-5f);
    EXPECT_NEAR(rt->anchorMax().y, 1, 1e-5f);
    // Resolution is global, so it is put back for later tests. The EXPECT checks above do not stop
    // the test, so a failing one still gets here.
    engine::Screen::SetResolution(engine::Screen::kDefaultWidth, engine::Screen::kDefaultHeight);
}

}  // namespace
}  // namespace tidewind
