/*
 * Drives a GameMachine with two recording states and checks the order of exit and enter work,
 * re-entry, cancelled waits and unknown names. The states and two bus subscriptions write into one
 * shared Journal, so a single list shows how messages and state hooks interleave. The fixture
 * builds the container, resolves the machine and then subscribes, so each test begins in the
 * bootstrap state.
 */
#include "core/states/game_machine.h"

#include <gtest/gtest.h>

#include "engine/async/loop_awaiters.h"
#include "engine/bus/message_bus.h"
#include "engine/di/lifetime_scope.h"
#include "engine/time/frame_loop.h"

using namespace tidewind;

namespace {
struct Journal {
    std::vector<std::string> lines;
};

// N must point to a named array with static storage, since a string literal cannot be a template
// argument. Each array also yields a distinct type, which the container needs to tell the states
// apart.
template <const char* N>
struct TestState : GameStateBase {
    static constexpr const char* StateName = N;
    explicit TestState(engine::IObjectResolver& r) : GameStateBase(r), journal(r.Resolve<Journal>()) {}
    const char* Name() const override { return N; }
    void OnEnter() override {
        GameStateBase::OnEnter();
        journal->lines.push_back(std::string("enter ") + N);
    }
    void OnExit() override {
        GameStateBase::OnExit();
        journal->lines.push_back(std::string("exit ") + N);
    }
    std::shared_ptr<Journal> journal;
};
constexpr char kBoot[] = "GameBootstrapState";
constexpr char kPlay[] = "GamePlayingState";
using BootState = TestState<kBoot>;
using PlayState = TestState<kPlay>;

struct GameMachineTest : ::testing::Test {
    void SetUp() override {
        engine::FrameLoop::Main().Reset();
        engine::ContainerBuilder b;
        b.RegisterInstance(std::make_shared<Journal>());
        b.RegisterInstance(std::make_shared<engine::MessageBus>());
        b.Register<GameMachine>(engine::Lifetime::Singleton);
        b.Register<BootState>(engine::Lifetime::Singleton).AsSelf().As<GameStateBase>();
        b.Register<PlayState>(engine::Lifetime::Singleton).AsSelf().As<GameStateBase>();
        scope = b.Build();
        machine = scope->Resolve<GameMachine>();
        journal = scope->Resolve<Journal>();
        auto bus = scope->Resolve<engine::MessageBus>();
        subs.push_back(bus->Subscribe<GameStateEnterMessage>(
            [this](auto& m) { journal->lines.push_back(std::string("msg enter ") + m.State->Name()); }));
        subs.push_back(bus->Subscribe<GameStateExitMessage>(
            [this](auto& m) { journal->lines.push_back(std::string("msg exit ") + m.State->Name()); }));
        // Anything logged while the machine was being resolved is dropped, so a test sees just the
        // lines its own requests cause.
        journal->lines.clear();
    }
    void TearDown() override {
        // The callbacks capture this fixture, so they are dropped before the scope is disposed and
        // cannot run during that disposal.
        subs.clear();
        scope->Dispose();
        engine::FrameLoop::Main().Reset();
    }
    std::shared_ptr<engine::LifetimeScope> scope;
    std::shared_ptr<GameMachine> machine;
    std::shared_ptr<Journal> journal;
    std::vector<engine::Subscription> subs;
};
}  // namespace

TEST_F(GameMachineTest, StartsInBootstrapAndChangesCompleteBeforeReturning) {
    EXPECT_TRUE(machine->IsInState<BootState>());
    machine->RequestStateChange<PlayState>();
    // No frame runs between the request and this check, so the whole change must happen inside the
    // call.
    EXPECT_EQ(journal->lines,
              (std::vector<std::string>{"msg exit GameBootstrapState", "exit GameBootstrapState",
                                        "msg enter GamePlayingState", "enter GamePlayingState"}));
    EXPECT_TRUE(machine->IsInState<PlayState>());
    EXPECT_FALSE(machine->IsTransitionPending());
}

TEST_F(GameMachineTest, SameStateByTypeIsIgnoredByNameReentered) {
    machine->RequestStateChange<BootState>();
    EXPECT_TRUE(journal->lines.empty());
    machine->RequestStateChange("GameBootstrapState");
    EXPECT_EQ(journal->lines.size(), 4u);
    EXPECT_EQ(journal->lines.back(), "enter GameBootstrapState");
}

TEST_F(GameMachineTest, LeavingAStateCancelsItsPendingWaits) {
    auto* boot = static_cast<GameStateBase*>(machine->ActiveState());
    bool ranLate = false;
    auto flow = [&]() -> engine::Task<> {
        co_await engine::Delay(1.0f, false, boot->ExitToken());
        ranLate = true;
    };
    // The lambda stays a named local: a coroutine lambda's captures live in the closure, which
    // must outlast the suspended task.
    auto step = flow();
    machine->RequestStateChange<PlayState>();
    // Gives a wait that survived the change frames in which to resume; ranLate would then reveal
    // it.
    engine::FrameLoop::Main().Run(120);
    EXPECT_TRUE(step.IsCanceled());
    EXPECT_FALSE(ranLate);
}

TEST_F(GameMachineTest, UnknownNameChangesNothing) {
    machine->RequestStateChange("NoSuchState");
    EXPECT_TRUE(machine->IsInState<BootState>());
    EXPECT_TRUE(journal->lines.empty());
}
