/*
 * Checks the text format for scripted input and its playback. Parse tests feed in strings or files
 * and read back the event list together with the captured log, since a bad line costs a warning
 * and is dropped while the other lines still count. Player tests run a parsed script through the
 * main frame loop and compare text recorded from the touch callbacks. Loop, touch state and screen
 * size are shared by the process, so the fixture sets them up before a test and restores them
 * afterwards.
 */
#include "engine/input/input_script.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/input/touch_input.h"
#include "engine/log/log.h"
#include "engine/render/screen.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"
#include "support/private_data_dir.h"

using namespace tidewind::engine;
using Action = InputScript::Action;

TEST(InputScriptParse, ReadsFramesTimesPixelsAndScreenFractions) {
    auto script = InputScript::Parse(
        "# a comment line\n"
        "\n"
        "120 tap 270 480\n"
        "2.5s down 0.5 0.25 norm   # trailing comment\n"
        "  130  move 10.5 -3\r\n"
        "0 up 0 0\n");
    ASSERT_EQ(script.events.size(), 4u);
    auto& tap = script.events[0];
    EXPECT_EQ(tap.action, Action::Tap);
    EXPECT_EQ(tap.frame, 120);
    // An event is dated by frame or by time: a bare number fills frame and leaves time empty,
    // while the s suffix fills time, which is why the next event can dereference it.
    EXPECT_FALSE(tap.time);
    EXPECT_EQ(tap.point, (Vector2{270, 480}));
    EXPECT_EQ(tap.line, 3);
    auto& down = script.events[1];
    EXPECT_EQ(down.action, Action::Down);
    EXPECT_FLOAT_EQ(*down.time, 2.5f);
    EXPECT_TRUE(down.normalized);
    // The source line has leading blanks, a double blank and a CRLF ending, none of which may leak
    // into the numbers. A negative pixel position is accepted.
    EXPECT_EQ(script.events[2].point, (Vector2{10.5f, -3}));
    EXPECT_EQ(script.events[3].frame, 0);
}

TEST(InputScriptParse, EachMalformedLineLogsOnceAndIsSkipped) {
    const std::vector<std::string> bad{
        "tap 270 480",            // no time
        "12 tapp 1 2",            // unknown action
        "-3 tap 1 2",             // negative frame
        "1.5 tap 1 2",            // a frame must be whole
        "xs tap 1 2",             // bad time
        "10 tap 1",               // one coordinate
        "10 tap 1 nan",           // not a number
        "10 tap 0.5 1.5 norm",    // a fraction off the screen
        "10 tap 1 2 pixels",      // unknown unit
        "10 tap 1 2 norm extra",  // too many words
        "10 type hello",          // a typed text is quoted
        "10 type \"open",         // and closed
        "10 type \"a\" b",        // only a comment may follow it
        "10 type \"a\\q\"",       // an unknown escape
        "10 key Space",           // not an editing key
        "10 key Tab twice",       // only shift may follow the key
        "10 tap field",           // a field needs its role
    };
    std::string text = "5 tap 1 2\n";
    for (auto& line : bad) text += line + "\n";
    LogCapture log;
    auto script = InputScript::Parse(text, "t.script");
    ASSERT_EQ(script.events.size(), 1u);
    // Stops the test on a mismatch, because the loop below indexes the entries by i. The 17 bad
    // lines stay under the limit on single warnings, so no summary line replaces any of them.
    ASSERT_EQ(log.Entries().size(), bad.size());
    for (size_t i = 0; i < bad.size(); ++i) {
        auto& entry = log.Entries()[i];
        EXPECT_EQ(entry.level, LogLevel::Warning);
        EXPECT_NE(entry.text.find("[InputScript] t.script:" + std::to_string(i + 2) + ": "),
                  std::string::npos)
            << entry.text;
        EXPECT_NE(entry.text.find(bad[i]), std::string::npos) << entry.text;
    }
}

TEST(InputScriptParse, ReadsTypedTextsKeysAndFieldTaps) {
    auto script = InputScript::Parse(
        "1 tap field Email\n"
        "2 type \"a # b\\tc\\n\"  # the quote keeps blanks and #\n"
        "3 type \"\"\n"
        "4 key tab shift\n"
        "5 key Enter\n");
    ASSERT_EQ(script.events.size(), 5u);
    EXPECT_EQ(script.events[0].action, Action::TapField);
    EXPECT_EQ(script.events[0].name, "Email");
    EXPECT_EQ(script.events[1].action, Action::Type);
    // The script holds a backslash and a letter for the tab and the newline, and parsing turns
    // each pair into one character. The # inside the quotes is text; the one after the closing
    // quote starts a comment.
    EXPECT_EQ(script.events[1].name, "a # b\tc\n");
    // An empty quoted text is a valid event, not a malformed line.
    EXPECT_EQ(script.events[2].name, "");
    EXPECT_EQ(script.events[3].action, Action::Key);
    // Key names are read here in lower case too, and "Enter" below becomes EditKey::Return.
    EXPECT_EQ(script.events[3].key, EditKey::Tab);
    EXPECT_TRUE(script.events[3].shift);
    EXPECT_EQ(script.events[4].key, EditKey::Return);
    EXPECT_FALSE(script.events[4].shift);
}

TEST(InputScriptParse, AMissingFileIsOneErrorAndNoScript) {
    LogCapture log;
    EXPECT_FALSE(InputScript::Load("/nonexistent/dir/none.script"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "[InputScript] Cannot read /nonexistent/dir/none.script"));
}

// A device, a folder or a file past the cap is refused with one line before anything is read
// (/dev/zero used to grow memory without end); a flood of bad lines is told in a bounded number.
TEST(InputScriptParse, OnlyBoundedPlainFilesAreReadAndBadLinesAreToldInBoundedNumber) {
    auto dir = tidewind::test::ScratchDir("input_script_caps");
    auto big = (dir / "big.txt").string();
    {
        // The inner scope closes the stream, so the file has its full size before Load looks at
        // it.
        std::ofstream out(big, std::ios::binary);
        // Seeking to the cap and writing one byte gives a length of kMaxBytes + 1, the smallest
        // size that is too large, without writing the bytes before it.
        out.seekp(static_cast<std::streamoff>(InputScript::kMaxBytes));
        out << "\n";
    }
    struct Case {
        std::string path, why;
    } cases[] = {
        {"/dev/zero", "not a regular file"}, {dir.string(), "not a regular file"}, {big, "larger than"}};
    for (const auto& c : cases) {
        // A fresh capture for each path keeps the counts of 1 from including messages of the
        // previous case.
        LogCapture log;
        EXPECT_FALSE(InputScript::Load(c.path));
        EXPECT_EQ(log.Count("[InputScript] Cannot read"), 1u) << c.path;
        EXPECT_EQ(log.Count(c.why), 1u) << c.path;
    }
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "bad line\n";
    // A good line after the flood must still become an event: the limit applies to the messages,
    // not to the parsing.
    text += "10 down 1 1\n";
    LogCapture log;
    auto script = InputScript::Parse(text, "flood");
    EXPECT_EQ(script.events.size(), 1u);
    EXPECT_EQ(log.Entries().size(), static_cast<size_t>(InputScript::kMaxLineWarnings) + 1);
    EXPECT_EQ(log.Count("[InputScript] flood: 4980 more lines skipped"), 1u);
}

namespace {
// Records a touch as "frame kind x,y" with whole pixels, adding " tap" on a lift that counted as
// one. Frame numbers are part of the text, so a comparison checks timing as well as order.
struct InputScriptPlayerTest : ::testing::Test {
    std::vector<std::string> seen;
    DisposableBag subscriptions;
    void SetUp() override {
        FrameLoop::Main().Reset();
        TouchInput::Reset();
        // Sides of different length expose a mix-up of axes: 0.5 0.25 norm becomes 0.5 * 200 = 100
        // and 0.25 * 400 = 100.
        Screen::SetResolution(200, 400);
        auto record = [this](const char* kind) {
            return [this, kind](const Finger& f) {
                seen.push_back(std::to_string(Time::frameCount()) + " " + kind + " " +
                               std::to_string(int(f.ScreenPosition.x)) + "," +
                               std::to_string(int(f.ScreenPosition.y)) + (f.Up && f.Tap ? " tap" : ""));
            };
        };
        subscriptions += TouchInput::OnFingerDown(record("down"));
        subscriptions += TouchInput::OnFingerUp(record("up"));
    }
    void TearDown() override {
        // The handlers captured this, so they are dropped before the fixture goes away.
        subscriptions.Dispose();
        FrameLoop::Main().Reset();
        TouchInput::Reset();
        Screen::SetResolution(Screen::kDefaultWidth, Screen::kDefaultHeight);
    }
};
}  // namespace

TEST_F(InputScriptPlayerTest, PlaysIntoTheTouchHubAtItsFramesAndTimes) {
    InputScriptPlayer player(
        InputScript::Parse("3 tap 10 20\n"
                           "0.1s tap 0.5 0.25 norm\n"  // frame 6 at 60 frames a second
                           "8 down 1 1\n"
                           "9 move 90 1\n"
                           "10 up 90 1\n"
                           "10 tap 5 5\n"));  // same frame: after the lift
    player.Start();
    // A tap presses in its own frame and lifts in the next, so the tap at 10 ends at 11 and twelve
    // frames cover the script.
    FrameLoop::Main().Run(12);
    EXPECT_TRUE(player.Finished());
    // The move at frame 9 leaves no entry, since the fixture listens to down and up alone. The
    // lift after that drag, from x 1 to 90, carries no tap mark.
    EXPECT_EQ(seen, (std::vector<std::string>{"3 down 10,20", "4 up 10,20 tap", "6 down 100,100",
                                              "7 up 100,100 tap", "8 down 1,1", "10 up 90,1", "10 down 5,5",
                                              "11 up 5,5 tap"}));
}

TEST_F(InputScriptPlayerTest, NamedActionsGoToTheHandlerInTheirFrameAndTouchNothing) {
    std::vector<std::string> actions;
    InputScriptPlayer::SetNamedActionHandler([&](std::string_view name) {
        actions.push_back(std::to_string(Time::frameCount()) + " " + std::string(name));
    });
    LogCapture log;
    InputScriptPlayer player(InputScript::Parse("2 do booster Shuffle\n3 tap 10 20\n4 do\n"));
    EXPECT_TRUE(log.Contains("skipped \"4 do\"")) << "a name is needed";
    player.Start();
    FrameLoop::Main().Run(6);
    // The handler is static and refers to the local actions vector, so it is cleared before that
    // vector is destroyed.
    InputScriptPlayer::SetNamedActionHandler(nullptr);
    // Everything after "do" arrives as one name, blanks included.
    EXPECT_EQ(actions, (std::vector<std::string>{"2 booster Shuffle"}));
    EXPECT_EQ(seen, (std::vector<std::string>{"3 down 10,20", "4 up 10,20 tap"}));
}

TEST(InputScriptParse, ASkippedLineIsLoggedAsAShortCleanExcerpt) {
    // About a million characters on one line, to show that the length of the message does not
    // follow the length of the input.
    std::string huge = "12 tapp 1 2 " + std::string(1 << 20, 'x');
    std::string control = "7 tap \x01\x1b[31m 2";
    LogCapture log;
    auto script = InputScript::Parse(huge + "\n" + control + "\n", "t.script");
    EXPECT_TRUE(script.events.empty());
    ASSERT_EQ(log.Entries().size(), 2u);
    for (auto& entry : log.Entries()) {
        EXPECT_LT(entry.text.size(), 300u);
        // The cast matters where char is signed: bytes from 0x80 up would turn negative and fail.
        // A newline is below 0x20 too, so this also keeps an entry on one line.
        for (char c : entry.text) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << entry.text;
    }
    EXPECT_NE(log.Entries()[0].text.find("12 tapp 1 2 xxx"), std::string::npos);
    EXPECT_NE(log.Entries()[0].text.find("..."), std::string::npos);
    // Both control bytes become blanks, which together with the blank after "tap" gives three in a
    // row.
    EXPECT_NE(log.Entries()[1].text.find("7 tap   [31m 2"), std::string::npos);
}

TEST_F(InputScriptPlayerTest, EventsOutOfFileOrderFireWhenDueAndTiesKeepFileOrder) {
    InputScriptPlayer player(
        InputScript::Parse("6 tap 6 6\n"
                           "0.05s tap 3 3\n"  // frame 3
                           "2 down 2 2\n"
                           "2 up 2 2\n"
                           "0.05s tap 4 4\n"  // after the tap above it
                           "0 down 1 1\n"
                           "1 up 1 1\n"));
    player.Start();
    FrameLoop::Main().Run(8);
    EXPECT_TRUE(player.Finished());
    // The first frame played is 1, so the event for frame 0 fires there, ahead of the lift due at
    // 1. Both timed taps fall on 0.05 * 60 = 3; the first has to lift within frame 3 to make room
    // for the second, while the second lifts normally in frame 4.
    EXPECT_EQ(seen, (std::vector<std::string>{"1 down 1,1", "1 up 1,1 tap", "2 down 2,2", "2 up 2,2 tap",
                                              "3 down 3,3", "3 up 3,3 tap", "3 down 4,4", "4 up 4,4 tap",
                                              "6 down 6,6", "7 up 6,6 tap"}));
}

TEST_F(InputScriptPlayerTest, HundredsOfThousandsOfEventsPlayThrough) {
    // A poll must not walk the events still to come, nor shift them down as each one fires.
    std::string text;
    // That makes 200,000 events. Shifting the rest down for each one would cost about 20 billion
    // moves. The longest line, "400 move 1 1" with its newline, has 13 characters, so 14 per event
    // is enough to reserve.
    constexpr int kFrames = 400, kPerFrame = 500;
    text.reserve(kFrames * kPerFrame * 14);
    for (int f = 1; f <= kFrames; ++f)
        for (int i = 0; i < kPerFrame; ++i) text += std::to_string(f) + " move 1 1\n";
    InputScriptPlayer player(InputScript::Parse(text));
    player.Start();
    FrameLoop::Main().Run(kFrames + 1);
    EXPECT_TRUE(player.Finished());
}
