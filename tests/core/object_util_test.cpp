/*
 * Exercises the object helpers against live scene objects: scaling about a pivot, tween bindings,
 * splines, scene order, build visibility, camera choice, layout and text. Most tests create
 * objects, step the main frame loop in fixed slices and compare the resulting transforms or
 * component state with hand-worked values. The fixture's base supplies the scene they share, so
 * objects are created without being cleaned up one by one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/extensions/motion_extensions.h"
#include "core/extensions/spline_extensions.h"
#include "core/extensions/text_extensions.h"
#include "core/util/camera_h.h"
#include "core/util/release_build_visibility.h"
#include "core/util/scene_h.h"
#include "core/util/transform_extensions.h"
#include "core/util/util_components.h"
#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/render/camera.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "support/fresh_scene.h"

using namespace tidewind;
using namespace tidewind::engine;
namespace UX = tidewind::Util::Extensions;

namespace {
struct ObjectFixture : tidewind::test::FreshSceneTest {
    // A frame lasts 0.1 s, so ten frames cover a tween of one second.
    void Frames(int n) { FrameLoop::Main().Run(n, 0.1f); }
};
void ExpectNear(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}
}  // namespace

TEST_F(ObjectFixture, ScaleAroundKeepsThePivotFixed) {
    auto* go = GameObject::Create("box");
    auto* t = go->transform();
    t->SetPosition({2, 0, 0});
    t->SetLocalScale({1, 1, 1});
    // The box's corner at (1, 0, 0) is the pivot: it stays put while the box doubles.
    UX::ScaleAround(t, {1, 0, 0}, {2, 2, 2});
    // The offset from the pivot scales with the box: 2 - 1 = 1 doubles to 2, which puts x at 1 + 2
    // = 3.
    ExpectNear(t->position(), {3, 0, 0});
    ExpectNear(t->localScale(), {2, 2, 2});
    // The relative form takes factors of the present scale, so ones leave both scale and position
    // alone.
    UX::ScaleAroundRelative(t, {1, 0, 0}, {1, 1, 1});
    ExpectNear(t->position(), {3, 0, 0});
    ExpectNear(t->localScale(), {2, 2, 2});
    // Halving x takes its scale from 2 to 1 and its offset from 2 to 1, so the position becomes 1
    // + 1 = 2.
    UX::ScaleAroundRelative(t, {1, 0, 0}, {0.5f, 1, 1});
    ExpectNear(t->position(), {2, 0, 0});
    ExpectNear(t->localScale(), {1, 2, 2});
    // A flat axis has no ratio to scale by: the position stays finite.
    t->SetLocalScale({0, 1, 1});
    UX::ScaleAround(t, {0, 0, 0}, {1, 1, 1});
    ExpectNear(t->position(), {2, 0, 0});

    auto* other = GameObject::Create("other");
    other->transform()->SetPosition({2, 4, 0});
    EXPECT_NEAR(UX::DistanceTo(t, other->transform()), 4.0f, 1e-5f);
    std::vector<Transform*> both{t, other->transform()};
    ExpectNear(UX::GetCenterPoint(both), {2, 2, 0});
    // An empty list has no centre, so the result is the zero vector instead of a division by a
    // count of zero.
    EXPECT_EQ(UX::GetCenterPoint(std::vector<Transform*>{}), Vector3{});
}

TEST_F(ObjectFixture, TransformBindingsAndDestroyedTargets) {
    auto* go = GameObject::Create("pop");
    auto* t = go->transform();
    std::vector<float> written;
    // InOutBack dips below its start: the scale must still never reach zero.
    auto h = Extensions::BindToLocalScaleNonNegative(
        Tween::Create(Util::Vector3H::AlmostZero, Vector3::one(), 1.0f).WithEase(Ease::InOutBack), t);
    // The check runs after each frame because the dip happens early in the tween; looking at the
    // end value alone would miss it.
    for (int i = 0; i < 10; ++i) {
        Frames(1);
        Vector3 s = t->localScale();
        ASSERT_GT(s.x, 0.0f);
        ASSERT_GT(s.z, 0.0f);
    }
    EXPECT_FALSE(h.IsActive());
    ExpectNear(t->localScale(), Vector3::one());

    t->SetPosition({0, 0, 0});
    Extensions::BindToJump(Tween::Create(0.0f, 1.0f, 1.0f), t, {4, 0, 0}, 1.0f);
    Frames(5);
    // Half way through, x has covered 2 of 4 while y is raised by the arc. By the end y must be
    // back at 0.
    ExpectNear(t->position(), {2, 1.5707964f, 0});
    Frames(5);
    ExpectNear(t->position(), {4, 0, 0});

    Extensions::BindToLocalScaleAround(Tween::Create(Vector3::one(), Vector3{2, 2, 2}, 0.2f), t, {3, 0, 0});
    Frames(2);
    // The box starts at x = 4, one unit from the pivot at 3. Two frames finish the 0.2 s tween,
    // the scale doubles, and the offset of 2 gives x = 5.
    ExpectNear(t->position(), {5, 0, 0});

    auto running =
        Extensions::BindToLocalScaleNonNegative(Tween::Create(Vector3::one(), Vector3::zero(), 1.0f), t);
    Object::DestroyImmediate(go);
    Frames(3);  // writes nothing to the dead transform, and does not crash
    // Losing the target does not end the tween: 0.3 s of its 1 s has passed, so the handle is
    // still active.
    EXPECT_TRUE(running.IsActive());
}

TEST_F(ObjectFixture, SplineMovesWithItsObjectAndFollowersRideIt) {
    auto* root = GameObject::Create("level");
    auto* track = GameObject::Create("track");
    track->transform()->SetParent(root->transform());
    auto* spline = track->AddComponent<Spline>();
    spline->SetType(SplineType::Linear);
    // The points are given in world space while the track is unrotated, yet they must follow later
    // turns of its parent.
    spline->SetPoints({{{0, 0, 0}}, {{10, 0, 0}}}, SplineSpace::World);
    ExpectNear(spline->EvaluatePosition(0.5), {5, 0, 0});
    root->transform()->SetEulerAngles({0, 90, 0});  // the level turns, the track with it
    // A yaw of 90 degrees about the level's origin carries +x onto -z, so the end at x = 10 lands
    // at z = -10.
    ExpectNear(spline->EvaluatePosition(1.0), {0, 0, -10});

    auto* slot = GameObject::Create("slot");
    auto* follower = slot->AddComponent<SplineFollower>();
    follower->SetSpline(spline);
    follower->followSpeed = 10;
    Frames(5);  // 0.5 s at 10 a second: half of the 10-long track
    EXPECT_NEAR(follower->GetPercent(), 0.5, 1e-5);
    ExpectNear(slot->transform()->position(), {0, 0, -5});
    // The follower also turns to face along the track, which now runs towards -z.
    ExpectNear(slot->transform()->forward(), {0, 0, -1});
    // Two units on a track of length 10 are 0.2 of it, so 0.5 becomes 0.7.
    EXPECT_NEAR(Extensions::TravelUnclamped(*follower, 0.5, 2), 0.7, 1e-5);
}

TEST_F(ObjectFixture, SceneHLoadsTheNextScene) {
    std::vector<int> built;
    SceneManager::Register(0, "Consent", [&](Scene) { built.push_back(0); });
    SceneManager::Register(1, "Sdk", [&](Scene) { built.push_back(1); });
    ASSERT_TRUE(SceneManager::LoadScene(0));
    EXPECT_TRUE(Util::SceneH::LoadNextScene());
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, 1);
    LogCapture log;
    // Scene 1 is the last one registered. Asking for index 2 must fail with one log entry and
    // build nothing, which the list of built scenes confirms.
    EXPECT_FALSE(Util::SceneH::LoadNextScene());
    EXPECT_EQ(log.Count("build index 2"), 1u);
    EXPECT_EQ(built, (std::vector<int>{0, 1}));
}

TEST_F(ObjectFixture, ReleaseBuildVisibilityActsOnCreation) {
    struct Case {
        VisibilityState state;
        bool active, alive;
    };
    for (auto c : {Case{VisibilityState::Show, true, true}, Case{VisibilityState::Hide, false, true},
                   Case{VisibilityState::Destroy, false, false}}) {
        SCOPED_TRACE(static_cast<int>(c.state));
        // Built inactive so the state is set before the object wakes, as a template's would be.
        auto* go = GameObject::Create("debug-only");
        go->SetActive(false);
        go->AddComponent<ReleaseBuildVisibility>()->State = c.state;
        // The Destroy case frees the object, so survival is asked of the handle; the raw pointer
        // is used afterwards only when the object is expected to be alive.
        Handle<GameObject> handle(go);
        go->SetActive(true);
        // One frame passes first, so that a destruction deferred to the frame's end is counted
        // too.
        Frames(1);
        EXPECT_EQ(handle.IsAlive(), c.alive);
        if (c.alive) {
            EXPECT_EQ(go->activeSelf(), c.active);
        }
    }
    // A component whose state was never set hides its object.
    EXPECT_EQ(ReleaseBuildVisibility().State, VisibilityState::Hide);

    // The template names its component by a string, so the type has to be registered before the
    // JSON is built.
    RegisterUtilComponents();
    auto* tmpl = Resources::BuildTemplate(
        nlohmann::json::parse(R"({"components": [{"type": "ReleaseBuildVisibility", "State": 0}]})"),
        "Debug");
    ASSERT_NE(tmpl->GetComponent<ReleaseBuildVisibility>(), nullptr);
    EXPECT_EQ(tmpl->GetComponent<ReleaseBuildVisibility>()->State, VisibilityState::Show);
}

TEST_F(ObjectFixture, ActiveCameraIsTheDeepestRunningOneLaterWinningTies) {
    EXPECT_EQ(Util::CameraH::GetActiveCamera(), nullptr);
    auto* low = GameObject::Create("low")->AddComponent<Camera>();
    auto* first = GameObject::Create("first")->AddComponent<Camera>();
    auto* second = GameObject::Create("second")->AddComponent<Camera>();
    auto* off = GameObject::Create("off")->AddComponent<Camera>();
    low->depth = -1;
    first->depth = second->depth = 2;
    off->depth = 9;
    // The disabled camera has the greatest depth, 9, and must still be passed over. Of the rest,
    // two share depth 2 and beat the one at -1.
    off->SetEnabled(false);
    EXPECT_EQ(Util::CameraH::GetActiveCamera(), second);
}

TEST_F(ObjectFixture, RectTransformLookupAndLayoutRebuildLeavesTheGroupOff) {
    auto* plain = GameObject::Create("plain");
    // An object made with an ordinary transform has no rect to return, and a null object is
    // accepted with the same answer.
    EXPECT_EQ(Util::Extensions::GetRectTransform(plain), nullptr);
    EXPECT_EQ(Util::Extensions::GetRectTransform(nullptr), nullptr);

    auto* row = GameObject::Create<RectTransform>("row");
    auto* rowRect = Util::Extensions::GetRectTransform(row);
    ASSERT_NE(rowRect, nullptr);
    rowRect->SetGeometry({{0, 0}, {0, 0}, {0, 0}, {0, 0}, {200, 40}});
    auto* group = row->AddComponent<HorizontalLayoutGroup>();
    group->settings.childForceExpandWidth = group->settings.childForceExpandHeight = false;
    // With the group off before the child arrives, its placement can be credited to the explicit
    // rebuild below.
    group->SetEnabled(false);
    auto* child = GameObject::Create<RectTransform>("child");
    auto* childRect = static_cast<RectTransform*>(child->transform());
    childRect->SetParent(rowRect, false);
    childRect->SetGeometry({{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {77, 0}, {30, 40}});
    Extensions::RebuildLayout(group);
    // The rebuild must work on a disabled group without leaving it switched on.
    EXPECT_FALSE(group->enabled());
    EXPECT_NEAR(childRect->WorldRect().x, 0.0f, 1e-4f);  // placed by the group, not left at 77
}

TEST_F(ObjectFixture, PriceShowsWithoutTheMissingCurrencySymbol) {
    auto* text = GameObject::Create<RectTransform>("price")->AddComponent<StyledText>();
    auto ascii = [](char32_t c) { return c < 0x80; };
    // The sign's three bytes form one code point above 0x7F, which the predicate rejects. The
    // literal is split because a hex escape takes in all hex digits that follow, so the 4 would
    // otherwise join the last byte.
    Extensions::SetTextWithoutInvalidChars(text,
                                           "\xE2\x82\xAC"
                                           "4.99",
                                           ascii);
    EXPECT_EQ(text->text, "4.99");
    // Empty text is still written, so the old price does not stay on screen.
    Extensions::SetTextWithoutInvalidChars(text, "", ascii);
    EXPECT_EQ(text->text, "");
    Extensions::SetTextWithoutInvalidChars(nullptr, "x", ascii);  // nothing to set
}
