/*
 * Plays block transfers through the real systems, from a tap on a carrier to the blocks landing on
 * slots or in another carrier. A test sets its remote values and slot count, calls Start, adds
 * carriers and calls Build, which creates the slots and opens the board to taps. Taps are sent as
 * messages. Passing blocks are either handed to the transfer system directly or, in slot mode,
 * ride to the carriers' triggers. Two marks matter throughout: one names the carrier a block has
 * last left, the other keeps a block from returning there until the next carrier has been passed.
 */
#include "gameplay/transfer/transfer_systems.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/prefs/pref_cache.h"
#include "core/states/game_machine.h"
#include "data/remote/remote_config_module.h"
#include "engine/bus/global_message_pipe.h"
#include "engine/di/lifetime_scope.h"
#include "engine/physics/physics.h"
#include "engine/prefs/memory_preference_store.h"
#include "engine/prefs/player_prefs.h"
#include "engine/scene/scene_manager.h"
#include "engine/spline/spline.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"
#include "gameplay/blocks/block.h"
#include "gameplay/carriers/carrier.h"
#include "gameplay/carriers/carrier_messages.h"
#include "gameplay/conveyor/conveyor.h"
#include "gameplay/conveyor/conveyor_slot.h"
#include "gameplay/conveyor/conveyor_systems.h"
#include "gameplay/level/level_messages.h"
#include "gameplay/level/level_systems.h"
#include "gameplay/level_world_fixture.h"
#include "gameplay/transfer/transfer_messages.h"
#include "gameplay/visuals/block_visual_systems.h"
#include "engine/render/render_pipeline.h"
#include "services/outline/outline_module.h"
#include "support/fake_remote_config.h"

using namespace tidewind;

namespace {
using FakeRemote = test::FakeRemoteConfig;

// Each name makes a separate type, so the container can register the states side by side.
template <const char* N>
struct TestState : GameStateBase {
    static constexpr const char* StateName = N;
    explicit TestState(engine::IObjectResolver& r) : GameStateBase(r) {}
    const char* Name() const override { return N; }
};
// A string literal cannot be a template argument, so the names are arrays with static storage.
constexpr char kBoot[] = "GameBootstrapState";
constexpr char kPlay[] = "GamePlayingState";

// By default it accepts a block but does not ask for it, which leaves the choice to the ordinary
// rules.
struct FakeHandler : IBlockTransferHandler {
    bool can = true, better = false;
    bool CanTransferBlock(Block*) override { return can; }
    bool IsBetterCarrier(Block*) override { return better; }
};

// A level world with the slot, transfer, select and mark systems on a closed 6 x 6 square track.
// Carriers share a 2 x 2 x 3 grid: colour groups of four blocks, two blocks per slot, two slots
// per group.
struct TransferTest : test::LevelWorldTest {
    std::shared_ptr<FakeRemote> remote = std::make_shared<FakeRemote>();
    std::shared_ptr<GameMachine> machine;
    ConveyorSlotCreateSystem* slotSystem = nullptr;
    BlockTransferSystem* transfer = nullptr;
    // Counts slot groups of two: 2 gives four normal slots and 1 gives two. Start reads it, so a
    // test changes it before that.
    int slotCount = 2;
    // The handlers write into the lists below, so TearDown drops the subscriptions before the base
    // fixture is taken down.
    engine::DisposableBag subs;
    std::vector<BlockTransferStartMessage> started;
    std::vector<BlockTransferCompleteMessage> completed;
    std::vector<Carrier*> triggerStarts, triggerCompletes;
    // With the next-transfer outlines, when a test asks for them before Start.
    bool withOutlines = false;
    std::shared_ptr<OutlineModule> outlineModule;
    BlockOutlineSystem* outlines = nullptr;

    void SetUp() override {
        test::LevelWorldTest::SetUp();
        conveyorConfig->Speed = 0;  // slots stay where they are put unless a test wants a ride
        CarrierConfig::SizeArgs size;
        size.SingleColorMultiplier = 1;
        size.SlotElementCount = 2;
        carrierConfig->Sizes[PhysicsType::None] = size;
    }
    void TearDown() override {
        subs.Dispose();
        test::LevelWorldTest::TearDown();
    }

    // Builds the scope, wakes the systems, lays the track and the grid; no slots yet.
    void Start() {
        // Systems are added and the configure callback is set before the base Start, which builds
        // the scope from both. The track can only be laid afterwards, once the conveyor is there.
        slotSystem = Add<ConveyorSlotCreateSystem>();
        Add<BlockNextTransferSystem>();
        transfer = Add<BlockTransferSystem>();
        Add<CarrierSelectSystem>();
        if (withOutlines) {
            outlines = Add<BlockOutlineSystem>();
            outlineModule = std::make_shared<OutlineModule>();
            outlineModule->Start();
        }
        configure = [this](engine::ContainerBuilder& b) {
            if (outlineModule) b.RegisterInstance(outlineModule).AsSelf();
            b.RegisterInstance(std::make_shared<RemoteConfigModule>(remote.get())).AsSelf();
            b.Register<GameMachine>(engine::Lifetime::Singleton);
            b.Register<TestState<kBoot>>(engine::Lifetime::Singleton).AsSelf().As<GameStateBase>();
            b.Register<TestState<kPlay>>(engine::Lifetime::Singleton).AsSelf().As<GameStateBase>();
        };
        test::LevelWorldTest::Start();
        auto* spline = conveyor->GetSpline();
        spline->SetType(engine::SplineType::Linear);
        spline->SetClosed(true);
        // Four sides of 6 make a loop of 24 units. A point on the first side at x therefore lies
        // at x / 24 of the track, which the tests use for their positions.
        spline->SetPoints({{{0, 0, 0}}, {{6, 0, 0}}, {{6, 0, 6}}, {{0, 0, 6}}}, engine::SplineSpace::World);
        machine = scope->Resolve<GameMachine>();
        machine->Initialize();
        // Carriers take passing blocks only while the game is being played, so the fixture enters
        // that state for all tests.
        machine->RequestStateChange(kPlay);
        engine::FrameLoop::Main().Run(1);
        conveyor->SetCarrierBlockArgs({{2, 2, 3}, slotCount});
        // The messages are copied, since the reference is only good during the call. Tests can
        // then compare them after the blocks have moved on.
        subs += bus->Subscribe<BlockTransferStartMessage>([this](auto& m) { started.push_back(m); });
        subs += bus->Subscribe<BlockTransferCompleteMessage>([this](auto& m) { completed.push_back(m); });
        subs += bus->Subscribe<CarrierTriggerStartMessage>(
            [this](auto& m) { triggerStarts.push_back(m.carrier); });
        subs += bus->Subscribe<CarrierTriggerCompleteMessage>(
            [this](auto& m) { triggerCompletes.push_back(m.carrier); });
    }
    // The level build's end: slots, downstream map and (slot mode) triggers; slots spaced a frame
    // on; then the first framing, from which taps count.
    void Build(bool framed = true) {
        bus->Publish(LevelBuildCompleteMessage{});
        engine::FrameLoop::Main().Run(1);
        if (framed) bus->Publish(CameraUpdateCompleteMessage{});
    }
    Block* NewBlock(char colour) {
        auto* block = RentBlock();
        block->SetMotionDurationMultiplier(0.5f);
        // Letters other than R, G and B become grey. The tests use X for filler blocks, which
        // match none of the coloured carriers.
        BaseColor c = colour == 'R'   ? BaseColor::Red
                      : colour == 'G' ? BaseColor::Green
                      : colour == 'B' ? BaseColor::Blue
                                      : BaseColor::Grey;
        block->SetColorType(ColorType{c});
        return block;
    }
    // A carrier beside the track at (x, z), filled bottom to top with `colours`.
    Carrier* NewCarrier(float x, const std::string& colours, float z = -1) {
        auto* carrier = RentCarrier();
        carrier->transform()->SetPosition({x, 0, z});
        for (char c : colours) carrier->AddBlock(NewBlock(c), 0, false).Forget();
        return carrier;
    }
    // These blocks belong to no container yet, so a null container afterwards means that a carrier
    // did not take the block.
    std::vector<Block*> Loose(const std::string& colours) {
        std::vector<Block*> blocks;
        for (char c : colours) blocks.push_back(NewBlock(c));
        return blocks;
    }
    ConveyorSlot* Slot(int i) { return slotSystem->Slots()[i]->gameObject()->GetComponent<ConveyorSlot>(); }
    // Asks before the first frame, so it may run none. It gives up silently at the limit, which is
    // why the callers check the outcome again afterwards.
    void RunUntil(const std::function<bool()>& done, int frames = 600) {
        for (int i = 0; i < frames && !done(); ++i) engine::FrameLoop::Main().Run(1);
    }
    bool HasMark(Block* b) { return world->GetPool<BlockTransferCarrier>().Has(b->Entity()); }
};
}  // namespace

// Six blues are on top and four places are free, so one group of four leaves and two blues stay.
// The default physics types count room differently; this test uses type 0, where whole slots are
// filled.
TEST_F(TransferTest, SlotModeKeepsOnlyWholeGroupsThatFitAndTheDeepestStay) {
    remote->items["BlockPhysicsConfig"] = R"({"Type": 0})";
    Start();
    auto* a = NewCarrier(1.5f, "GGBBBBBB");
    Build();
    ASSERT_EQ(conveyor->GetTotalSlotCount(true), 4);
    // two of four slots are full: room for four blocks
    for (int i = 0; i < 4; ++i) Slot(i / 2)->AddBlock(NewBlock('X'), 0, false).Forget();
    std::vector<Block*> before = a->GetBlocks();

    // The message is handled before Publish returns: the blocks have already changed container on
    // the next line, and only their landing is still to come.
    bus->Publish(CarrierSelectMessage{a});

    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].Blocks, (std::vector<Block*>{before[7], before[6], before[5], before[4]}))
        << "top block first";
    EXPECT_EQ(a->GetBlocks(), (std::vector<Block*>(before.begin(), before.begin() + 4)))
        << "the deepest two of the run stay";
    // The blocks go in pairs, from the top down, into the two free slots in order.
    EXPECT_EQ(Slot(2)->GetElements(), (std::vector<Block*>{before[7], before[6]}));
    EXPECT_EQ(Slot(3)->GetElements(), (std::vector<Block*>{before[5], before[4]}));
    EXPECT_TRUE(a->IsTransferring());
    // The first slot is moved to the point of the track beside the carrier, so that its blocks
    // have the shortest way.
    EXPECT_DOUBLE_EQ(Slot(2)->Follower()->GetPercent(), transfer->ProjectEmptySlotPercent(a));
    EXPECT_LT(Slot(3)->Follower()->GetPercent(), Slot(2)->Follower()->GetPercent())
        << "the next slot sits a little further back";
    RunUntil([&] { return !completed.empty(); });
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].Blocks, started[0].Blocks);
    EXPECT_FALSE(a->IsTransferring());

    // The carrier still has two blues and is free again, so only the occupied slots can hold this
    // tap back.
    bus->Publish(CarrierSelectMessage{a});
    EXPECT_EQ(started.size(), 1u) << "every normal slot holds a block: nothing leaves";
}

// The conveyor has four places and one is taken, but the loan rule looks at the other carrier's
// room and lets all six blocks through. Three of them then find no place. Neither the message nor
// the marks may include those three.
TEST_F(TransferTest, OnlyBlocksThatFoundASlotAreReportedAndMarked) {
    slotCount = 1;  // two slots, no loan extras
    remote->items["ConveyorSystemConfig"] = R"({"LoanSystem": true})";
    conveyorConfig->LoanSystemSlotCount = 0;
    Start();
    auto* a = NewCarrier(1.5f, "BBBBBB");
    auto* b = NewCarrier(4.5f, "BB");  // lends room for ten: the run of six is not cut
    Build();
    Slot(0)->AddBlock(NewBlock('X'), 0, false).Forget();
    // Left over from an earlier transfer, as it were: the block has nothing to do with this one
    // and must lose its mark all the same.
    auto* stale = NewBlock('X');
    world->GetPool<BlockLastCarrier>().Add(stale->Entity()).carrier = b;

    // Sent straight to the transfer system, past the checks made for a tap.
    bus->Publish(BlockTransferMessage{a});

    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].Blocks.size(), 3u) << "one place left in slot 0 and two in slot 1";
    EXPECT_EQ(a->GetBlocks().size(), 3u) << "the rest stay in the carrier";
    auto& last = world->GetPool<BlockLastCarrier>();
    EXPECT_FALSE(last.Has(stale->Entity())) << "every transfer clears the previous marks";
    EXPECT_EQ(last.Count(), 3);
    for (auto* block : started[0].Blocks) {
        EXPECT_EQ(last.Get(block->Entity()).carrier, a);
        EXPECT_TRUE(HasMark(block));
    }
    for (auto* block : a->GetBlocks()) EXPECT_FALSE(last.Has(block->Entity()) || HasMark(block));
}

// The run is read from the top and ends at the first locked block. With index 1 locked, 4, 3 and 2
// leave, while index 0 stays although it is not locked itself.
TEST_F(TransferTest, ALockedFourthBlockLimitsTheRunToThree) {
    Start();
    auto* a = NewCarrier(1.5f, "BBBBB");
    Build();
    a->GetBlocks()[1]->DisableTransfer();
    bus->Publish(CarrierSelectMessage{a});
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].Blocks.size(), 3u);
    EXPECT_EQ(a->GetBlocks().size(), 2u);

    bus->Publish(CarrierSelectMessage{a});
    EXPECT_EQ(started.size(), 1u) << "a carrier still transferring does not start again";
}

// Build is told to leave out the camera message, so the same tap can be tried on either side of
// it.
TEST_F(TransferTest, TapsBeforeTheFirstFramingDoNothing) {
    Start();
    auto* a = NewCarrier(1.5f, "RR");
    Build(false);
    bus->Publish(CarrierSelectMessage{a});
    EXPECT_TRUE(started.empty()) << "the board is not shown yet";
    bus->Publish(CameraUpdateCompleteMessage{});
    bus->Publish(CarrierSelectMessage{a});
    EXPECT_EQ(started.size(), 1u);
}

// A slot counts the blocks on their way to it and gives each count back when the jump ends. If
// another container takes the block first, the count must still come back, or the slot would look
// busy for good.
TEST_F(TransferTest, ABlockStillJumpingIntoItsSlotIsNotTakenAndACutJumpSettlesItsCount) {
    Start();
    auto* a = NewCarrier(1.5f, "RR");
    Build();
    auto* slot = Slot(0);
    // a carrier's jump cuts the slot's short: the slot no longer counts the block as arriving
    auto* cut = NewBlock('R');
    slot->AddBlock(cut, 0, true).Forget();
    engine::FrameLoop::Main().Run(3);  // past its wait: the jump has begun
    ASSERT_TRUE(slot->IsElementBeingAdded());
    a->AddBlock(cut, 0, true).Forget();
    // With a lost count this would run to the frame limit and the next check would fail.
    RunUntil([&] { return !a->IsTransferringOrAddingBlocks() && !slot->IsElementBeingAdded(); });
    EXPECT_FALSE(slot->IsElementBeingAdded()) << "the cut jump gave its count back";
    EXPECT_FALSE(a->IsTransferringOrAddingBlocks());
    EXPECT_EQ(cut->Container(), a);
    EXPECT_EQ(a->GetBlocks().size(), 3u);
    EXPECT_TRUE(slot->GetElements().empty());

    // taken while still waiting to jump: the slot lets it go without jumping it back
    auto* early = NewBlock('R');
    // Half a second of waiting against one frame run: the block has not begun to jump when the
    // carrier takes it.
    slot->AddBlock(early, 0.5f, true).Forget();
    engine::FrameLoop::Main().Run(1);
    a->AddBlock(early, 0, true).Forget();
    RunUntil([&] { return !a->IsTransferringOrAddingBlocks() && !slot->IsElementBeingAdded(); });
    EXPECT_FALSE(slot->IsElementBeingAdded());
    EXPECT_EQ(early->Container(), a);
    // The slot's wait runs out later. If it still acted then, the block would end up under the
    // slot although the carrier owns it.
    EXPECT_EQ(early->transform()->parent(), a->BlockParent ? a->BlockParent : a->transform());
}

// A block that is already promised to a carrier must not touch loose blocks or trigger boxes on
// its way.
TEST_F(TransferTest, ACarrierSwitchesOffTheCollidersOfTheBlocksItTakes) {
    Start();
    auto* a = NewCarrier(1.5f, "");
    Build();
    auto* block = NewBlock('R');
    auto* body = block->GetComponent<engine::Rigidbody>();
    auto* collider = block->GetComponent<engine::SphereCollider>();
    ASSERT_TRUE(body && collider);
    // as a block riding loose is
    body->isKinematic = false;
    body->detectCollisions = true;
    collider->SetEnabled(true);
    // The delay keeps the block waiting, so the checks below see what happens on taking it and not
    // on landing.
    a->AddBlock(block, 0.2f, true).Forget();
    EXPECT_TRUE(body->isKinematic);
    EXPECT_FALSE(body->detectCollisions);
    EXPECT_FALSE(collider->enabled()) << "from the moment it is taken, while it jumps";
}

// One carrier has nothing to send, one holds the full 2 * 2 * 3 = 12 blocks and one is locked.
// Unlocking needs the same key as locking, and the last tap shows that the lock was all that
// stopped the third.
TEST_F(TransferTest, TapsOnEmptyCompleteOrLockedCarriersDoNothing) {
    Start();
    auto* empty = NewCarrier(1.5f, "");
    auto* complete = NewCarrier(4.5f, "BBBBBBBBBBBB");
    auto* locked = NewCarrier(3.0f, "RR", 6.5f);
    Build();
    ASSERT_TRUE(complete->IsComplete());
    locked->DisableTransfer(this);
    for (auto* c : {empty, complete, locked}) bus->Publish(CarrierSelectMessage{c});
    EXPECT_TRUE(started.empty());
    locked->EnableTransfer(this);
    bus->Publish(CarrierSelectMessage{locked});
    EXPECT_EQ(started.size(), 1u);
}

// Along the loop the carriers lie at 1.5, 2.5, 4.5 and 6 + 3 = 9 units. The second is only one
// unit past the first and is skipped; the last has nothing after it and goes back to the first.
TEST_F(TransferTest, DownstreamMapSkipsCarriersWithinReachAndWraps) {
    Start();
    auto* a = NewCarrier(1.5f, "R");
    auto* d = NewCarrier(2.5f, "R");
    auto* b = NewCarrier(4.5f, "R");
    auto* c = NewCarrier(7.0f, "R", 3);  // beside the second side
    Build();
    EXPECT_EQ(transfer->GetRemoveTransferBlockTarget(a), b);
    EXPECT_EQ(transfer->GetRemoveTransferBlockTarget(d), b);
    EXPECT_EQ(transfer->GetRemoveTransferBlockTarget(b), c);
    EXPECT_EQ(transfer->GetRemoveTransferBlockTarget(c), a);
}

// Each row asks whether a passing blue block should wait for the other carrier. That one has to
// hold strictly more blocks, as the tie shows, and only blocks of the right colour, unless a
// handler claims the block for it.
TEST_F(TransferTest, TheFullestSingleColouredCarrierIsTheBetterHome) {
    Start();
    Build();
    struct Case {
        const char* name;
        std::string reference, other;
        bool otherFirst;
        bool expected;
        bool otherClaims = false, otherRefuses = false, otherLocked = false;
    };
    const Case cases[] = {
        {"a fuller carrier elsewhere wins", "BBBB", "BBBBBB", false, true},
        {"the passing carrier is the fullest", "BBBBBB", "BBBB", true, false},
        {"a tie goes to the passing carrier", "BBBB", "BBBB", true, false},
        {"an empty passing carrier yields to one of the colour", "", "BB", false, true},
        {"two empty carriers: none is better", "", "", true, false},
        {"a mixed carrier does not qualify", "BB", "RRBBBB", true, false},
        {"another colour does not qualify", "BB", "RRRRRR", true, false},
        {"a full carrier does not qualify", "BB", "BBBBBBBBBBBB", true, false},
        {"a transfer-locked carrier does not qualify", "BB", "BBBBBB", true, false, false, false, true},
        {"a handler that refuses the block", "BB", "BBBBBB", true, false, false, true},
        {"a handler claims the block for an empty carrier", "BBBBBB", "", true, true, true},
    };
    for (const auto& c : cases) {
        FakeHandler handler;
        handler.better = c.otherClaims;
        handler.can = !c.otherRefuses;
        Carrier *reference = nullptr, *other = nullptr;
        // The order of creation is varied so that the answer cannot depend on which carrier is
        // looked at first.
        if (c.otherFirst) other = NewCarrier(4.5f, c.other);
        reference = NewCarrier(1.5f, c.reference);
        if (!c.otherFirst) other = NewCarrier(4.5f, c.other);
        if (c.otherClaims || c.otherRefuses) other->AddTransferHandler(&handler);
        if (c.otherLocked) other->DisableTransfer(this);
        auto* block = NewBlock('B');
        EXPECT_EQ(transfer->HasBetterCarrier(reference, block), c.expected) << c.name;
        // Both carriers go back before the next row, which would otherwise compare against them
        // too. The handler is local to the row, so its carrier must not outlast it either.
        reference->OnReturn();
        other->OnReturn();
    }
}

// The same 4 against 6 blues that favour the fuller carrier in the test above. With this setting
// fullness no longer counts, but a claim by a handler still does.
TEST_F(TransferTest, FirstAvailableLeavesOnlyHandlerPreferences) {
    remote->items["BlockTransferConfig"] = R"({"FirstAvailable": true})";
    Start();
    auto* passing = NewCarrier(1.5f, "BBBB");
    auto* fuller = NewCarrier(4.5f, "BBBBBB");
    Build();
    auto* block = NewBlock('B');
    EXPECT_FALSE(transfer->HasBetterCarrier(passing, block)) << "the first carrier passed takes it";
    FakeHandler handler;
    handler.better = true;
    fuller->AddTransferHandler(&handler);
    EXPECT_TRUE(transfer->HasBetterCarrier(passing, block));
}

TEST_F(TransferTest, IntakeTakesFromTheEndAndStopsWhenFull) {
    Start();
    auto* a = NewCarrier(1.5f, "BBBBBBBBBB");  // two places left
    Build();
    auto blocks = Loose("BBBB");
    // The blocks join the carrier's list during this call and only then start to move. That is why
    // the carrier is complete at once while its completion message is still missing.
    transfer->HandleCarrierTrigger(a, blocks);
    ASSERT_EQ(a->GetBlocks().size(), 12u);
    EXPECT_EQ(a->GetBlocks()[10], blocks[3]) << "the walk runs from the last block";
    EXPECT_EQ(a->GetBlocks()[11], blocks[2]);
    EXPECT_EQ(blocks[1]->Container(), nullptr);
    EXPECT_TRUE(a->IsComplete());
    EXPECT_EQ(triggerStarts, std::vector<Carrier*>{a});
    EXPECT_TRUE(triggerCompletes.empty()) << "published once the blocks have landed";
    RunUntil([&] { return !triggerCompletes.empty(); });
    EXPECT_EQ(triggerCompletes, std::vector<Carrier*>{a});
}

// Read from the end: the red at index 2 is taken, the blue at 1 is refused and the red at 0 is
// taken. One refusal does not end the walk.
TEST_F(TransferTest, IntakeTakesOnlyTheTopColourAndNothingOutsidePlay) {
    Start();
    auto* a = NewCarrier(1.5f, "RR");
    Build();
    auto blocks = Loose("RBR");
    // The same call is made in two states, so the state is the only difference between nothing and
    // two blocks taken.
    machine->RequestStateChange(kBoot);
    transfer->HandleCarrierTrigger(a, blocks);
    EXPECT_EQ(a->GetBlocks().size(), 2u) << "outside the playing and tutorial states";
    machine->RequestStateChange(kPlay);
    transfer->HandleCarrierTrigger(a, blocks);
    EXPECT_EQ(a->GetBlocks().size(), 4u) << "the blue block does not fit; the walk goes on past it";
    EXPECT_EQ(blocks[0]->Container(), a);
    EXPECT_EQ(blocks[1]->Container(), nullptr);
}

// Follows the mark through a whole round: set on leaving, respected by the old carrier, lifted by
// the next one and gone when the blocks come by again. Without it a carrier would take its blocks
// back as soon as they were out.
TEST_F(TransferTest, ACarrierSkipsItsOwnBlocksUntilTheyPassDownstream) {
    Start();
    auto* a = NewCarrier(1.5f, "BBBB");
    auto* b = NewCarrier(4.5f, "RR");
    Build();
    a->GetBlocks()[1]->DisableTransfer();  // two leave, two blue stay
    bus->Publish(CarrierSelectMessage{a});
    ASSERT_EQ(started.size(), 1u);
    auto left = started[0].Blocks;
    ASSERT_EQ(left.size(), 2u);

    // A blue block fits by colour and by room, so only the transfer still under way can keep it
    // out.
    auto foreign = Loose("B");
    transfer->HandleCarrierTrigger(a, foreign);
    EXPECT_EQ(a->GetBlocks().size(), 2u) << "a carrier still emptying takes nothing";
    EXPECT_TRUE(triggerStarts.empty()) << "and publishes no trigger message";
    RunUntil([&] { return !completed.empty(); });
    ASSERT_FALSE(a->IsTransferring());

    transfer->HandleCarrierTrigger(a, left);
    EXPECT_EQ(a->GetBlocks().size(), 2u) << "its own blocks pass it by";
    EXPECT_TRUE(HasMark(left[0]) && HasMark(left[1]));
    // Red is on top here, so this carrier takes none of the blues. Passing it is enough to lift
    // the mark.
    transfer->HandleCarrierTrigger(b, left);
    EXPECT_FALSE(HasMark(left[0]) || HasMark(left[1])) << "the next carrier downstream lifts the mark";
    EXPECT_EQ(b->GetBlocks().size(), 2u);
    transfer->HandleCarrierTrigger(a, left);
    EXPECT_EQ(a->GetBlocks().size(), 4u) << "on a later pass the carrier may take them";
}

// The same round as above, but with moving slots and real triggers in place of direct calls. The
// blocks have to pass B and go most of the way round the loop, hence the longer frame limit.
TEST_F(TransferTest, SlotModeTriggersHandBlocksBackAfterTheNextCarrier) {
    remote->items["BlockPhysicsConfig"] = R"({"Type": 0})";
    conveyorConfig->Speed = 1;
    Start();
    auto* a = NewCarrier(1.5f, "BBBB");
    auto* b = NewCarrier(4.5f, "RR");
    Build();
    ASSERT_GT(conveyor->Speed, 0.0f);
    a->GetBlocks()[1]->DisableTransfer();
    bus->Publish(CarrierSelectMessage{a});
    ASSERT_EQ(started.size(), 1u);
    auto left = started[0].Blocks;
    int64_t unmarked = -1;
    RunUntil(
        [&] {
            // Keeps the first frame on which the mark was missing; -1 at the end means that it was
            // never seen to go.
            if (unmarked < 0 && !HasMark(left[0])) unmarked = engine::Time::frameCount();
            return !triggerStarts.empty();
        },
        1500);
    // A trigger that takes no block sends no message, so B does not appear although the blocks
    // have passed it.
    ASSERT_EQ(triggerStarts, std::vector<Carrier*>{a}) << "B's top colour does not fit";
    EXPECT_GE(unmarked, 0) << "passing B lifted the mark before A took the blocks back";
    EXPECT_EQ(left[0]->Container(), a);
    EXPECT_EQ(left[1]->Container(), a);
    EXPECT_EQ(b->GetBlocks().size(), 2u);
}

TEST_F(TransferTest, NextTransferMarksFollowTheTopRun) {
    Start();
    auto* a = NewCarrier(1.5f, "RRBB");
    auto* b = NewCarrier(4.5f, "GG");
    Build();
    std::vector<BlockNextTransferUpdateMessage> updates;
    subs += bus->Subscribe<BlockNextTransferUpdateMessage>([&](auto& m) { updates.push_back(m); });
    auto& tags = world->GetPool<BlockNextTransfer>();
    // A copy, because the carrier's own list shrinks when the blocks leave.
    auto blocks = a->GetBlocks();

    bus->Publish(LevelAnimationEnterCompleteMessage{});
    EXPECT_TRUE(updates.empty()) << "a frame after the entry";
    // Four blocks in one carrier and two in the other give six messages, including those for
    // blocks that are not marked.
    engine::FrameLoop::Main().Run(1);
    ASSERT_EQ(updates.size(), 6u) << "one message for every block of every carrier";
    EXPECT_EQ(updates[0].block, blocks[0]) << "bottom to top";
    EXPECT_FALSE(updates[0].IsNextTransfer);
    EXPECT_TRUE(updates[3].IsNextTransfer);
    EXPECT_FALSE(tags.Has(blocks[1]->Entity()));
    EXPECT_TRUE(tags.Has(blocks[2]->Entity()) && tags.Has(blocks[3]->Entity()));
    EXPECT_TRUE(tags.Has(b->GetBlocks()[0]->Entity()));

    updates.clear();
    // Only the two leaving blocks are reported at this point. The reds below them are marked once
    // the transfer is complete.
    bus->Publish(CarrierSelectMessage{a});
    ASSERT_EQ(updates.size(), 2u) << "the leaving blocks lose their marks";
    EXPECT_FALSE(updates[0].IsNextTransfer || updates[1].IsNextTransfer);
    EXPECT_FALSE(tags.Has(blocks[3]->Entity()));
    RunUntil([&] { return !completed.empty(); });
    EXPECT_TRUE(tags.Has(blocks[0]->Entity()) && tags.Has(blocks[1]->Entity())) << "the red run is next";

    updates.clear();
    auto red = Loose("R");
    // The carrier then holds three reds, and the refresh on landing reports each of them, not just
    // the new one.
    transfer->HandleCarrierTrigger(a, red);
    RunUntil([&] { return !updates.empty(); });
    ASSERT_EQ(updates.size(), 3u) << "a landed block refreshes its carrier";
    EXPECT_TRUE(tags.Has(red[0]->Entity()));
}

// Uses the level's own list of systems rather than the fixture, so it guards the registration the
// game depends on. The trigger code asks for the interface, and it must get the same object that
// runs as the system, not a second one.
TEST(TransferRegistrationTest, TheLevelScopeResolvesTheTransferSystemAsTheIntake) {
    for (const auto& entry : LevelSystems()) {
        if (entry.Name != "BlockTransferSystem") continue;
        auto system = entry.Create();
        engine::ContainerBuilder builder;
        entry.Register(builder, system);
        auto scope = builder.Build();
        auto intake = scope->TryResolve<ICarrierIntake>();
        ASSERT_TRUE(intake);
        EXPECT_EQ(intake.get(), dynamic_cast<ICarrierIntake*>(system.get()));
        // Leaves the test once the entry has been checked, so the failure below means that no
        // entry had the name.
        return;
    }
    FAIL() << "no BlockTransferSystem in the level's list";
}

// Only the second carrier counts for the loan: it has ten blues and so room for two. The run of
// six is cut to that, although the conveyor and its extra slots could take more.
TEST_F(TransferTest, LoanSystemCutsTheRunToTheRoomOfAnotherCarrierOfItsColour) {
    slotCount = 1;  // capacity of four blocks, two extra slots
    remote->items["ConveyorSystemConfig"] = R"({"LoanSystem": true})";
    conveyorConfig->LoanSystemSlotCount = 1;
    Start();
    auto* a = NewCarrier(1.5f, "BBBBBB");  // its own room of six does not count
    NewCarrier(4.5f, "BBBBBBBBBB");        // room for two
    NewCarrier(3.0f, "RR", 6.5f);          // more room, another colour
    NewCarrier(7.0f, "BBBBBBBBBBBB", 3);   // full
    Build();
    // With false the count includes the extra slots: two normal and two extra.
    ASSERT_EQ(conveyor->GetTotalSlotCount(false), 4);
    Slot(0)->AddBlock(NewBlock('X'), 0, false).Forget();
    bus->Publish(CarrierSelectMessage{a});
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].Blocks.size(), 2u);
    EXPECT_EQ(a->GetBlocks().size(), 4u);
}

// A carrier whose stretch of track is already crowded does not send anything, even with slots free
// elsewhere. Two occupied slots inside the window are a crowd at this depth and one is not.
TEST_F(TransferTest, ACrowdedConveyorAtTheCarrierMovesNothingInSlotMode) {
    remote->items["BlockPhysicsConfig"] = R"({"Type": 0})";
    conveyorConfig->ClosestSlotDepth = 1;
    Start();
    auto* a = NewCarrier(1.5f, "BB");
    Build();
    // slots 6 apart: the window is three units either side of the carrier
    Slot(0)->AddBlock(NewBlock('X'), 0, false).Forget();
    Slot(1)->AddBlock(NewBlock('X'), 0, false).Forget();
    // 0.1 of 24 units is 2.4, close to the carrier at 1.5.
    Slot(1)->Follower()->SetPercent(0.1);
    EXPECT_EQ(transfer->FindClosestSlotCount(transfer->ProjectEmptySlotPercent(a), 6), 2);
    bus->Publish(CarrierSelectMessage{a});
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(a->GetBlocks().size(), 2u);
    EXPECT_FALSE(a->IsTransferring());

    // Now 12 units along, far outside the window.
    Slot(1)->Follower()->SetPercent(0.5);
    bus->Publish(CarrierSelectMessage{a});
    EXPECT_EQ(started.size(), 1u) << "one slot in the window is not a crowd";
}

namespace {
// What the null backend would outline next frame (building the frame queues the outlines), as world positions.
std::vector<engine::Vector3> OutlinedPositions(std::vector<engine::OutlineRecord>* records) {
    // Kept between calls, and its records are replaced by each render. A caller that wants them
    // gets a copy.
    static engine::NullRenderBackend backend;
    engine::RenderFrame frame;
    // The order matters: a frame lets the systems react, building collects the outlines, and
    // rendering hands them to the backend.
    engine::FrameLoop::Main().Run(1);
    engine::RenderPipeline::Build(frame);
    backend.Render(frame);
    if (records) *records = backend.outlines();
    std::vector<engine::Vector3> positions;
    for (auto& r : backend.outlines()) positions.push_back(r.matrix.MultiplyPoint3x4({}));
    return positions;
}
bool Near(const std::vector<engine::Vector3>& positions, engine::Vector3 p) {
    for (auto& q : positions)
        if ((q - p).magnitude() < 0.2f) return true;  // the carrier may still lean back
    return false;
}
}  // namespace

// The outline follows the next-transfer marks, so it is checked at the same moments: after the
// entry, on the tap and after the landing.
TEST_F(TransferTest, TheRunATapWouldSendIsOutlinedAfterBuildAndAfterATap) {
    // Start reads this when it adds the systems, so setting it later would have no effect.
    withOutlines = true;
    Start();
    auto* cameraObject = engine::GameObject::Create("Main Camera");
    cameraObject->AddComponent<engine::Camera>();
    cameraObject->transform()->SetPosition({3, 10, -6});
    auto* a = NewCarrier(1.5f, "RRBB");
    auto* b = NewCarrier(4.5f, "GG");
    Build();
    bus->Publish(LevelAnimationEnterCompleteMessage{});
    engine::FrameLoop::Main().Run(1);
    auto blocks = a->GetBlocks();
    auto greens = b->GetBlocks();

    std::vector<engine::OutlineRecord> records;
    // The positions prove which blocks are drawn; HasOutline alone would only show that the system
    // has noted them.
    auto drawn = OutlinedPositions(&records);
    ASSERT_EQ(drawn.size(), 4u) << "the blue top run of a and both greens; group meshes are hidden";
    for (auto* block : {blocks[2], blocks[3], greens[0], greens[1]}) {
        EXPECT_TRUE(outlines->HasOutline(block->gameObject()));
        EXPECT_TRUE(Near(drawn, block->transform()->position()));
    }
    EXPECT_FALSE(outlines->HasOutline(blocks[0]->gameObject()));
    for (auto& r : records) {
        EXPECT_EQ(r.color, (engine::Color{0, 0, 0, 1}));
        EXPECT_FLOAT_EQ(r.width, 2);
        EXPECT_EQ(r.zTest, engine::CompareFunction::LessEqual) << "outlines what is seen";
    }

    bus->Publish(CarrierSelectMessage{a});
    EXPECT_FALSE(outlines->HasOutline(blocks[2]->gameObject()) || outlines->HasOutline(blocks[3]->gameObject()))
        << "leaving blocks lose their outline at once";
    RunUntil([&] { return !completed.empty(); });
    // Still four, but different ones: the two reds have taken the place of the blues that left.
    drawn = OutlinedPositions(nullptr);
    EXPECT_EQ(drawn.size(), 4u);
    EXPECT_TRUE(outlines->HasOutline(blocks[0]->gameObject()) && outlines->HasOutline(blocks[1]->gameObject()));
    EXPECT_TRUE(Near(drawn, blocks[0]->transform()->position()) && Near(drawn, blocks[1]->transform()->position()))
        << "the red run is next";
    // The blue block has moved to its slot. An outline there would mean that it followed the block
    // onto the conveyor.
    EXPECT_FALSE(Near(drawn, blocks[3]->transform()->position()));

    // Switches off the drawing for the whole module, not for single blocks.
    outlineModule->DeactivateRender();
    EXPECT_TRUE(OutlinedPositions(nullptr).empty());
}

// ---- slot links, runs and closing up --------------------------------------------------------

// Four slots one unit apart at the start of the 24-unit loop (AdaptiveSize off): each links its
// neighbours in track order, runs of touching like slots share a number, and a run with a like
// run ahead of it speeds up by half the base speed until the like slots stop being like.
TEST_F(TransferTest, SlotsLinkInTrackOrderNumberTheirRunsAndARunClosesUpOnALikeRunAhead) {
    remote->items["BlockPhysicsConfig"] = R"({"Type": 0})";
    remote->items["ConveyorSystemConfig"] = R"({"AdaptiveSize": false})";
    conveyorConfig->Speed = 2;
    // The three extra systems go in before Start, like the fixture's own, so that they wake with
    // the rest.
    Add<ConveyorSlotLinkSystem>();
    Add<ConveyorBlockGroupSystem>();
    auto* merge = Add<ConveyorSlotMergeSystem>();
    Start();
    Build();
    engine::FrameLoop::Main().Run(2);
    ASSERT_EQ(conveyor->GetTotalSlotCount(true), 4);
    auto& links = world->GetPool<ConveyorSlotLink>();
    auto link = [&](int i) -> const ConveyorSlotLink& { return links.Get(Slot(i)->Entity()); };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(links.Has(Slot(i)->Entity()));
        EXPECT_EQ(link(i).Current, Slot(i));
        EXPECT_EQ(link(i).Next, Slot((i + 1) % 4)) << "the last slot's next is the first";
        // Adding 3 modulo 4 steps back by one without a negative index, so slot 0 gets slot 3.
        EXPECT_EQ(link(i).Previous, Slot((i + 3) % 4));
        // the slots all ride at one speed, so the gaps hold while they move
        EXPECT_NEAR(link(i).NextDistanceUnclamped, i < 3 ? 1.0f : 21.0f, 1e-3f);
        EXPECT_NEAR(link(i).PreviousDistanceUnclamped, i > 0 ? 1.0f : 21.0f, 1e-3f);
        // refreshed on the physics step: at most a frame behind the slot
        EXPECT_NEAR(link(i).CurrentPercent, Slot(i)->Follower()->GetPercent(), 0.01);
    }

    // red, red | blue | red: slot 3 is a red run on its own, with slot 0's red run 21 units ahead
    for (auto [i, colour] : std::vector<std::pair<int, char>>{{0, 'R'}, {1, 'R'}, {2, 'B'}, {3, 'R'}})
        Slot(i)->AddBlock(NewBlock(colour), 0, false).Forget();
    RunUntil([&] {
        for (int i = 0; i < 4; ++i)
            if (Slot(i)->IsElementBeingAdded()) return false;
        return true;
    });
    // One more frame after the last block has settled, so that the runs and speeds are worked out
    // from the full board.
    engine::FrameLoop::Main().Run(1);
    auto& groups = world->GetPool<ConveyorBlockGroup>();
    // Looks the number up afresh on each call, so the check at the end sees the runs as they are
    // then.
    auto id = [&](int i) { return groups.Get(Slot(i)->Entity()).GroupId; };
    EXPECT_EQ(id(0), id(1));
    EXPECT_NE(id(1), id(2));
    EXPECT_NE(id(2), id(3));
    EXPECT_NE(id(3), id(0)) << "21 units apart: not touching";
    float half = conveyor->UnscaledSpeed * 0.5f;
    // With a half of zero the speed checks below would pass without any closing up.
    ASSERT_GT(half, 0);
    EXPECT_FLOAT_EQ(conveyor->GetSpeedOffsetOf(Slot(3)), half);
    // The run of slots 0 and 1 has the blue slot next ahead, and the blue has a red one, so
    // neither has a like run to catch.
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(conveyor->GetSpeedOffsetOf(Slot(i)), 0) << i;
    // 70 frames are a little more than the second that the change takes, so the follower has
    // reached its new speed.
    engine::FrameLoop::Main().Run(70);  // the speed change eases over a second
    EXPECT_NEAR(Slot(3)->Follower()->followSpeed, conveyor->Speed + half, 1e-3f);
    EXPECT_NEAR(Slot(0)->Follower()->followSpeed, conveyor->Speed, 1e-3f);

    // the red run ahead empties: nothing to close up on, and slot 3 drops back to the conveyor's speed
    for (int i : {0, 1}) Slot(i)->RemoveBlock(Slot(i)->GetFirstBlock());
    // The reds are gone from slots 0 and 1, so one frame is enough to end the merge. The offset
    // drops at once, while the follower's actual speed would ease.
    engine::FrameLoop::Main().Run(1);
    EXPECT_TRUE(merge->Merging().empty());
    EXPECT_FLOAT_EQ(conveyor->GetSpeedOffsetOf(Slot(3)), 0);
    EXPECT_NE(id(0), id(1)) << "an empty slot is a run of its own";
}
