/*
 * Checks spline measuring, travel, rebuilds, followers and template loading, mostly on one square
 * track whose side of 10 and length of 40 make every percent easy to work out. The splines and
 * followers in the plain cases are local objects without a GameObject and are stepped by hand. The
 * last case builds a track and a follower from JSON and checks that a clone's follower uses the
 * clone's own spline.
 */
#include "engine/spline/spline.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"

using namespace tidewind::engine;

namespace {
// A closed 10 x 10 square on the ground: length 40, corners at percents 0, .25, .5, .75.
Spline Square() {
    Spline s;
    s.SetType(SplineType::Linear);
    s.SetPoints({{{0, 0, 0}}, {{10, 0, 0}}, {{10, 0, 10}}, {{0, 0, 10}}});
    s.SetClosed(true);
    return s;
}
void ExpectNear(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
    EXPECT_NEAR(a.z, b.z, 1e-3f);
}
}  // namespace

TEST(SplineTest, EvaluateLengthAndProject) {
    Spline s = Square();
    EXPECT_NEAR(s.CalculateLength(), 40.0f, 1e-3f);
    // A quarter of 40.
    EXPECT_NEAR(s.CalculateLength(0.25, 0.5), 10.0f, 1e-3f);
    // 0.125 of 40 is 5, the middle of the first side.
    auto sample = s.Evaluate(0.125);
    ExpectNear(sample.position, {5, 0, 0});
    ExpectNear(sample.forward, {1, 0, 0});
    ExpectNear(sample.up, {0, 1, 0});
    ExpectNear(s.EvaluatePosition(1.0), {0, 0, 0});  // closed: the end is the start
    // The nearest point is (10, 0, 5), which lies 15 along the track: 15 / 40 = 0.375. The height
    // of 3 does not change the answer.
    EXPECT_NEAR(s.Project({10.5f, 3, 5}), 0.375, 1e-6);
    // The true nearest point at 0.375 lies outside the range, so the end of the range, 0.3, is the
    // closest allowed.
    EXPECT_NEAR(s.Project({10.5f, 0, 5}, 0.0, 0.3), 0.3, 1e-6);  // searched in range only
    // Opening the track drops the side back to the start and leaves 30.
    s.SetClosed(false);
    EXPECT_NEAR(s.CalculateLength(), 30.0f, 1e-3f);
}

// Travel turns a distance into a percent and reports how far it really got. It does not wrap, even
// on this closed track: from 0.9 only 4 of the 10 units are left, and from 0.05 backward only 2.
TEST(SplineTest, TravelStopsAtTheEnds) {
    Spline s = Square();
    float moved = 0;
    EXPECT_NEAR(s.Travel(0.5, 4, SplineDirection::Forward, &moved), 0.6, 1e-6);
    EXPECT_NEAR(moved, 4.0f, 1e-4f);
    EXPECT_DOUBLE_EQ(s.Travel(0.9, 10, SplineDirection::Forward, &moved), 1.0);
    EXPECT_NEAR(moved, 4.0f, 1e-4f);
    EXPECT_DOUBLE_EQ(s.Travel(0.05, 10, SplineDirection::Backward, &moved), 0.0);
    EXPECT_NEAR(moved, 2.0f, 1e-4f);
    // With no points the start percent comes back unchanged, and moved is set to 0 over the 2 left
    // from the call before.
    Spline empty;
    EXPECT_DOUBLE_EQ(empty.Travel(0.3, 5, SplineDirection::Forward, &moved), 0.3);
    EXPECT_EQ(moved, 0.0f);
}

TEST(SplineTest, CatmullRomPassesThroughPointsAndRebuildNotifies) {
    Spline s;
    int rebuilds = 0;
    s.AddRebuildListener([&] { ++rebuilds; });
    // Points may be set in any order; index 2 on an empty spline makes room for the two before it.
    s.SetPoint(2, {{20, 0, 0}});  // grows the list
    s.SetPoint(0, {{0, 0, 0}});
    s.SetPoint(1, {{10, 0, 5}});
    EXPECT_EQ(s.PointCount(), 3);
    ExpectNear(s.EvaluatePosition(0), {0, 0, 0});
    ExpectNear(s.EvaluatePosition(1), {20, 0, 0});
    // The straight line through the points is 2 * sqrt(10 * 10 + 5 * 5), about 22.36.
    EXPECT_GT(s.CalculateLength(), 22.36f);  // longer than the straight polyline through the points
    // Three edits cost one rebuild, while the explicit call below notifies again although nothing
    // has changed.
    EXPECT_EQ(rebuilds, 1);
    s.Rebuild();
    EXPECT_EQ(rebuilds, 2);
}

TEST(SplineTest, FollowerWrapsOnClosedStopsOnOpenAndFiresForwardTriggers) {
    Spline s = Square();
    std::vector<double> fired;
    s.AddTrigger(0.1, [&](SplineFollower& f) { fired.push_back(f.GetPercent()); });
    // Belongs to group 7 and would add -1, so a firing is easy to tell from the other trigger's
    // percent.
    s.AddTrigger(
        0.5, [&](SplineFollower&) { fired.push_back(-1); }, 7);
    SplineFollower f;
    f.SetSpline(&s);
    f.followSpeed = 8;  // 0.2 of the track per second
    f.SetPercent(0.9);
    // 0.9 + 0.2 = 1.1, which wraps to 0.1 and lands on the first trigger.
    f.Step(1.0f);
    EXPECT_NEAR(f.GetPercent(), 0.1, 1e-6);
    ASSERT_EQ(fired.size(), 1u);  // 0.1 passed through the end
    f.followSpeed = -8;
    f.Step(1.0f);
    EXPECT_EQ(fired.size(), 1u);  // backward passes fire nothing
    // The step from 0.4 to 0.6 below would pass the trigger at 0.5, so an unchanged count shows
    // that the group is gone.
    s.RemoveTriggerGroup(7);
    f.followSpeed = 8;
    f.SetPercent(0.4);
    f.Step(1.0f);
    EXPECT_EQ(fired.size(), 1u);
    s.SetClosed(false);
    f.SetPercent(0.9);
    // 80 units is far more than what is left of the open track, so the follower stops at exactly
    // 1.
    f.Step(10.0f);
    EXPECT_DOUBLE_EQ(f.GetPercent(), 1.0);
}

TEST(SplineTemplateTest, TrackAndSlotFromTemplateJson) {
    FrameLoop::Main().Reset();
    SceneManager::Reset();
    // The template names these component types, so they must be registered before it is built.
    RegisterSplineComponents();
    LogCapture log;
    // Points may be plain arrays or objects with a position. The string "bad" is skipped with a
    // warning, and the other four still make the square of length 40.
    auto* tmpl = Resources::BuildTemplate(nlohmann::json::parse(R"({
        "name": "Conveyor",
        "components": [{"type": "Spline", "closed": true, "interpolation": 1, "points": [
            [0, 0, 0], {"position": [10, 0, 0], "normal": [0, 1, 0]}, [10, 0, 10], "bad", [0, 0, 10]]}],
        "children": [{"name": "Slot", "components": [
            {"type": "SplineFollower", "spline": {"ref": ""}, "followSpeed": 4, "wrapMode": 1}]}]
    })"),
                                          "Conveyor");
    ASSERT_NE(tmpl, nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "skipped"));
    auto* clone = Instantiate(tmpl);
    auto* spline = clone->GetComponent<Spline>();
    ASSERT_NE(spline, nullptr);
    EXPECT_TRUE(spline->IsClosed());
    EXPECT_NEAR(spline->CalculateLength(), 40.0f, 1e-3f);
    auto* follower = clone->GetComponentInChildren<SplineFollower>();
    ASSERT_NE(follower, nullptr);
    EXPECT_EQ(follower->GetSpline(), spline);  // the clone's own track
    EXPECT_EQ(follower->followSpeed, 4.0f);
    EXPECT_EQ(follower->wrapMode, SplineFollower::WrapMode::Loop);
    SceneManager::Reset();
    FrameLoop::Main().Reset();
}
