/*
 * Runs a startup sequence frame by frame with fake installers that write their calls into a shared
 * Record. The frame loop drives it: installers are initialised one per frame, then the build
 * callback gets the list and the PostBuild calls are made. A throw from Initialize faults the run
 * before the build, and later installers are not created.
 */
#include "core/bootstrap/startup_sequence.h"

#include <gtest/gtest.h>

#include "engine/log/log.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"

using namespace tidewind;

namespace {
struct Record {
    std::vector<std::string> events;
};

struct FakeInstaller : InstallerBase {
    FakeInstaller(std::string n, Record* r, bool fail) : name(std::move(n)), record(r), fail(fail) {}
    engine::Task<> Initialize(const BootstrapArgs&) override {
        // The event is written before the throw, so a failing installer still leaves its init
        // entry. This function is no coroutine, so the exception leaves the call itself and
        // doesn't travel in the returned task.
        record->events.push_back(name + " init @" + std::to_string(engine::Time::frameCount()));
        if (fail) throw std::runtime_error("no camera");
        return engine::CompletedTask();
    }
    engine::Task<> PostBuild() override {
        record->events.push_back(name + " post");
        return engine::CompletedTask();
    }
    const char* Name() const override { return name.c_str(); }
    std::string name;
    Record* record;
    bool fail;
};

std::vector<InstallerType> Types(Record& r, int count, int failing = -1) {
    // Twelve names exist, so count must not go above 12. Being static, they outlive this call,
    // whatever InstallerType keeps of them.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (int i = 0; i < 12; ++i) n.push_back("Installer" + std::to_string(i));
        return n;
    }();
    std::vector<InstallerType> types;
    for (int i = 0; i < count; ++i) {
        const std::string& name = names[i];
        // The record is captured by reference and must outlive the sequence that calls this
        // factory, while name and the fail flag are copied. With failing at -1 no index matches,
        // so none fails.
        types.push_back({name, typeid(FakeInstaller), [&r, name, fail = i == failing] {
                             return std::make_unique<FakeInstaller>(name, &r, fail);
                         }});
    }
    return types;
}

struct StartupSequenceTest : ::testing::Test {
    void SetUp() override { engine::FrameLoop::Main().Reset(); }
    void TearDown() override { engine::FrameLoop::Main().Reset(); }
};
}  // namespace

TEST_F(StartupSequenceTest, FirstInstallerAtFrameFourBuildAtSixteen) {
    Record r;
    int64_t builtAt = -1;
    StartupSequence seq(Types(r, 12), [&](auto& list) {
        EXPECT_EQ(list.size(), 12u);
        builtAt = engine::Time::frameCount();
    });
    auto run = seq.Run({});
    engine::FrameLoop::Main().Run(20);
    ASSERT_TRUE(run.IsCompleted());
    EXPECT_EQ(r.events.front(), "Installer0 init @4");
    // One installer per frame from frame 4 puts the twelfth at 4 + 11 = 15, and the build follows
    // on 16.
    EXPECT_EQ(r.events[11], "Installer11 init @15");
    EXPECT_EQ(builtAt, 16);
    EXPECT_EQ(r.events.back(), "Installer11 post");
    EXPECT_TRUE(seq.Finished());

    const auto& report = seq.Report();
    EXPECT_EQ(report.rfind("<b>Installer Report</b>: ", 0), 0u);
    EXPECT_NE(report.find("  • <i>Installer0</i> "), std::string::npos);
    EXPECT_LT(report.find("<i>Installer0</i>"), report.find("<i>Installer11</i>"));
    EXPECT_NE(report.find(" <b>Configure Time</b>: "), std::string::npos);
    EXPECT_NE(report.find(" <b>Post Build Time</b>: "), std::string::npos);
}

TEST_F(StartupSequenceTest, FailingInitializeStopsStartupThere) {
    Record r;
    bool built = false;
    engine::LogCapture log;
    StartupSequence seq(Types(r, 5, 2), [&](auto&) { built = true; });
    auto run = seq.Run({});
    engine::FrameLoop::Main().Run(20);
    EXPECT_TRUE(run.IsFaulted());
    EXPECT_FALSE(built);
    EXPECT_FALSE(seq.Finished());
    // The third installer threw and isn't kept, yet its init event was recorded: 2 installers, 3
    // events.
    EXPECT_EQ(seq.Installers().size(), 2u);
    EXPECT_EQ(r.events.size(), 3u);  // installers 3 and 4 were never created
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Installer2 Initialize error: no camera\n"));
}

TEST_F(StartupSequenceTest, MillisecondsRoundUp) {
    // 0.0002 s is 0.2 ms and becomes 1, so short work doesn't show as 0, while 0.0120001 s is
    // 12.0001 ms and becomes 13.
    EXPECT_EQ(StartupSequence::CeilMilliseconds(0.0002), 1);
    EXPECT_EQ(StartupSequence::CeilMilliseconds(0.0), 0);
    EXPECT_EQ(StartupSequence::CeilMilliseconds(0.012), 12);
    EXPECT_EQ(StartupSequence::CeilMilliseconds(0.0120001), 13);
}
