/*
 * Checks when a level counts as lost, when a revive is on offer and when the level is won, on
 * boards built by hand. Begin registers the three outcome systems, resolves the state machine and
 * announces the finished level. Play enters the playing state, and from then on running frames
 * lets the systems request the next state. Carriers and slots are added after Begin, because the
 * grid numbers they use are set there. The verdicts can also be asked for directly, without
 * entering play, and several tests do so between two changes to the board.
 */
#include "gameplay/outcome/outcome_systems.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/states/game_machine.h"
#include "data/remote/remote_config_module.h"
#include "engine/time/time.h"
#include "gameplay/blocks/block.h"
#include "gameplay/carriers/carrier.h"
#include "gameplay/conveyor/conveyor_slot.h"
#include "gameplay/level/level_messages.h"
#include "gameplay/transfer/transfer_messages.h"
#include "level_world_fixture.h"
#include "support/fake_remote_config.h"

using namespace tidewind;

namespace {
const char* const kStateNames[] = {"GameBootstrapState", "GamePlayingState", "GameReviveState",
                                   "GameWinState"};
// The number makes each state a type of its own, so the container can hold all four under
// GameStateBase.
template <int N>
struct NamedState : GameStateBase {
    using GameStateBase::GameStateBase;
    const char* Name() const override { return kStateNames[N]; }
};

using Remote = test::FakeRemoteConfig;

// Break counts the request but leaves the carrier unbroken. A caller that asks again on a later
// frame therefore shows up as a second break.
struct FakeIce : IIceCarrier {
    bool broken = false;
    int breaks = 0;
    bool IsBroken() const override { return broken; }
    void Break() override { ++breaks; }
};

struct FakeCapacity : ICapacityBooster {
    bool spare = false;
    int increases = 0;
    bool HasCapacityCarrier() const override { return spare; }
    void IncreaseCapacity() override { ++increases; }
};

// Carriers of four blocks (2 x 1 x 2, so M = 4) and slots of two, made by hand.
struct OutcomeTest : test::LevelWorldTest {
    Remote remote;
    std::shared_ptr<FakeCapacity> capacity = std::make_shared<FakeCapacity>();
    std::shared_ptr<GameMachine> machine;
    LoseSystem* lose = nullptr;
    ReviveSystem* revive = nullptr;
    WinSystem* win = nullptr;
    // The world keeps the addresses of these elements, so the vector has its final size from the
    // start and must not grow once AddIce has been called.
    std::vector<FakeIce> ice = std::vector<FakeIce>(2);

    void Begin() {
        lose = Add<LoseSystem>();
        revive = Add<ReviveSystem>();
        win = Add<WinSystem>();
        // The casts inside go by position in the list, so the order of the three Add calls above
        // fixes which index is which. A static cast would not notice a swap.
        configure = [this](engine::ContainerBuilder& b) {
            // as the scene scope registers its systems
            b.RegisterInstance(std::static_pointer_cast<LoseSystem>(systems[0])).AsSelf();
            b.RegisterInstance(std::static_pointer_cast<ReviveSystem>(systems[1])).AsSelf();
            b.RegisterInstance(std::static_pointer_cast<WinSystem>(systems[2])).AsSelf();
            b.RegisterInstance(std::make_shared<RemoteConfigModule>(&remote)).AsSelf();
            b.RegisterInstance(capacity).As<ICapacityBooster>();
            b.Register<GameMachine>(engine::Lifetime::Singleton).AsSelf();
            b.Register<NamedState<0>>(engine::Lifetime::Singleton).As<GameStateBase>();
            b.Register<NamedState<1>>(engine::Lifetime::Singleton).As<GameStateBase>();
            b.Register<NamedState<2>>(engine::Lifetime::Singleton).As<GameStateBase>();
            b.Register<NamedState<3>>(engine::Lifetime::Singleton).As<GameStateBase>();
        };
        Start();
        machine = scope->Resolve<GameMachine>();  // built: in its start state
        engine::FrameLoop::Main().Run(1);         // the systems wake
        conveyor->SetCarrierBlockArgs({{2, 1, 2}, 1});
        // A failed assertion leaves only this helper, not the test that called it. The level-built
        // message is then not sent, yet the test goes on.
        ASSERT_EQ(conveyor->Numbers.MaxBlockCount, 4);
        bus->Publish(LevelBuildCompleteMessage{});
    }
    void Play() { machine->RequestStateChange(std::string("GamePlayingState")); }
    std::string State() const { return machine->ActiveStateName(); }
    // Turns seconds into frames at 60 a second; the added half makes the cast round, so 5.8 s
    // gives 348 frames. The time scale plays no part, so at half speed the same call covers half
    // as much game time.
    static void Seconds(float s) { engine::FrameLoop::Main().Run(static_cast<int>(s * 60 + 0.5f)); }

    Block* NewBlock(char colour) {
        auto* block = engine::GameObject::Create("Block")->AddComponent<Block>();
        block->SetEntity(world->NewEntity());
        block->SetColorType(ColorType(std::string(1, colour)));
        return block;
    }
    // Colours bottom first.
    Carrier* AddCarrier(const std::string& colours) {
        auto* carrier = engine::GameObject::Create("Carrier")->AddComponent<Carrier>();
        carrier->OnRent({&conveyor->Numbers, {}, bus.get(), world.get(), {}});
        for (char c : colours) carrier->AddBlock(NewBlock(c), 0, false).Forget();
        return carrier;
    }
    ConveyorSlot* AddSlot(bool extra = false) {
        auto* slot = engine::GameObject::Create("Slot")->AddComponent<ConveyorSlot>();
        slot->OnRent({conveyor, conveyorConfig.get(), nullptr, bus.get(), world.get(), {}, false});
        if (extra) world->GetPool<ExtraSlot>().Add(slot->Entity());
        return slot;
    }
    // The block may still be on its way in when this returns, so tests call Settle before they
    // rely on the slot being occupied.
    Block* Load(ConveyorSlot* slot, char colour) {
        auto* block = NewBlock(colour);
        slot->AddBlock(block, 0, false).Forget();
        return block;
    }
    // Runs frames until no slot in the world is receiving a block, and none at all if that holds
    // already. The limit turns a slot that never finishes into a failure instead of an endless
    // loop.
    void Settle() {
        for (int i = 0; i < 200; ++i) {
            bool adding = false;
            auto& views = world->GetPool<ConveyorSlotView>();
            for (int s = 0; s < views.Count(); ++s)
                adding |= views.Get(views.EntityAt(s)).Behaviour->IsElementBeingAdded();
            if (!adding) return;
            engine::FrameLoop::Main().Run(1);
        }
        FAIL() << "slots never settled";
    }
    // One full carrier of a mix and the one slot full of a third colour.
    ConveyorSlot* FullConveyor() {
        AddCarrier("RRBB");
        auto* slot = AddSlot();
        Load(slot, 'G');
        Load(slot, 'G');
        Settle();
        return slot;
    }
    void AddIce(FakeIce& fake) { world->GetPool<IceCarrierView>().Add(world->NewEntity()).Behaviour = &fake; }
    void Empty(Carrier* carrier) {
        while (!carrier->IsEmpty()) carrier->RemoveBlock(carrier->GetBlocks().back());
    }
};
}  // namespace

// Full means that the normal slots all hold a settled block and that no carrier could take one.
// The steps below change one condition at a time. The extra slot stays empty throughout, which
// shows that it is not counted.
TEST_F(OutcomeTest, AFullConveyorIsOneWhereNoBlockCanMove) {
    Begin();
    AddCarrier("RRBB");  // full and mixed: takes nothing
    auto *a = AddSlot(), *b = AddSlot();
    AddSlot(true);
    Load(a, 'G');
    Settle();
    EXPECT_FALSE(lose->IsConveyorFull()) << "one of two normal slots";
    auto* last = Load(b, 'G');
    EXPECT_FALSE(lose->IsConveyorFull()) << "a slot still receiving a block";
    Settle();
    EXPECT_TRUE(lose->IsConveyorFull());

    auto* open = AddCarrier("");
    EXPECT_FALSE(lose->IsConveyorFull()) << "an empty carrier takes any block";
    open->SetShown(false);
    EXPECT_TRUE(lose->IsConveyorFull()) << "a hidden carrier is no way out";
    open->SetShown(true);
    open->DisableTransfer(this);
    EXPECT_TRUE(lose->IsConveyorFull()) << "nor is a transfer-locked one";
    open->EnableTransfer(this);
    // Both blocks need the mark, because one without it could still go to the open carrier.
    for (auto* block : {a->GetFirstBlock(), last})
        world->GetPool<BlockLastCarrier>().Add(block->Entity()).carrier = open;
    EXPECT_TRUE(lose->IsConveyorFull()) << "the carrier the blocks have just left does not count";
}

TEST_F(OutcomeTest, FailOnFullCountsOccupiedSlotsOnly) {
    remote.items["LoseConfig"] = R"({"FailOnFull": true})";
    Begin();
    AddCarrier("");
    auto *a = AddSlot(), *b = AddSlot();
    Load(a, 'G');
    Load(b, 'G');
    Settle();
    EXPECT_TRUE(lose->IsConveyorFull()) << "though the empty carrier could take both";
}

// With BreakFail set, a stall is a loss, but only after three seconds of game time in which no
// colour could fill a carrier. The waits are chosen to end just short of that limit or just past
// it.
TEST_F(OutcomeTest, ThreeSecondsWithoutACompletableColourOnGameTime) {
    remote.items["IceBreakConfig"] = R"({"BreakFail": true})";
    Begin();
    AddCarrier("RRBB");
    AddCarrier("GG");
    auto* spare = AddCarrier("GG");
    EXPECT_TRUE(lose->CanCompleteCarrier()) << "four greens fill a carrier";
    Play();
    Seconds(0.5f);
    Empty(spare);
    EXPECT_FALSE(lose->CanCompleteCarrier());

    // at half speed three seconds of game time take six
    engine::Time::SetTimeScale(0.5f);
    // 348 frames at half speed are 2.9 s of game time.
    Seconds(5.8f);
    EXPECT_EQ(State(), "GamePlayingState");
    // one completable frame restarts the count
    spare->AddBlock(NewBlock('G'), 0, false).Forget();
    // Four greens are back for the one frame that follows. Without a restart the next 2.9 s would
    // bring the total to 5.8 s; with it, the last 0.2 s of game time makes 3.1 s.
    spare->AddBlock(NewBlock('G'), 0, false).Forget();
    engine::FrameLoop::Main().Run(1);
    Empty(spare);
    Seconds(5.8f);
    EXPECT_EQ(State(), "GamePlayingState");
    Seconds(0.4f);
    EXPECT_EQ(State(), "GameReviveState");
    EXPECT_EQ(lose->GetLoseReason(), LoseReason::CantCompleteCarrier);
    // The scale is global engine state. The checks above do not leave the test when they fail, so
    // this line is still reached.
    engine::Time::SetTimeScale(1);
}

TEST_F(OutcomeTest, ABoardStuckFromTheStartIsCaughtAfterTheStartDelay) {
    remote.items["IceBreakConfig"] = R"({"BreakFail": true})";
    Begin();
    AddCarrier("RRBB");
    AddCarrier("GG");
    Play();
    // Three frames, 0.05 s, lie inside the start delay; the six that follow bring the total to
    // 0.15 s. No colour ever had four blocks here, so no three-second count was started and the
    // loss comes at once.
    Seconds(0.05f);
    EXPECT_EQ(State(), "GamePlayingState") << "checks hold back for 0.1 s";
    Seconds(0.1f);
    EXPECT_EQ(State(), "GameReviveState") << "a timer never armed counts as expired";
}

TEST_F(OutcomeTest, AFullConveyorAsksForTheReviveState) {
    Begin();
    FullConveyor();
    Play();
    Seconds(0.2f);
    EXPECT_EQ(State(), "GameReviveState");
    EXPECT_EQ(lose->GetLoseReason(), LoseReason::ConveyorFull);
}

// The fake stays unbroken after Break, so over sixty frames the count stays at one only because
// the system remembers which carriers it has already asked.
TEST_F(OutcomeTest, TheIceRescueBreaksEachCarrierOnceAndPlayGoesOn) {
    Begin();
    AddCarrier("RRBB");
    AddCarrier("GG");
    AddIce(ice[0]);
    AddIce(ice[1]);
    ice[1].broken = true;
    Play();
    // the break takes a second to mark the carrier broken; the rescue runs every frame meanwhile
    Seconds(1.0f);
    EXPECT_EQ(ice[0].breaks, 1);
    EXPECT_EQ(ice[1].breaks, 0) << "already broken";
    EXPECT_EQ(State(), "GamePlayingState") << "without BreakFail the stall is no loss";
    EXPECT_FALSE(revive->CanRevive()) << "the coming break is all a revive could do";
}

// Brings about both kinds of loss in turn on one board and varies the spare carrier and the ice
// under each. The revive must then use the matching remedy and leave the other counter as it was.
TEST_F(OutcomeTest, ReviveIsOfferedOnlyWithARemedyForTheReason) {
    remote.items["IceBreakConfig"] = R"({"BreakFail": true})";
    Begin();
    auto* a = FullConveyor();
    AddIce(ice[0]);
    Play();
    Seconds(0.2f);
    ASSERT_EQ(lose->GetLoseReason(), LoseReason::ConveyorFull);

    struct Case {
        bool spare, unbrokenIce, canRevive;
    };
    // full conveyor: only a spare carrier helps
    for (auto c : {Case{true, false, true}, Case{false, true, false}, Case{true, true, true}}) {
        capacity->spare = c.spare;
        ice[0].broken = !c.unbrokenIce;
        EXPECT_EQ(revive->CanRevive(), c.canRevive) << c.spare << c.unbrokenIce;
    }
    bus->Publish(ReviveMessage{LoseReason::ConveyorFull, true});
    EXPECT_EQ(capacity->increases, 1);
    EXPECT_EQ(ice[0].breaks, 0);

    // a stall: only unbroken ice helps
    Empty(world->GetPool<CarrierView>().Get(world->GetPool<CarrierView>().EntityAt(0)).Behaviour);
    // With the slot cleared, the board is left with the two greens of the carrier added next. That
    // is too few to fill a carrier, so the stall is the only loss that can follow.
    a->RemoveBlock(a->GetFirstBlock());
    a->RemoveBlock(a->GetFirstBlock());
    AddCarrier("GG");
    machine->RequestStateChange(std::string("GamePlayingState"));
    Seconds(0.2f);
    ASSERT_EQ(State(), "GameReviveState");
    ASSERT_EQ(lose->GetLoseReason(), LoseReason::CantCompleteCarrier);
    for (auto c : {Case{true, false, false}, Case{false, false, false}, Case{false, true, true}}) {
        capacity->spare = c.spare;
        ice[0].broken = !c.unbrokenIce;
        EXPECT_EQ(revive->CanRevive(), c.canRevive) << c.spare << c.unbrokenIce;
    }
    bus->Publish(ReviveMessage{LoseReason::CantCompleteCarrier, false});
    EXPECT_EQ(ice[0].breaks, 1);
    EXPECT_EQ(capacity->increases, 1);
}

TEST_F(OutcomeTest, WinWhenEveryCarrierIsEmptyOrCompleteAndTheConveyorIsClear) {
    Begin();
    AddCarrier("RRRR");  // complete
    AddCarrier("");
    auto* partial = AddCarrier("GGB");
    auto* hidden = AddCarrier("BB");
    hidden->SetShown(false);
    auto* a = AddSlot();
    auto* b = AddSlot(true);
    Load(a, 'G');
    Load(b, 'G');
    Settle();
    // 3 + 2 + 2 blocks still to place over M = 4
    EXPECT_EQ(win->RemainingCarrierCount(), 1);
    partial->AddBlock(NewBlock('B'), 0, false).Forget();
    // Now 4 + 2 + 2 = 8 blocks make exactly two carriers. The 7 before gave 1, so the division
    // rounds down.
    EXPECT_EQ(win->RemainingCarrierCount(), 2);

    Play();
    Empty(partial);
    Seconds(0.2f);
    EXPECT_EQ(State(), "GamePlayingState") << "blocks on the conveyor";
    a->RemoveBlock(a->GetFirstBlock());
    b->RemoveBlock(b->GetFirstBlock());
    engine::FrameLoop::Main().Run(1);
    EXPECT_EQ(State(), "GamePlayingState") << "a hidden carrier still holds a mix";
    Empty(hidden);
    engine::FrameLoop::Main().Run(1);
    EXPECT_EQ(State(), "GameWinState");
    EXPECT_EQ(win->RemainingCarrierCount(), 0);
}

// The count follows the message alone, since play is not entered here. It is stored under the
// level's number, 0 in this world.
TEST_F(OutcomeTest, ALossRaisesTheLevelsPersistedLossCount) {
    Begin();
    bus->Publish(LevelLoseMessage{});
    bus->Publish(LevelLoseMessage{});
    EXPECT_EQ(engine::PlayerPrefs::GetInt("level_0_lose_count", 0), 2);
}
