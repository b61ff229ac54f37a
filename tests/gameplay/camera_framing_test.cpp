/*
 * Drives the camera systems with published messages over a small triangular path and checks the
 * group's targets, the framing offset and the frame on which messages arrive. Start() builds the
 * path, the container and the three systems, runs one frame and only then subscribes the recorder,
 * so a test must set the transition flags and the scene camera before calling it.
 * CameraUpdateBoundsMessage sets off a framing and LevelWinMessage the exit slide; Count and
 * FrameOf read the recorded name and frame pairs. The last test checks the order of the registered
 * level systems instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/sheets/level_sheets.h"
#include "engine/bus/global_message_pipe.h"
#include "engine/camera/group_framing.h"
#include "engine/camera/target_group.h"
#include "engine/di/lifetime_scope.h"
#include "engine/ecs/systems.h"
#include "engine/object/game_object.h"
#include "engine/render/camera.h"
#include "engine/scene/scene_manager.h"
#include "engine/spline/spline.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"
#include "engine/tween/tween.h"
#include "gameplay/camera/camera_systems.h"
#include "gameplay/camera/level_animation_system.h"
#include "gameplay/config/gameplay_configs.h"
#include "gameplay/conveyor/conveyor.h"
#include "gameplay/level/level.h"
#include "gameplay/level/level_messages.h"
#include "gameplay/level/level_systems.h"

using namespace tidewind;
using engine::Vector2;
using engine::Vector3;

namespace {
// The framing systems over a hand-made path, with the level camera's group and framing.
struct FramingTest : ::testing::Test {
    std::shared_ptr<engine::ecs::World> world = std::make_shared<engine::ecs::World>();
    std::shared_ptr<engine::LifetimeScope> scope;
    std::shared_ptr<engine::MessageBus> bus;
    std::shared_ptr<CameraConfig> config = std::make_shared<CameraConfig>();
    std::shared_ptr<LevelTransitionData> transition = std::make_shared<LevelTransitionData>();
    // The row points at this member, so a test can change CameraOffset here and publish again to
    // have the next framing use the new value.
    SplineSheetLayout spline;
    std::shared_ptr<LevelSheetLevel> row = std::make_shared<LevelSheetLevel>();
    engine::CameraTargetGroup* group = nullptr;
    engine::CameraGroupFraming* framing = nullptr;
    Conveyor* conveyor = nullptr;
    CameraBoundsSystem* bounds = nullptr;
    engine::Camera* camera = nullptr;  // the scene camera, when a test gives one
    engine::DisposableBag subs;
    // Message names with the frame count on which they arrived, in order of arrival.
    std::vector<std::pair<std::string, int64_t>> seen;

    // The frame loop and the scene manager are shared by the whole process, so they are reset here
    // as well as in TearDown; leftovers of an earlier test would otherwise run in this one.
    void SetUp() override {
        engine::FrameLoop::Main().Reset();
        engine::SceneManager::Reset();
        // An offset of 1 widens the path's -3..5 by -2..8 to -4..6 by -3..9, where the bounds test
        // expects the four targets.
        config->TopOffset = config->BottomOffset = config->LeftOffset = config->RightOffset = 1;
        config->CenterOffset = {0.25f, 0};
        config->FramingSize = 0.9f;
        row->Spline.Target = &spline;
    }
    // The order matters: the systems hold a raw pointer to the scope from SetResolver, so the
    // world is disposed before the scope is released.
    void TearDown() override {
        subs.Dispose();
        world->Dispose();
        scope.reset();
        engine::Tween::CancelAll();
        engine::SceneManager::Reset();
        engine::FrameLoop::Main().Reset();
    }
    void Start() {
        auto* go = engine::GameObject::Create("Conveyor");
        auto* path = go->AddComponent<engine::Spline>();
        path->SetType(engine::SplineType::Linear);
        // The middle of the extents is (1, 0, 3) while the mean of the three points is (1, 0,
        // 1.33), so the expected centre tells the two ways of computing it apart.
        path->SetPoints({{{-3, 0, -2}}, {{5, 0, -2}}, {{1, 0, 8}}});
        conveyor = go->AddComponent<Conveyor>();
        auto* view = engine::GameObject::Create("Level Camera");
        group = view->AddComponent<engine::CameraTargetGroup>();
        framing = view->AddComponent<engine::CameraGroupFraming>();
        framing->TargetGroup = group;

        engine::ContainerBuilder builder;
        engine::RegisterMessageBus(builder);
        builder.RegisterInstance(world).AsSelf();
        builder.RegisterInstance(config).AsSelf();
        builder.RegisterInstance(row).AsSelf();
        builder.RegisterInstance(transition).AsSelf();
        builder.RegisterComponent(conveyor).AsSelf();
        builder.RegisterComponent(group).AsSelf();
        builder.RegisterComponent(framing).AsSelf();
        // Registered only when the test has set one; the other tests run with no scene camera in
        // the container.
        if (camera) builder.RegisterComponent(camera).AsSelf();
        scope = builder.Build();
        bus = scope->Resolve<engine::MessageBus>();
        conveyor->Inject(*scope);
        auto systems = std::make_shared<engine::ecs::SystemGroup>();
        auto b = std::make_shared<CameraBoundsSystem>();
        bounds = b.get();
        // The relative order is the one the last test demands of LevelSystems().
        for (std::shared_ptr<SystemBase> s : std::initializer_list<std::shared_ptr<SystemBase>>{
                 b, std::make_shared<CameraTransitionSystem>(), std::make_shared<LevelAnimationSystem>()}) {
            s->SetResolver(scope.get());
            systems->Add(s);
        }
        world->AddGroup(systems, 0);
        world->AttachToLoop();
        // The systems have run a frame before the recorder subscribes, so whatever they publish
        // while starting is not in the list.
        engine::FrameLoop::Main().Run(1);
        // The inner lambda takes its argument as auto and ignores it, so one helper serves all
        // four message types.
        auto note = [this](const char* name) {
            return [this, name](const auto&) { seen.emplace_back(name, engine::Time::frameCount()); };
        };
        subs += bus->Subscribe<CameraUpdateCompleteMessage>(note("framed"));
        subs += bus->Subscribe<LevelTransitionCompleteMessage>(note("transition"));
        subs += bus->Subscribe<LevelAnimationEnterStartMessage>(note("enter start"));
        subs += bus->Subscribe<LevelAnimationEnterCompleteMessage>(note("entered"));
    }
    int Count(const std::string& name) const {
        return static_cast<int>(
            std::count_if(seen.begin(), seen.end(), [&](auto& s) { return s.first == name; }));
    }
    // Gives the first arrival, or -1 if the message never came, which cannot match the frame
    // numbers expected below.
    int64_t FrameOf(const std::string& name) const {
        for (auto& [n, f] : seen)
            if (n == name) return f;
        return -1;
    }
};
}  // namespace

TEST_F(FramingTest, TheSceneCameraDrawsFromTheFirstFramingOn) {
    camera = engine::GameObject::Create("Main Camera")->AddComponent<engine::Camera>();
    Start();
    EXPECT_FALSE(camera->isActiveAndEnabled()) << "an unframed corner of the track is not shown";
    bus->Publish(CameraUpdateBoundsMessage{});
    EXPECT_TRUE(camera->isActiveAndEnabled());
    bus->Publish(CameraUpdateBoundsMessage{});
    EXPECT_TRUE(camera->isActiveAndEnabled());
}

TEST_F(FramingTest, BoundsGoToTheTargetGroupWithTheFramingSettings) {
    Start();
    ASSERT_EQ(group->Targets().size(), 4u);
    std::vector<CameraUpdateCompleteMessage> framed;
    // The shared recorder keeps only names, so the message itself is copied here to check its
    // points.
    subs += bus->Subscribe<CameraUpdateCompleteMessage>([&](auto& m) { framed.push_back(m); });
    bus->Publish(CameraUpdateBoundsMessage{});

    // points spanning x -3..5 and z -2..8, every offset 1
    ASSERT_EQ(framed.size(), 1u);
    EXPECT_EQ(framed[0].Top, (Vector3{1, 0, 9}));
    EXPECT_EQ(framed[0].Bottom, (Vector3{1, 0, -3}));
    EXPECT_EQ(framed[0].Left, (Vector3{-4, 0, 3}));
    EXPECT_EQ(framed[0].Right, (Vector3{6, 0, 3}));
    EXPECT_EQ(framed[0].Center, (Vector3{1, 0, 3}));
    const char* names[] = {"Top", "Bottom", "Left", "Right"};
    for (int i = 0; i < 4; ++i) {
        auto* t = group->Targets()[i].target.Get();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->gameObject()->name(), names[i]);
        EXPECT_EQ(t, bounds->Target(i));
        EXPECT_FLOAT_EQ(group->Targets()[i].weight, 1);
        EXPECT_FLOAT_EQ(group->Targets()[i].radius, 1);
    }
    // radius 1 around each target, recomputed at once
    EXPECT_EQ(group->BoundingBox().min(), (Vector3{-5, -1, -4}));
    // The right target at x 6 and the top one at z 9, widened by radius 1, give the maximum (7, 1,
    // 10).
    EXPECT_EQ(group->BoundingBox().max(), (Vector3{7, 1, 10}));
    EXPECT_EQ(framing->CenterOffset, (Vector2{0.25f, 0})) << "a path offset of (0, 0) takes the config's";
    EXPECT_FLOAT_EQ(framing->FramingSize, 0.9f);

    spline.CameraOffset = {0.5f, 0};
    bus->Publish(CameraUpdateBoundsMessage{});
    EXPECT_EQ(framing->CenterOffset, (Vector2{0.5f, 0})) << "the path's own offset wins";
}

TEST_F(FramingTest, DefaultEntryCompletesOnTheFirstFramingOnlyAndTheTransitionFollowsAFrameLater) {
    Start();
    bus->Publish(CameraUpdateBoundsMessage{});
    int64_t first = engine::Time::frameCount();
    EXPECT_EQ(Count("entered"), 1) << "published during the first framing";
    EXPECT_EQ(Count("enter start"), 0);
    bus->Publish(CameraUpdateBoundsMessage{});  // a spare carrier switched on
    engine::FrameLoop::Main().Run(5);
    EXPECT_EQ(Count("framed"), 2);
    EXPECT_EQ(Count("entered"), 1) << "a later framing does not restart the entry";
    EXPECT_EQ(Count("transition"), 1);
    EXPECT_EQ(FrameOf("transition"), first + 1);
    EXPECT_EQ(framing->CenterOffset, (Vector2{0.25f, 0})) << "no slide";

    bus->Publish(LevelWinMessage{});
    // 150 frames are 2.5 s, longer than the wait and slide of a transition level, so a slide
    // started by mistake would show.
    engine::FrameLoop::Main().Run(150);
    EXPECT_EQ(framing->CenterOffset, (Vector2{0.25f, 0})) << "a win on an ordinary level slides nothing";
}

TEST_F(FramingTest, AfterATransitionLevelTheCameraSlidesInFirst) {
    transition->Enter = true;
    Start();
    bus->Publish(CameraUpdateBoundsMessage{});
    int64_t first = engine::Time::frameCount();
    EXPECT_NEAR(framing->CenterOffset.x, 1.25f, 1e-4f) << "the start value holds through the delay";
    // 20 frames are about 0.33 s, part way through the slide; the 30 that follow bring it to 0.83
    // s, past the 0.55 s end.
    engine::FrameLoop::Main().Run(20);
    EXPECT_GT(framing->CenterOffset.x, 0.25f);
    EXPECT_LT(framing->CenterOffset.x, 1.25f);
    EXPECT_EQ(Count("transition"), 0);
    engine::FrameLoop::Main().Run(30);
    EXPECT_NEAR(framing->CenterOffset.x, 0.25f, 1e-4f);
    // 0.55 s at 60 frames a second, then one frame
    EXPECT_NEAR(static_cast<double>(FrameOf("transition") - first), 34.0, 1.5);
    EXPECT_EQ(Count("entered"), 1);
}

TEST_F(FramingTest, AWinOnATransitionLevelSlidesTheCameraOut) {
    transition->Exit = true;
    Start();
    bus->Publish(CameraUpdateBoundsMessage{});
    bus->Publish(LevelWinMessage{});
    // A second win must not add a second slide: 0.25 - 1 gives -0.75, while two would end at
    // -1.75.
    bus->Publish(LevelWinMessage{});
    // 85 frames are 1.42 s, just short of the 90 that make up the wait, so the offset must still
    // be untouched.
    engine::FrameLoop::Main().Run(85);  // the 1.5 s wait
    EXPECT_NEAR(framing->CenterOffset.x, 0.25f, 1e-4f);
    engine::FrameLoop::Main().Run(40);
    EXPECT_NEAR(framing->CenterOffset.x, -0.75f, 1e-4f) << "once, one screen aside";
}

TEST(LevelSystemsTest, FramingSystemsHearTheFramingBeforeTheEnvironment) {
    const auto& list = LevelSystems();
    // The index of the named entry; a name that is not listed yields the list's size.
    auto at = [&](std::string_view name) {
        return std::find_if(list.begin(), list.end(), [&](auto& e) { return e.Name == name; }) - list.begin();
    };
    EXPECT_LT(at("CameraBoundsSystem"), at("CameraTransitionSystem"));
    EXPECT_LT(at("CameraTransitionSystem"), at("LevelAnimationSystem"));
    EXPECT_LT(at("LevelAnimationSystem"), at("LevelEnvironmentSystem"));
}
