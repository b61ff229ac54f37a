#include "support/test_clock.h"

#include <gtest/gtest.h>

#include "engine/datetime/clock_start.h"
#include "engine/log/log_text.h"

namespace tidewind::test {

engine::DateTimeOffset TestInstant() {
    return engine::DateTimeOffset(2026, 12, 30, 9, 0, 0, engine::TimeSpan());
}

void StartClockAt(const engine::DateTimeOffset& at) {
    engine::StartClockAt(at);
}

namespace {
// Every case starts at the same instant, whatever the hour or day the suite runs at, and a case
// that moved the clock leaves nothing of it to the next; nor do the warnings said once a run,
// which every case may expect to see.
struct StartEachCaseAtTheTestInstant : ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        StartClockAt(TestInstant());
        engine::LogOnce::Reset();
    }
    void OnTestEnd(const ::testing::TestInfo&) override { StartClockAt(TestInstant()); }
};

[[maybe_unused]] const bool listening = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new StartEachCaseAtTheTestInstant);
    StartClockAt(TestInstant());
    return true;
}();
}  // namespace

}  // namespace tidewind::test
