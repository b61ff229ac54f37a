/*
 * Runs tweens on the main frame loop and records the values they write. A tween is built with its
 * options, started by Bind or RunWithoutBinding, and then held through a handle that can complete
 * it, cancel it or be awaited as a task. The frame loop steps it, so values appear only when
 * frames run, while Cancel and Complete take effect at once. Resetting the loop before and after
 * each fixture case keeps motions from leaking into the next.
 */
#include "engine/tween/tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/time/frame_loop.h"
#include "engine/time/time.h"

using namespace tidewind::engine;

namespace {
struct TweenTest : ::testing::Test {
    void SetUp() override { FrameLoop::Main().Reset(); }
    void TearDown() override { FrameLoop::Main().Reset(); }
    // 10 frames a second keeps the arithmetic readable.
    void Frames(int n) { FrameLoop::Main().Run(n, 0.1f); }
};
}  // namespace

// Every curve up to InOutBack must start at 0 and end at 1, whatever it does in between. The Back
// curves leave that range: OutBack rises above 1 near its end and InOutBack dips below 0 near its
// start.
TEST(EaseTest, EndsAndOvershoot) {
    for (int e = 0; e <= static_cast<int>(Ease::InOutBack); ++e) {
        SCOPED_TRACE(e);
        EXPECT_NEAR(Evaluate(static_cast<Ease>(e), 0.0f), 0.0f, 1e-5f);
        EXPECT_NEAR(Evaluate(static_cast<Ease>(e), 1.0f), 1.0f, 1e-5f);
    }
    EXPECT_GT(Evaluate(Ease::OutBack, 0.7f), 1.0f);
    EXPECT_LT(Evaluate(Ease::InOutBack, 0.1f), 0.0f);
    // 1 - 0.5^5 = 1 - 0.03125.
    EXPECT_NEAR(Evaluate(Ease::OutQuint, 0.5f), 1 - 0.03125f, 1e-6f);
    EXPECT_NEAR(Evaluate(Ease::InOutSine, 0.5f), 0.5f, 1e-6f);
    // Unlike an ease, a punch returns to 0 at the end.
    EXPECT_EQ(Punch(0, 10, 1), 0.0f);
    EXPECT_EQ(Punch(1, 10, 1), 0.0f);
    EXPECT_GT(Punch(0.025f, 10, 1), 0.5f);                                                // first swing out
    EXPECT_LT(std::fabs(Punch(0.925f, 10, 1)), std::fabs(Punch(0.025f, 10, 1)) * 0.05f);  // dies down
}

TEST_F(TweenTest, StepsFromFirstFrameToEndThenCompletes) {
    std::vector<float> seen;
    int completed = 0;
    auto h = Tween::Create(0.0f, 10.0f, 0.5f).WithOnComplete([&] { ++completed; }).Bind([&](float v) {
        seen.push_back(v);
    });
    EXPECT_TRUE(seen.empty());  // nothing written before the first step
    auto task = h.ToTask();
    Frames(5);
    ASSERT_EQ(seen.size(), 5u);
    // The first step already counts 0.1 s of the 0.5 s, so the first value is 10 * 0.2 = 2 and the
    // start value 0 is not written. Five frames give five writes, the last exactly the end value.
    EXPECT_NEAR(seen[0], 2.0f, 1e-4f);
    EXPECT_FLOAT_EQ(seen.back(), 10.0f);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(h.IsActive());
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_FALSE(task.IsCanceled());
    Frames(3);
    EXPECT_EQ(seen.size(), 5u);
}

// During the delay the start value is written each frame. At 0.1 s a frame, the 0.25 s delay
// covers the first two frames; with game time stopped the next three repeat 3. The sixth frame
// brings game time to 0.3, so 0.05 s of the 1 s tween has run: 3.05.
TEST_F(TweenTest, DelayHoldsTheStartValueAndClocksDiffer) {
    std::vector<float> scaled, unscaled;
    Tween::Create(3.0f, 4.0f, 1.0f).WithDelay(0.25f).Bind([&](float v) { scaled.push_back(v); });
    Tween::Create(0.0f, 1.0f, 1.0f).WithClock(TweenClock::Unscaled).Bind([&](float v) {
        unscaled.push_back(v);
    });
    Frames(2);
    EXPECT_EQ(scaled, (std::vector<float>{3, 3}));
    Time::SetTimeScale(0);
    Frames(3);  // game time stands still
    EXPECT_EQ(scaled.back(), 3.0f);
    // The unscaled clock ignores the time scale and has counted all five frames.
    EXPECT_NEAR(unscaled.back(), 0.5f, 1e-4f);
    Time::SetTimeScale(1);
    Frames(2);
    ASSERT_EQ(scaled.size(), 7u);
    EXPECT_NEAR(scaled[5], 3.05f, 1e-4f);
}

TEST_F(TweenTest, FixedClockStepsWithPhysics) {
    Time::SetFixedDeltaTime(0.05f);
    int steps = 0;
    Tween::Create(0.0f, 1.0f, 1.0f).WithClock(TweenClock::Fixed).Bind([&](float) { ++steps; });
    Frames(1);  // one 0.1 s frame is two physics steps
    EXPECT_EQ(steps, 2);
}

TEST_F(TweenTest, OwnerCancelStopsAtOnceAndNeverCompletes) {
    MotionGroup owner;
    std::vector<float> seen;
    bool completed = false, cancelled = false;
    auto h = Tween::Create(0.0f, 1.0f, 1.0f)
                 .WithOnComplete([&] { completed = true; })
                 .WithOnCancel([&] { cancelled = true; })
                 .Bind([&](float v) { seen.push_back(v); })
                 .AddTo(owner);
    auto task = h.ToTask();
    Frames(2);
    EXPECT_TRUE(owner.IsPlaying());
    // Everything happens inside this call: the handle goes inactive, the cancel callback runs and
    // the task is canceled, with no frame needed.
    owner.Cancel();
    EXPECT_FALSE(h.IsActive());
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(task.IsCanceled());
    size_t written = seen.size();
    Frames(20);
    EXPECT_EQ(seen.size(), written);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(owner.IsPlaying());
}

TEST_F(TweenTest, TokenCancelAndDestroyedOwner) {
    CancellationTokenSource cts;
    int writes = 0;
    auto a = Tween::Create(0, 100, 1.0f).Bind([&](int) { ++writes; }).AddTo(cts.Token());
    // Declared outside the block so that it can be asked about after its owner is destroyed.
    MotionHandle b;
    {
        MotionGroup shortLived;
        b = Tween::Create(0, 100, 1.0f).Bind([&](int) { ++writes; }).AddTo(shortLived);
    }
    EXPECT_FALSE(b.IsActive());  // its owner is gone
    Frames(1);
    cts.Cancel();
    EXPECT_FALSE(a.IsActive());
    Frames(5);
    // The single write is a's, from the one frame before the cancel. b was stopped before any
    // frame ran and wrote nothing.
    EXPECT_EQ(writes, 1);
    // Awaiting with an already cancelled token cancels the motion too.
    auto c = Tween::Create(0.0f, 1.0f, 1.0f).RunWithoutBinding();
    auto t = c.ToTask(cts.Token());
    EXPECT_TRUE(t.IsCanceled());
    EXPECT_FALSE(c.IsActive());
}

TEST_F(TweenTest, CompleteWritesEndAndStaleHandlesAreInert) {
    float value = -1;
    auto h = Tween::Create(0.0f, 4.0f, 10.0f).WithEase(Ease::OutBack).Bind([&](float v) { value = v; });
    // Jumps to the end with no frame run. The value is exactly 4, although OutBack overshoots on
    // the way.
    h.Complete();
    EXPECT_FLOAT_EQ(value, 4.0f);
    EXPECT_FALSE(h.IsActive());
    // The slot is reused; the old handle must not reach the new motion.
    auto next = Tween::Create(0.0f, 1.0f, 1.0f).RunWithoutBinding();
    // Same index, different motion: the handle must hold more than the index to tell them apart.
    // Without that, the Cancel below would stop the new motion.
    EXPECT_EQ(next.Index, h.Index);
    h.Cancel();
    EXPECT_TRUE(next.IsActive());
    // Asking a finished motion for a task gives one that is already complete, so awaiting it
    // cannot hang.
    EXPECT_TRUE(h.ToTask().IsCompleted());
}

// A duration of 0 finishes in one step. The inner motion is created while motions are being
// stepped and waits for the next frame, so a motion that starts another cannot run a whole chain
// within one frame.
TEST_F(TweenTest, MotionStartedFromAStepRunsNextFrame) {
    std::vector<int> order;
    MotionHandle inner;
    Tween::Create(0.0f, 1.0f, 0.0f).Bind([&](float) {
        order.push_back(1);
        inner = Tween::Create(0.0f, 1.0f, 0.0f).Bind([&](float) { order.push_back(2); });
    });
    Frames(1);
    EXPECT_EQ(order, (std::vector<int>{1}));
    Frames(1);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(TweenTest, LoopResetDropsMotions) {
    int writes = 0;
    auto h = Tween::Create(0.0f, 1.0f, 1.0f).Bind([&](float) { ++writes; });
    FrameLoop::Main().Reset();
    EXPECT_FALSE(h.IsActive());
    EXPECT_EQ(Tween::ActiveCount(), 0u);
    // And the facility hooks itself up again.
    Tween::Create(0.0f, 1.0f, 1.0f).Bind([&](float) { ++writes; });
    Frames(1);
    // The dropped motion had no frame before the reset, so the one write comes from the new
    // motion.
    EXPECT_EQ(writes, 1);
}

TEST_F(TweenTest, AwaitedMotionResumesTheFlow) {
    std::vector<float> seen;
    bool after = false;
    // The coroutine reaches its captures through this lambda object, so the lambda has to outlive
    // the task; keeping it in a named variable does that.
    auto flow = [&]() -> Task<> {
        co_await Tween::Create(0.0f, 1.0f, 0.25f).Bind([&](float v) { seen.push_back(v); });
        after = true;
    };
    auto task = flow();
    // 0.2 s of 0.25 s has passed, so the flow is still waiting. The third frame passes the end;
    // the value stops at 1 and the code after co_await runs in that same frame.
    Frames(2);
    EXPECT_FALSE(after);
    Frames(1);
    EXPECT_TRUE(after);
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_EQ(seen.back(), 1.0f);
}
