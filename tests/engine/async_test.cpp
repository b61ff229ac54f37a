/*
 * Drives coroutine tasks by stepping the main frame loop by hand and checks when they start,
 * resume, fail or get cancelled. A task runs at once up to its first wait, and after that only a
 * frame, a completion source or a cancellation moves it on. Loop and clock are shared by the whole
 * process, so the fixture resets the loop around each test. The last tests cover what a reset and
 * a shutdown do to tasks that are still waiting.
 */
#include <gtest/gtest.h>

#include "engine/async/loop_awaiters.h"
#include "engine/log/log.h"
#include "engine/time/time.h"

using namespace tidewind::engine;

namespace {
struct AsyncTest : ::testing::Test {
    void SetUp() override { FrameLoop::Main().Reset(); }
    void TearDown() override { FrameLoop::Main().Reset(); }
    void Frames(int n) { FrameLoop::Main().Run(n); }
};

// Stays suspended until inner completes, which lets a test see a result pass through a second
// task.
Task<int> Twice(Task<int> inner) {
    co_return 2 * co_await inner;
}

// A coroutine lambda's captures die with the closure; a function keeps its arguments.
Task<> RecordAfterNextFrame(std::vector<int64_t>* out) {
    co_await NextFrame();
    out->push_back(Time::frameCount());
}
}  // namespace

TEST_F(AsyncTest, EagerStartAndFrameWaits) {
    std::vector<int64_t> seen;
    auto flow = [&]() -> Task<> {
        seen.push_back(Time::frameCount());
        co_await NextFrame();
        seen.push_back(Time::frameCount());
        co_await DelayFrame(4);
        seen.push_back(Time::frameCount());
        co_await Delay(0.5f);
        seen.push_back(Time::frameCount());
    };
    auto t = flow();
    EXPECT_EQ(seen, (std::vector<int64_t>{0}));  // ran up to its first wait at once
    Frames(1);
    EXPECT_EQ(seen.back(), 1);
    Frames(4);
    EXPECT_EQ(seen.back(), 5);
    EXPECT_FALSE(t.IsCompleted());
    Frames(30);
    EXPECT_EQ(seen.back(), 35);  // 0.5 s at 60 frames a second
    EXPECT_TRUE(t.IsCompleted());
}

TEST_F(AsyncTest, CancellationIsToldApartFromErrors) {
    CancellationTokenSource cts;
    bool after = false;
    // Named closures: a coroutine lambda's captures live in the closure.
    auto waitingFlow = [&]() -> Task<> {
        // The wait is far longer than the frames run below, so only the token can end it. The flag
        // stays false because cancellation leaves the coroutine at this line.
        co_await Delay(10, false, cts.Token());
        after = true;
    };
    auto failingFlow = []() -> Task<> {
        co_await NextFrame();
        throw std::runtime_error("boom");
    };
    auto waiting = waitingFlow();
    auto failing = failingFlow();
    LogCapture log;
    // Forget gives up the result but not the report: the later failure is logged once, while a
    // cancellation is not logged at all.
    waiting.Forget();
    failing.Forget();
    cts.Cancel();  // at once, not at the next poll
    EXPECT_TRUE(waiting.IsCanceled());
    EXPECT_FALSE(after);
    Frames(1);
    EXPECT_TRUE(failing.IsFaulted());
    EXPECT_EQ(log.Count("boom"), 1u);
    EXPECT_FALSE(log.Contains("canceled"));
    EXPECT_THROW(Task<>::FromCanceled().Result(), OperationCanceledException);
}

TEST_F(AsyncTest, CompletionSourceWhenAllAndResults) {
    TaskCompletionSource<int> a;
    auto doubled = Twice(a.GetTask());
    std::vector<Task<>> all{DelayFrame(2), DelayFrame(3)};
    auto both = WhenAll(all);
    a.TrySetResult(21);
    // The first result stands. A second attempt returns false, and the waiting task still yields 2
    // * 21 = 42.
    EXPECT_FALSE(a.TrySetResult(5));
    EXPECT_EQ(doubled.Result(), 42);
    // WhenAll lasts as long as its slowest member, so it is still open at frame 2 and done at
    // frame 3.
    Frames(2);
    EXPECT_FALSE(both.IsCompleted());
    Frames(1);
    EXPECT_TRUE(both.IsCompleted());

    auto failed = WhenAll(std::vector<Task<>>{
        Task<>::FromCanceled(), Task<>::FromException(std::make_exception_ptr(std::logic_error("x")))});
    EXPECT_TRUE(failed.IsFaulted());  // an error wins over a cancellation
}

TEST_F(AsyncTest, TimeScaleAndFixedSteps) {
    // At half speed, 60 frames are one real second but only half a second of game time. The
    // unscaled delay therefore ends in the first batch and the scaled one needs all 120 frames.
    Time::SetTimeScale(0.5f);
    int fixed = 0;
    FrameLoop::Main().AddCallback(PlayerLoopTiming::FixedUpdate, 0, [&] { ++fixed; });
    auto scaled = Delay(1.0f);
    auto unscaled = Delay(1.0f, true);
    Frames(60);
    EXPECT_TRUE(unscaled.IsCompleted());
    EXPECT_FALSE(scaled.IsCompleted());
    EXPECT_NEAR(Time::time(), 0.5f, 1e-4);
    EXPECT_EQ(fixed, 25);  // 0.5 s of game time in 0.02 s steps
    Frames(60);
    EXPECT_TRUE(scaled.IsCompleted());
}

TEST_F(AsyncTest, NextFrameFromAFrameCallbackWaitsForTheNextFrame) {
    std::vector<int64_t> resumed;
    bool started = false;
    FrameLoop::Main().AddCallback(PlayerLoopTiming::Update, LoopOrder::Components, [&] {
        // The callback runs every frame, so without this flag the second frame would start another
        // recording.
        if (started) return;
        started = true;
        RecordAfterNextFrame(&resumed).Forget();
    });
    Frames(1);
    // The wait began inside frame 1, and the same frame must not satisfy it. It resumes in frame
    // 2.
    EXPECT_TRUE(resumed.empty());
    Frames(1);
    EXPECT_EQ(resumed, (std::vector<int64_t>{2}));
}

TEST_F(AsyncTest, ResettingTheLoopEndsPendingWaitsAsCancelled) {
    auto waiting = DelayFrame(100);
    // This coroutine swallows the first cancellation and then waits again in the middle of the
    // reset. The reset has to cancel that new wait as well, and since nothing catches it the task
    // itself ends as cancelled.
    auto nested = [](Task<> inner) -> Task<> {
        try {
            co_await inner;
        } catch (const OperationCanceledException&) {
        }
        co_await NextFrame();  // waits again while the loop drains
    };
    auto flow = nested(DelayFrame(50));
    FrameLoop::Main().Reset();
    EXPECT_TRUE(waiting.IsCanceled());
    EXPECT_TRUE(flow.IsCanceled());
    EXPECT_EQ(FrameLoop::Main().PendingItems(), 0u);
}

namespace {
// Its destructor shows that the locals of a suspended coroutine really were destroyed, which a
// task's state alone would not reveal.
struct Guard {
    bool* destroyed;
    ~Guard() { *destroyed = true; }
};
Task<> WaitForever(Task<> gate, bool* destroyed, bool* resumed) {
    Guard guard{destroyed};
    co_await gate;
    *resumed = true;
}
}  // namespace

TEST_F(AsyncTest, SuspendedTasksAreDestroyedAtShutdown) {
    size_t before = SuspendedTaskCount();
    TaskCompletionSource<> never;
    bool destroyed[2] = {false, false}, resumed[2] = {false, false};
    WaitForever(never.GetTask(), &destroyed[0], &resumed[0]).Forget();
    auto outer = WaitForever(never.GetTask(), &destroyed[1], &resumed[1]);
    auto waiting = [](Task<> t) -> Task<> { co_await t; }(outer);
    auto frames = DelayFrame(1000);  // a wait of the loop's, ended by its reset
    // The three are both WaitForever calls and the lambda waiting on the second. The frame delay
    // is not counted.
    EXPECT_EQ(SuspendedTaskCount(), before + 3);

    // The reset ends only waits that belong to the loop. Tasks waiting on the completion source
    // have no such end, so they are destroyed separately.
    FrameLoop::Main().Reset();
    DestroySuspendedTasks();
    EXPECT_EQ(SuspendedTaskCount(), 0u);
    EXPECT_TRUE(destroyed[0] && destroyed[1]);
    EXPECT_TRUE(frames.IsCanceled());
    // What they waited on may still come; nothing is resumed then.
    EXPECT_TRUE(never.TrySetResult());
    EXPECT_FALSE(resumed[0] || resumed[1]);
    // A destroyed task never reaches an end state, so code that polls a handle to it would see it
    // as unfinished.
    EXPECT_FALSE(waiting.IsCompleted());
}
