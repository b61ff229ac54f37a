/*
 * Runs LevelAnimationSystem in a level world and checks how carriers drive in, how the track grows
 * and shrinks, and when touches are held. Begin writes the remote record, starts the world and
 * subscribes to the entry messages. A test then places a carrier, publishes a framing and, for the
 * exit, a win. Results are read from the recorded messages, the carrier's position, the mesh's
 * ClipTo and the interaction module. The last test calls the start position rule directly, without
 * a world.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/spline/spline.h"
#include "engine/spline/spline_mesh.h"
#include "engine/tween/tween.h"
#include "gameplay/camera/level_animation_listener.h"
#include "gameplay/camera/level_animation_system.h"
#include "gameplay/level/level_messages.h"
#include "level_world_fixture.h"
#include "services/interaction/interaction_module.h"
#include "support/fake_remote_config.h"

using namespace tidewind;
using engine::Vector3;

namespace {

void ExpectVectorNear(Vector3 actual, Vector3 expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A carrier add-on whose drive start fails: the entry must still end and give the touches back.
struct FailingListener : engine::Component, ILevelAnimationListener {
    void OnLevelAnimationStart() override { throw std::runtime_error("listener failed"); }
    void OnLevelAnimationComplete() override {}
};

struct LevelAnimationTest : test::LevelWorldTest {
    test::FakeRemoteConfig remote;
    std::shared_ptr<InteractionModule> interaction;
    LevelAnimationSystem* animation = nullptr;
    engine::SplineMesh* mesh = nullptr;
    engine::DisposableBag subs;
    std::vector<std::pair<std::string, float>> seen;  // message, unscaled time

    // The order matters. The record, the system and the extra registrations must be in place
    // before Start, which builds the container and groups the systems. The bus exists only after
    // Start, so subscriptions come later.
    void Begin(bool enter, bool exit) {
        remote.items["LevelAnimationConfig"] = std::string(R"({"Enter": )") + (enter ? "true" : "false") +
                                               R"(, "Exit": )" + (exit ? "true" : "false") + "}";
        interaction = std::make_shared<InteractionModule>(nullptr, nullptr);
        animation = Add<LevelAnimationSystem>();
        // Start calls this just before it builds the container, so the system can resolve the
        // remote config and the same interaction module the tests inspect.
        configure = [this](engine::ContainerBuilder& b) {
            b.RegisterInstance(std::make_shared<RemoteConfigModule>(&remote)).AsSelf();
            b.RegisterInstance(interaction).AsSelf();
        };
        Start();
        // a closed square path of side 10: 40 long
        auto* spline = conveyor->GetSpline();
        spline->SetType(engine::SplineType::Linear);
        spline->SetPoints({{{0, 0, 0}}, {{10, 0, 0}}, {{10, 0, 10}}, {{0, 0, 10}}});
        spline->SetClosed(true);
        // The mesh is added before the first frame, so it is already on the conveyor when the
        // systems wake.
        mesh = conveyor->gameObject()->AddComponent<engine::SplineMesh>();
        auto note = [this](const char* name) {
            return [this, name](const auto&) { seen.emplace_back(name, engine::Time::unscaledTime()); };
        };
        subs += bus->Subscribe<LevelAnimationEnterStartMessage>(note("start"));
        subs += bus->Subscribe<LevelAnimationCarrierCompleteMessage>(note("arrived"));
        subs += bus->Subscribe<LevelAnimationEnterCompleteMessage>(note("entered"));
        engine::FrameLoop::Main().Run(1);  // the systems wake
    }
    // Subscriptions and tweens end before the base teardown disposes the container and the scene
    // objects. The time scale is global and one test changes it, so it goes back to 1 for the
    // next.
    void TearDown() override {
        subs.Dispose();
        engine::Tween::CancelAll();
        engine::Time::SetTimeScale(1);
        interaction.reset();
        test::LevelWorldTest::TearDown();
    }
    // A frame whose vertical extent makes a carrier facing +z at the centre start 10 behind itself.
    static CameraUpdateCompleteMessage Frame() {
        CameraUpdateCompleteMessage m;
        m.Center = {0, 0, 0};
        // The start lies half the vertical extent plus 1.5 behind the carrier: 8.5 + 1.5 = 10.
        m.Top = {0, 0, 8.5f};
        m.Bottom = {0, 0, -8.5f};
        m.Left = {-4, 0, 0};
        m.Right = {4, 0, 0};
        return m;
    }
    int Count(const std::string& name) const {
        int n = 0;
        for (auto& [s, t] : seen) n += s == name;
        return n;
    }
    float TimeOf(const std::string& name) const {
        for (auto& [s, t] : seen)
            if (s == name) return t;
        return -1;
    }
    // Frames until `done` holds; the unscaled time it first did.
    float RunUntil(const std::function<bool()>& done, int limit = 600) {
        // The condition is tested after each frame, so the returned time can be late by part of a
        // frame, which the callers' tolerances allow for. Running out of frames gives -1, which
        // fails their time checks.
        for (int i = 0; i < limit; ++i) {
            engine::FrameLoop::Main().Run(1);
            if (done()) return engine::Time::unscaledTime();
        }
        return -1;
    }
};

TEST_F(LevelAnimationTest, WithTheDefaultRecordTheEntryIsCompleteAtOnceAndNothingMoves) {
    Begin(false, false);
    auto* carrier = RentCarrier();
    ASSERT_NE(carrier, nullptr);
    carrier->transform()->SetPosition({1, 0, 2});
    bus->Publish(Frame());
    // No frame has run since the framing was published, so the completion must come from within
    // Publish itself.
    EXPECT_EQ(Count("entered"), 1);
    EXPECT_EQ(Count("start"), 0);
    EXPECT_FALSE(interaction->IsInteractionRestricted());
    // With Exit off a win must also change nothing, even after 200 frames.
    bus->Publish(LevelWinMessage{});
    engine::FrameLoop::Main().Run(200);
    ExpectVectorNear(carrier->transform()->position(), {1, 0, 2});
    EXPECT_DOUBLE_EQ(mesh->ClipTo(), 1.0);
}

TEST_F(LevelAnimationTest, CarriersDriveInOnUnscaledTimeThenTheTrackGrowsWhileTouchesAreHeld) {
    Begin(true, false);
    auto* carrier = RentCarrier();
    ASSERT_NE(carrier, nullptr);
    carrier->transform()->SetPositionAndRotation({0, 0, 0}, engine::Quaternion::identity());
    // On game time the 0.4 s drive would take 0.8 s of unscaled time at this scale, far outside
    // the tolerance of one and a half frames.
    engine::Time::SetTimeScale(0.5f);  // a slowed game does not slow the drive
    float t0 = engine::Time::unscaledTime();
    bus->Publish(Frame());
    EXPECT_TRUE(interaction->IsInteractionRestricted());
    // Still inside the publishing frame, the carrier is already at its start and the track is
    // hidden, so neither is drawn at its final state first.
    ExpectVectorNear(carrier->transform()->position(), {0, 0, -10});
    EXPECT_DOUBLE_EQ(mesh->ClipTo(), 0.0);
    // a drive of 10 lasts 0.4 s
    float arrived = RunUntil([&] { return Count("arrived") > 0; });
    EXPECT_NEAR(arrived - t0, 0.4f, 1.5f / 60);
    ExpectVectorNear(carrier->transform()->position(), {0, 0, 0});
    // a path of 40 grows in 1.1 s of game time
    engine::Time::SetTimeScale(1);
    // The scale is 1 again, so the unscaled times recorded here also measure game time.
    float entered = RunUntil([&] { return Count("entered") > 0; });
    EXPECT_NEAR(entered - arrived, 1.1f, 2.5f / 60);
    EXPECT_DOUBLE_EQ(mesh->ClipTo(), 1.0);
    EXPECT_FALSE(interaction->IsInteractionRestricted());
    EXPECT_EQ(Count("start"), 1);
    // settled: tires straight, facing as built
    engine::FrameLoop::Main().Run(60);
    ExpectVectorNear(carrier->transform()->forward(), {0, 0, 1});
    ExpectVectorNear(carrier->transform()->position(), {0, 0, 0});
}

TEST_F(LevelAnimationTest, ASecondFramingDoesNotRestartTheEntry) {
    Begin(true, false);
    bus->Publish(Frame());
    engine::FrameLoop::Main().Run(10);
    bus->Publish(Frame());  // a spare carrier switched on frames the board again
    RunUntil([&] { return Count("entered") > 0; });
    // The extra frames give a wrongly restarted entry time to publish its messages before they are
    // counted.
    engine::FrameLoop::Main().Run(120);
    EXPECT_EQ(Count("start"), 1);
    EXPECT_EQ(Count("entered"), 1);
}

TEST_F(LevelAnimationTest, AFailureInsideTheEntryStillCompletesItAndLiftsTheRestrictions) {
    Begin(true, false);
    auto* carrier = RentCarrier();
    ASSERT_NE(carrier, nullptr);
    // The listener has to be on the carrier before the framing, because its start call comes with
    // the drive.
    carrier->gameObject()->AddComponent<FailingListener>();
    bus->Publish(Frame());
    engine::FrameLoop::Main().Run(2);
    EXPECT_EQ(Count("entered"), 1);
    EXPECT_FALSE(interaction->IsInteractionRestricted());
}

TEST_F(LevelAnimationTest, AfterAWinTheTrackShrinksAndTheCarriersDriveOut) {
    Begin(false, true);
    auto* carrier = RentCarrier();
    ASSERT_NE(carrier, nullptr);
    carrier->transform()->SetPositionAndRotation({0, 0, 0}, engine::Quaternion::identity());
    // The framing comes before the win because it carries the bounds that place the end of the
    // drive out.
    bus->Publish(Frame());
    float won = engine::Time::unscaledTime();
    bus->Publish(LevelWinMessage{});
    // a second of game time, then a path of 40 shrinks in 1.4 s
    float shrunk = RunUntil([&] { return mesh->ClipTo() <= 0.0; });
    // One second of waiting plus 1.4 s of shrinking gives 2.4 s; the scale is 1, so unscaled time
    // can be compared.
    EXPECT_NEAR(shrunk - won, 2.4f, 2.5f / 60);
    engine::FrameLoop::Main().Run(60);
    // The drive out ends where a drive in would begin, 10 behind the carrier's place.
    ExpectVectorNear(carrier->transform()->position(), {0, 0, -10});
}

TEST_F(LevelAnimationTest, TheExitStopsWithItsScene) {
    Begin(false, true);
    auto* carrier = RentCarrier();
    carrier->transform()->SetPositionAndRotation({0, 0, 0}, engine::Quaternion::identity());
    bus->Publish(Frame());
    bus->Publish(LevelWinMessage{});
    // Ten frames fall well within the one second wait, so the track has not begun to shrink when
    // the world is disposed.
    engine::FrameLoop::Main().Run(10);
    // the scene goes: its systems are disposed before the exit's wait is over
    world->Dispose();
    engine::FrameLoop::Main().Run(200);
    // The scene objects outlive the world, so the mesh and the carrier can still be read. A full
    // track and an unmoved carrier show that the exit did not go on.
    EXPECT_DOUBLE_EQ(mesh->ClipTo(), 1.0);
    ExpectVectorNear(carrier->transform()->position(), {0, 0, 0});
}

TEST(LevelAnimationRules, TheDriveStartsBeyondTheFramedAreaOnTheCarriersOwnAxis) {
    // The config keeps its defaults, and the expected distances hold for those.
    CameraConfig config;
    CameraUpdateCompleteMessage frame;
    frame.Center = {0, 0, 0};
    frame.Top = {0, 0, 4};
    frame.Bottom = {0, 0, -4};
    frame.Left = {-3, 0, 0};
    frame.Right = {3, 0, 0};
    struct Case {
        Vector3 position, forward, right, expected;
    } cases[] = {
        // facing the centre: starts behind itself (4 + 1.5 back) and drives forward
        {{0, 0, -2}, {0, 0, 1}, {1, 0, 0}, {0, 0, -7.5f}},
        // facing away: starts ahead and reverses in
        {{0, 0, 2}, {0, 0, 1}, {1, 0, 0}, {0, 0, 7.5f}},
        // sideways: the board's half width plus 5, and pushed away from the centre
        {{-1, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-9, 0, 2}},
    };
    // In the sideways case x is -1 - (3 + 5) = -9, and z moves from 1 to 2, away from the centre.
    // Height is not compared.
    for (const auto& c : cases) {
        Vector3 at = PositionOutOfCameraBounds(frame, config, c.position, c.forward, c.right);
        EXPECT_NEAR(at.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(at.z, c.expected.z, 1e-4f);
    }
}

}  // namespace
