/*
 * Checks two parts of the debug console: the listener that keeps the latest logged errors, and the
 * key queries that go quiet while the console is open. Errors enter through the log and come out
 * as text from GetErrors, which needs the subscription made in the fixture.
 */
#include "core/console/console_listener.h"

#include <gtest/gtest.h>

#include "core/console/input_h.h"
#include "engine/console/debug_console.h"
#include "engine/input/key_input.h"
#include "engine/log/log.h"

using namespace tidewind;
using engine::Log;

namespace {
// The listener's state is static, so it is reset before subscribing and again afterwards to keep
// errors from leaking between tests.
struct ConsoleListenerTest : ::testing::Test {
    void SetUp() override {
        ConsoleListener::Reset();
        ConsoleListener::Subscribe();
    }
    void TearDown() override { ConsoleListener::Reset(); }
};
}  // namespace

TEST_F(ConsoleListenerTest, KeepsTheLastThreeErrorsOldestFirst) {
    Log::Error("first");
    Log::Warning("a warning");
    Log::Error("second");
    Log::Info("some information");
    Log::Error("third");
    Log::Debug("detail");
    Log::Error("fourth");
    std::string text = "attached:\n";
    ConsoleListener::GetErrors(text);
    // The text is appended to what the string already holds. Four errors were logged, so the
    // oldest one has been pushed out.
    EXPECT_EQ(text, "attached:\n[Error] second\n\n[Error] third\n\n[Error] fourth\n\n");
    EXPECT_EQ(ConsoleListener::ErrorLogs().size(), ConsoleListener::MaxErrorLogs);
}

TEST_F(ConsoleListenerTest, WarningsAndInformationAreNeverKept) {
    Log::Warning("a warning");
    Log::Info("information");
    std::string text;
    ConsoleListener::GetErrors(text);
    EXPECT_EQ(text, "");
}

TEST(InputHTest, KeysAnswerOnlyWhileTheConsoleIsClosed) {
    using engine::Key;
    using engine::KeyInput;
    KeyInput::Reset();
    engine::DebugConsole::SetVisible(false);
    KeyInput::EnqueueKey(Key::Space, true);
    KeyInput::Update();
    EXPECT_TRUE(InputH::GetKeyDown(Key::Space));
    EXPECT_TRUE(InputH::GetKey(Key::Space));
    // Space is still held down here, so the false answers come from the open console and not from
    // a release.
    engine::DebugConsole::SetVisible(true);
    EXPECT_FALSE(InputH::GetAvailable());
    EXPECT_FALSE(InputH::GetKeyDown(Key::Space));
    EXPECT_FALSE(InputH::GetKey(Key::Space));
    engine::DebugConsole::SetVisible(false);
    KeyInput::Reset();
}
