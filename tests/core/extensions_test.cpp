/*
 * Covers the small helpers on directions, splines, motions, animation tracks and text. Spline
 * cases use one square track whose numbers can be worked out by hand. Motion and track cases run
 * on the shared main loop in steps of 0.1 s, so their expected values follow from the number of
 * frames stepped. Several bindings write into local objects of the test, which therefore have to
 * outlive the frames that are run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/extensions/direction.h"
#include "core/extensions/motion_extensions.h"
#include "core/extensions/skeletal_extensions.h"
#include "core/extensions/spline_extensions.h"
#include "core/extensions/text_extensions.h"
#include "core/util/vector3h.h"
#include "engine/render/renderer.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "engine/time/frame_loop.h"

using namespace tidewind;
using namespace tidewind::engine;

namespace {
// A closed, straight-sided track of length 40 (a 10 x 10 square).
Spline Track() {
    // Each side is a quarter of the 0..1 range, so the corners lie at 0, 0.25, 0.5 and 0.75, and 8
    // units are 0.2 of a lap.
    Spline s;
    s.SetType(SplineType::Linear);
    s.SetPoints({{{0, 0, 0}}, {{10, 0, 0}}, {{10, 0, 10}}, {{0, 0, 10}}});
    s.SetClosed(true);
    return s;
}
// The main loop is shared by the whole process; resetting it on both sides keeps motions and
// callbacks of one test out of the next.
struct LoopFixture : ::testing::Test {
    void SetUp() override { FrameLoop::Main().Reset(); }
    void TearDown() override { FrameLoop::Main().Reset(); }
    void Frames(int n) { FrameLoop::Main().Run(n, 0.1f); }
};
}  // namespace

TEST(DirectionTest, VectorsAndRotations) {
    EXPECT_EQ(Extensions::ToVector2Int(Direction::Forward), Extensions::ToVector2Int(Direction::Up));
    EXPECT_EQ(Extensions::ToVector2Int(Direction::B), (Vector2Int{0, -1}));
    // An unknown direction gives no grid step, whereas its look rotation below falls back to
    // forward.
    EXPECT_EQ(Extensions::ToVector2Int(static_cast<Direction>(17)), (Vector2Int{0, 0}));
    struct Case {
        Direction d;
        Vector3 look;
    };
    // Up looks along the vertical axis although it shares its grid step with Forward.
    for (auto c : {Case{Direction::L, Vector3::left()}, Case{Direction::Up, Vector3::up()},
                   Case{Direction::Down, Vector3::down()}, Case{Direction::Backward, Vector3::back()},
                   Case{static_cast<Direction>(-3), Vector3::forward()}}) {
        Vector3 f = Extensions::ToLookRotation(c.d) * Vector3::forward();
        EXPECT_NEAR((f - c.look).magnitude(), 0, 1e-5f);
    }
}

TEST(SplineExtensionsTest, TravelWrapsForwardsAndBackwards) {
    Spline s = Track();
    struct Case {
        double start;
        float distance;
        SplineDirection dir;
        double expected;
    };
    for (auto c : {Case{0.9, 8, SplineDirection::Forward, 0.1},     // through the end
                   Case{0.1, 8, SplineDirection::Backward, 0.9},    // back through the start
                   Case{0.5, 4, SplineDirection::Forward, 0.6},     // no wrap
                   Case{0.25, 90, SplineDirection::Forward, 0.5},   // two whole laps and a bit
                   Case{0.25, 90, SplineDirection::Backward, 0.0},  // two laps, then 0.25 of the rest
                   Case{0.3, 0.01f, SplineDirection::Forward, 0.3}}) {
        SCOPED_TRACE(c.distance);
        // The tolerance of 1e-4 is 0.004 units on this track. The last case travels 0.01 units, or
        // 0.00025 of a lap, so it passes only if so short a step is not applied in full. The long
        // case is 90 / 40 = 2.25 laps, which from 0.25 ends at 0.5.
        EXPECT_NEAR(Extensions::TravelUnclamped(s, c.start, c.distance, c.dir), c.expected, 1e-4);
    }
    SplineFollower follower;
    // A follower without a spline hands the start back unchanged.
    EXPECT_EQ(Extensions::TravelUnclamped(follower, 0.4, 8), 0.4);
    follower.SetSpline(&s);
    EXPECT_NEAR(Extensions::TravelUnclamped(follower, 0.9, 8), 0.1, 1e-4);
}

TEST(SplineExtensionsTest, TravelOnZeroLengthSplinesEnds) {
    Spline none;
    EXPECT_EQ(Extensions::TravelUnclamped(none, 0.4, 100), 0.4);
    Spline point;
    // Both points coincide, so the length is zero and no number of laps could use up the distance.
    point.SetPoints({{{1, 2, 3}}, {{1, 2, 3}}});
    point.SetClosed(true);
    EXPECT_EQ(Extensions::TravelUnclamped(point, 0.7, 5, SplineDirection::Backward), 0.7);
    // A tiny loop and a long way: laps are not walked one by one.
    Spline tiny;
    tiny.SetType(SplineType::Linear);
    tiny.SetPoints({{{0, 0, 0}}, {{1e-4f, 0, 0}}});
    // 1e6 units on a length of 1e-4 are about 1e10 passes, too many for the end position to be
    // exact, so only the range is checked.
    double reached = Extensions::TravelUnclamped(tiny, 0.0, 1e6f);
    EXPECT_GE(reached, 0.0);
    EXPECT_LE(reached, 1.0);
}

TEST(SplineExtensionsTest, LengthsRangesAndAngles) {
    Spline s = Track();
    // From 0.8 to 0.2 the way leads through the seam: 0.4 of 40 is 16. DistanceTo below ignores
    // the seam and gives 0.6 of 40, which is 24.
    EXPECT_NEAR(Extensions::CalculateLengthUnclamped(s, 0.8, 0.2), 16.0f, 1e-3f);
    EXPECT_NEAR(Extensions::CalculateLengthUnclamped(s, 0.2, 0.8), 24.0f, 1e-3f);
    EXPECT_NEAR(Extensions::DistanceTo(s, 0.8, 0.2), 24.0f, 1e-3f);
    // A start greater than the end means the range runs through the seam, so 0.9 to 0.1 holds both
    // 0.95 and 0.05. The start itself is outside the range.
    EXPECT_TRUE(Extensions::IsInRange(s, 0.95, 0.9, 0.1));
    EXPECT_TRUE(Extensions::IsInRange(s, 0.05, 0.9, 0.1));
    EXPECT_FALSE(Extensions::IsInRange(s, 0.5, 0.9, 0.1));
    EXPECT_FALSE(Extensions::IsInRange(s, 0.9, 0.9, 0.1));
    EXPECT_FALSE(Extensions::IsInRange(s, 0.2, 0.2, 0.4));
    EXPECT_TRUE(Extensions::IsInRange(s, 0.3, 0.2, 0.4));
    // First side runs +x, second +z: a quarter turn about -y.
    EXPECT_NEAR(Extensions::Angle(s, 0.1, 0.3), 90.0f, 1e-3f);
    EXPECT_NEAR(Extensions::SignedAngle(s, 0.1, 0.3), -90.0f, 1e-3f);
    EXPECT_NEAR(Extensions::SignedAngle(s, 0.3, 0.1), 90.0f, 1e-3f);
}

TEST(MotionExtensionsTest, ScaleNeverDropsBelowAlmostZeroAndJumpArc) {
    // Negative and zero components are raised to the tiny minimum one by one; a positive one is
    // kept.
    Vector3 s = Extensions::NonNegativeScale({-0.2f, 0.0f, 0.5f});
    EXPECT_EQ(s.x, Util::Vector3H::AlmostZero.x);
    EXPECT_EQ(s.y, Util::Vector3H::AlmostZero.y);
    EXPECT_EQ(s.z, 0.5f);
    Vector3 p0{0, 0, 0}, p1{4, 0, 0};
    EXPECT_EQ(Extensions::JumpPosition(p0, p1, 0, 0.5f), (Vector3{2, 0, 0}));
    // At the midpoint the arc stands pi / 2 above the straight line for a height of 1, not 1.
    EXPECT_NEAR(Extensions::JumpPosition(p0, p1, 1, 0.5f).y, 1.5708f, 1e-4f);
    Vector3 over = Extensions::JumpPosition(p0, p1, 1, 1.1f);
    EXPECT_EQ(over.x, 4.0f);  // held at the target
    EXPECT_LT(over.y, 0.0f);  // while the arc dips
}

namespace {
// Stands in for a pooled owner: AddTo hands it the motion, and cancelling the group ends that
// motion.
struct View {
    MotionGroup motions;
    void Register(MotionHandle h) { motions.Add(h); }
};
}  // namespace

TEST_F(LoopFixture, BindingsAndOwnerRegistration) {
    Spline s = Track();
    SplineFollower follower;
    follower.SetSpline(&s);
    View view;
    auto h =
        Extensions::AddTo(Extensions::BindToFollowerSpeed(Tween::Create(0.0f, 4.0f, 1.0f), &follower), &view);
    Frames(5);
    // Five frames are 0.5 s, half of the way from 0 to 4.
    EXPECT_NEAR(follower.followSpeed, 2.0f, 1e-4f);
    EXPECT_TRUE(Extensions::HasPlayingMotions(view.motions));
    view.motions.Cancel();  // the view went back to its pool
    EXPECT_FALSE(h.IsActive());
    Frames(5);
    EXPECT_NEAR(follower.followSpeed, 2.0f, 1e-4f);
    EXPECT_FALSE(Extensions::HasPlayingMotions(std::vector<MotionHandle>{h}));

    // The unscaled clock matters: on the scaled one the tween would slow itself down as the time
    // scale falls and would not reach zero.
    auto t = Extensions::BindToTimeScale(Tween::Create(1.0f, 0.0f, 0.5f).WithClock(TweenClock::Unscaled));
    Frames(5);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_FALSE(t.IsActive());
}

TEST_F(LoopFixture, PropertyBlockAndBlendShapeBindings) {
    MeshRenderer renderer;
    // Two materials make slots 0 and 1, so the binding to slot 2 further down has nothing to write
    // to.
    renderer.SetSharedMaterials({std::make_shared<Material>(), std::make_shared<Material>()});
    int fade = Shader::PropertyToID("_Fade");
    MaterialPropertyBlock old;
    old.SetFloat("_Other", 7.0f);
    renderer.SetPropertyBlock(old, 1);

    auto h = Extensions::BindToPropertyBlock(Tween::Create(0.0f, 1.0f, 1.0f), &renderer, "_Fade", 1);
    auto missing = Extensions::BindToPropertyBlock(Tween::Create(0.0f, 1.0f, 1.0f), &renderer, "_Fade", 2);
    SkinnedMeshRenderer skinned;
    auto b = Extensions::BindToBlendShape(Tween::Create(0.0f, 100.0f, 1.0f), &skinned, 3);
    Frames(5);
    MaterialPropertyBlock read;
    renderer.GetPropertyBlock(read, 1);
    EXPECT_NEAR(read.GetFloat(fade), 0.5f, 1e-4f);
    EXPECT_FALSE(read.HasProperty(Shader::PropertyToID("_Other")));  // the block is cleared first
    EXPECT_EQ(renderer.slotPropertyBlock(0), nullptr);
    EXPECT_EQ(renderer.slotPropertyBlock(2), nullptr);  // a slot the renderer lacks is skipped
    EXPECT_NEAR(skinned.GetBlendShapeWeight(3), 50.0f, 1e-3f);
    EXPECT_EQ(skinned.GetBlendShapeWeight(0), 0.0f);

    // Values must stay where the cancel left them. The bindings were given raw pointers to these
    // locals, so the motions must not run after the test body ends.
    h.Cancel();
    b.Cancel();
    missing.Cancel();
    Frames(5);
    renderer.GetPropertyBlock(read, 1);
    EXPECT_NEAR(read.GetFloat(fade), 0.5f, 1e-4f);
    EXPECT_NEAR(skinned.GetBlendShapeWeight(3), 50.0f, 1e-3f);
}

TEST_F(LoopFixture, TrackEntryWaits) {
    SkeletonData data;
    // At 0.1 s a frame, the event at 0.15 s is passed in frame 2 and the end at 0.25 s in frame 3.
    data.AddAnimation({"idle", 0.25f, {{"hit", 0.15f}}});
    AnimationState state(data);
    // The callback refers to the local state, so no frame may be stepped once the test body has
    // returned.
    FrameLoop::Main().AddCallback(PlayerLoopTiming::Update, LoopOrder::Components,
                                  [&] { state.Update(0.1f); });
    auto entry = state.SetAnimation(0, "idle", false);
    auto complete = Extensions::WaitUntilComplete(entry, {});
    auto firstEvent = Extensions::WaitUntilFirstEvent(entry, {});
    Frames(1);
    EXPECT_FALSE(firstEvent.IsCompleted());
    Frames(2);  // the event fires in frame 2, seen by the wait in frame 3
    EXPECT_TRUE(firstEvent.IsCompleted());
    EXPECT_TRUE(complete.IsCompleted());

    CancellationTokenSource cts;
    data.AddAnimation({"quiet", 5.0f, {}});
    auto quiet = state.SetAnimation(2, "quiet", false);
    // This animation has no events, so cancellation is what ends the wait; it shows after one more
    // frame.
    auto never = Extensions::WaitUntilFirstEvent(quiet, cts.Token());
    Frames(2);
    cts.Cancel();
    Frames(1);
    EXPECT_TRUE(never.IsCanceled());
    // A null entry counts as already complete, so callers need not check for it.
    EXPECT_TRUE(Extensions::WaitUntilComplete(nullptr, {}).IsCompleted());
}

TEST(TextExtensionsTest, DropsCharactersWithoutGlyphs) {
    auto ascii = [](char32_t c) { return c < 0x80; };
    // The literal is split because a hex escape takes in all hex digits after it, and the 4 would
    // become part of \xAC.
    EXPECT_EQ(Extensions::WithoutInvalidChars("\xE2\x82\xAC"
                                              "4.99",
                                              ascii),
              "4.99");  // euro sign missing
    EXPECT_EQ(Extensions::WithoutInvalidChars("", ascii), "");
    // 0xFF cannot occur in UTF-8, and 0xC3 opens a two-byte sequence that the text ends before
    // finishing.
    EXPECT_EQ(Extensions::WithoutInvalidChars("a\xFF"
                                              "b\xC3",
                                              ascii),
              "ab");  // broken bytes go too
    auto withEuro = [](char32_t c) { return c < 0x80 || c == 0x20AC; };
    // The euro sign now has a glyph and stays, while the four-byte emoji is dropped as one
    // character and the space before it is kept.
    EXPECT_EQ(Extensions::WithoutInvalidChars("\xE2\x82\xAC"
                                              "1 \xF0\x9F\x98\x80",
                                              withEuro),
              "\xE2\x82\xAC"
              "1 ");
}
