/*
 * Queues pointer events at the screen point of a world position and checks which carriers answer
 * with a CarrierSelectMessage. SetUp builds the board first, then puts a camera above it and
 * starts the interaction module on that camera. TapAt projects through the same camera, so the
 * screen size is fixed before the camera is made.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "engine/input/touch_input.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "gameplay/carriers/carrier.h"
#include "gameplay/carriers/carrier_messages.h"
#include "gameplay/carriers/carrier_systems.h"
#include "gameplay/conveyor/conveyor_systems.h"
#include "gameplay/level/level_build_system.h"
#include "level_world_fixture.h"
#include "services/haptics/haptic_module.h"
#include "services/interaction/interaction_module.h"

using namespace tidewind;

namespace {
// The whole road of a tap: a raw pointer event, the touch hub, the camera ray,
// the physics query and the carrier's selection message.
struct CarrierTapTest : test::LevelWorldTest {
    std::unique_ptr<InteractionModule> interaction;
    engine::Camera* camera = nullptr;
    std::vector<Carrier*> selected;
    engine::DisposableBag subs;
    // Indexing with a type the board lacks inserts a null, which the test's first assertion
    // catches.
    std::map<CarrierType, Carrier*> carriers;

    void SetUp() override {
        LevelWorldTest::SetUp();
        engine::TouchInput::Reset();
        engine::Screen::SetResolution(540, 960);
        Add<CarrierBlockCreateSystem>();
        Add<CarrierVisibilitySystem>();
        Add<ConveyorSlotCreateSystem>();
        Add<LevelBuildSystem>();
        Start();
        // The level build needs some frames to run; the pool is read only after them.
        engine::FrameLoop::Main().Run(12);
        auto& views = world->GetPool<CarrierView>();
        for (int i = 0; i < views.Count(); ++i) {
            auto* c = views.Get(views.EntityAt(i)).Behaviour;
            carriers[c->Type] = c;
        }
        // Straight down onto the middle of the board.
        auto* eye = engine::GameObject::Create("Main Camera");
        // A pitch of 90 degrees turns the view straight down from height 20 above (3, 3).
        eye->transform()->SetPositionAndRotation({3, 20, 3}, engine::Quaternion::Euler(90, 0, 0));
        camera = eye->AddComponent<engine::Camera>();
        interaction = std::make_unique<InteractionModule>(camera, std::make_shared<HapticModule>());
        interaction->Start();
        subs += bus->Subscribe<CarrierSelectMessage>([this](auto& m) { selected.push_back(m.carrier); });
    }
    void TearDown() override {
        subs.Dispose();
        // Released before the base TearDown, because the module was given a raw pointer to the
        // camera.
        interaction.reset();
        engine::TouchInput::Reset();
        LevelWorldTest::TearDown();
    }
    // Down and Up are queued at the same point with the same pointer id, and a single frame
    // handles both as one tap.
    void TapAt(engine::Vector3 world) {
        auto p = camera->WorldToScreenPoint(world);
        engine::TouchInput::Enqueue({engine::PointerEventType::Down, 1, {p.x, p.y}, true, true});
        engine::TouchInput::Enqueue({engine::PointerEventType::Up, 1, {p.x, p.y}, true, false});
        engine::FrameLoop::Main().Run(1);
    }
};
}  // namespace

TEST_F(CarrierTapTest, ATapOnACarrierSelectsItAndATapBesideItSelectsNothing) {
    auto* a = carriers[CarrierType::A];
    auto* b = carriers[CarrierType::B];
    ASSERT_TRUE(a && b);
    TapAt(a->transform()->position());
    TapAt(b->transform()->position());
    TapAt({1, 0, 4.5f});  // open floor
    EXPECT_EQ(selected, (std::vector<Carrier*>{a, b}));

    a->DisableInteraction(this);  // a tap-locked carrier ignores the tap
    // From here two things hold A back, its own lock and the restriction to B, so the two taps add
    // only one more B to the list.
    interaction->EnableRestriction(this);
    interaction->SetRestrictedInteractable(b);
    TapAt(a->transform()->position());
    TapAt(b->transform()->position());
    EXPECT_EQ(selected, (std::vector<Carrier*>{a, b, b}));
}
