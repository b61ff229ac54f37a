/*
 * Feeds raw pointer events to the touch hub and checks the fingers and callbacks that come out.
 * Events stay queued until the frame loop steps, so the tests send, step a frame and then compare
 * the recorded strings. Hub and loop are static, and the fixture resets both before and after a
 * test.
 */
#include "engine/input/touch_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/time/frame_loop.h"

using namespace tidewind::engine;

namespace {
// Records every finger event as "kind:index" (plus tap/swipe on the lift).
struct TouchInputTest : ::testing::Test {
    std::vector<std::string> seen;
    DisposableBag subscriptions;

    void SetUp() override {
        FrameLoop::Main().Reset();
        TouchInput::Reset();
        auto record = [this](const char* kind) {
            return [this, kind](const Finger& f) {
                std::string e = std::string(kind) + ":" + std::to_string(f.Index);
                // Converting to std::string compares the text; two char pointers would compare
                // addresses. A lift that is neither a tap nor a swipe gets no suffix.
                if (f.Up && kind == std::string("up")) e += f.Tap ? " tap" : f.Swipe ? " swipe" : "";
                seen.push_back(e);
            };
        };
        subscriptions += TouchInput::OnFingerDown(record("down"));
        subscriptions += TouchInput::OnFingerUp(record("up"));
        subscriptions += TouchInput::OnFingerSwipe(record("swipe"));
    }
    void TearDown() override {
        // The handlers hold this and must not outlive the fixture.
        subscriptions.Dispose();
        FrameLoop::Main().Reset();
        TouchInput::Reset();
    }
    // The last field is true for every type except Up. A hover needs other flags, so its test
    // calls Enqueue directly.
    static void Send(PointerEventType type, int64_t id, Vector2 p) {
        TouchInput::Enqueue({type, id, p, true, type != PointerEventType::Up});
    }
    static void Frame() { FrameLoop::Main().Step(1.0f / 60.0f); }
};
}  // namespace

TEST_F(TouchInputTest, QueuedEventsBecomeFingersAtTheNextFrame) {
    Send(PointerEventType::Down, 1, {10, 20});
    EXPECT_TRUE(seen.empty());
    Frame();
    ASSERT_EQ(TouchInput::Fingers().size(), 1u);
    auto& f = TouchInput::Fingers()[0];
    EXPECT_TRUE(f.Down);
    EXPECT_EQ(f.StartScreenPosition, (Vector2{10, 20}));

    Send(PointerEventType::Move, 1, {14, 20});
    Frame();
    EXPECT_FALSE(TouchInput::Fingers()[0].Down);
    // The delta covers the latest frame's movement: 14 - 10 = 4 in x.
    EXPECT_EQ(TouchInput::Fingers()[0].ScreenDelta(), (Vector2{4, 0}));
    Send(PointerEventType::Up, 1, {14, 20});
    Frame();
    // The finger has left the list by the end of its lift frame, though the up handler still
    // received it. Moving 4 pixels did not spoil the tap.
    EXPECT_TRUE(TouchInput::Fingers().empty());
    EXPECT_EQ(seen, (std::vector<std::string>{"down:1", "up:1 tap"}));
}

TEST_F(TouchInputTest, TapSwipeAndHoldAreToldApartOnTheLift) {
    struct Case {
        Vector2 to;
        int frames;
        std::string up;
        bool swipe;
    };
    // Distance and time both decide. At 60 frames a second, 2 frames are about 0.03 s and 30 are
    // 0.5 s: 5 pixels quickly is a tap, 80 quickly is a swipe, and after half a second neither
    // distance counts as either.
    for (auto c : {Case{{5, 0}, 2, "up:1 tap", false}, Case{{80, 0}, 2, "up:1 swipe", true},
                   Case{{5, 0}, 30, "up:1", false}, Case{{80, 0}, 30, "up:1", false}}) {
        seen.clear();
        Send(PointerEventType::Down, 1, {0, 0});
        for (int i = 0; i < c.frames; ++i) Frame();
        // No Move is sent, so the distance has to be taken from the position of the lift itself.
        Send(PointerEventType::Up, 1, c.to);
        Frame();
        // a swipe is told ahead of its lift, as the pager expects
        std::vector<std::string> expected{"down:1"};
        if (c.swipe) expected.push_back("swipe:1");
        expected.push_back(c.up);
        EXPECT_EQ(seen, expected) << c.to.x << " after " << c.frames << " frames";
    }
}

TEST_F(TouchInputTest, WithMultiTouchOffOnlyTheFirstHeldFingerIsReported) {
    TouchInput::SetMultiTouch(false);
    int updates = 0;
    // Adding the comparison's result counts 1 for finger 1 and 0 for others.
    auto counting = TouchInput::OnFingerUpdate([&](const Finger& f) { updates += f.Index == 1; });
    Send(PointerEventType::Down, 1, {0, 0});
    Send(PointerEventType::Down, 2, {50, 50});
    Frame();
    Send(PointerEventType::Move, 2, {60, 60});
    Send(PointerEventType::Up, 2, {60, 60});
    Frame();
    Send(PointerEventType::Up, 1, {0, 0});
    // Queue order matters within the frame: the lift of finger 1 comes first, which lets finger 3
    // in.
    Send(PointerEventType::Down, 3, {5, 5});  // free again once the first is lifted
    Frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"down:1", "up:1 tap", "down:3"}));
    EXPECT_EQ(updates, 2);  // held in frames one and two, lifted in the third

    TouchInput::SetMultiTouch(true);
    Send(PointerEventType::Down, 4, {9, 9});
    Frame();
    // Finger 3 was never lifted, so it and finger 4 make two.
    EXPECT_EQ(TouchInput::Fingers().size(), 2u);
}

TEST_F(TouchInputTest, HoversAndStrayLiftsMakeNoFingerAndDisposedHandlersHearNothing) {
    TouchInput::Enqueue({PointerEventType::Move, 0, {3, 3}, false, false});
    // No Down came before this lift, so there is no finger to end and no up event to tell.
    Send(PointerEventType::Up, 7, {3, 3});
    Frame();
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(TouchInput::Fingers().empty());

    subscriptions.Dispose();
    Send(PointerEventType::Down, 1, {0, 0});
    Frame();
    EXPECT_TRUE(seen.empty());
}
