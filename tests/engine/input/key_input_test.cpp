/*
 * Checks polled key and mouse state: enqueued events wait until Update applies them, and that call
 * also renews the down and up marks, which last one frame. The state is static, so the first test
 * resets it at both ends; the second covers name lookup, which needs no state.
 */
#include "engine/input/key_input.h"

#include <gtest/gtest.h>

using namespace tidewind::engine;

TEST(KeyInputTest, APressIsDownForOneFrameAndHeldUntilReleased) {
    KeyInput::Reset();
    KeyInput::EnqueueKey(Key::W, true);
    EXPECT_FALSE(KeyInput::GetKey(Key::W));  // not before the frame's input step
    KeyInput::Update();
    EXPECT_TRUE(KeyInput::GetKeyDown(Key::W));
    EXPECT_TRUE(KeyInput::GetKey(Key::W));
    // the key repeats while held: no new press
    KeyInput::EnqueueKey(Key::W, true);
    KeyInput::Update();
    EXPECT_FALSE(KeyInput::GetKeyDown(Key::W));
    EXPECT_TRUE(KeyInput::GetKey(Key::W));
    KeyInput::EnqueueKey(Key::W, false);
    KeyInput::Update();
    EXPECT_TRUE(KeyInput::GetKeyUp(Key::W));
    EXPECT_FALSE(KeyInput::GetKey(Key::W));
    // An Update with nothing queued is enough to end the up mark.
    KeyInput::Update();
    EXPECT_FALSE(KeyInput::GetKeyUp(Key::W));
    // pressed and released between two frames: still one frame down
    KeyInput::EnqueueMouseButton(0, true);
    KeyInput::EnqueueMouseButton(0, false);
    KeyInput::Update();
    EXPECT_TRUE(KeyInput::GetMouseButtonDown(0));
    // One Update applies both events, so the press is still reported although the button is no
    // longer held.
    EXPECT_FALSE(KeyInput::GetMouseButton(0));
    EXPECT_FALSE(KeyInput::GetKeyDown(Key::None));
    EXPECT_FALSE(KeyInput::GetMouseButton(7));
    KeyInput::Reset();
}

TEST(KeyInputTest, KeyNamesReadWithoutCase) {
    EXPECT_EQ(KeyFromName("uparrow"), Key::UpArrow);
    EXPECT_EQ(KeyFromName("F12"), Key::F12);
    // None exists as a Key value, yet its name is refused just like an unknown one.
    EXPECT_EQ(KeyFromName("None"), std::nullopt);
    EXPECT_EQ(KeyFromName("Hyper"), std::nullopt);
}
