/*
 * Runs the tutorial module against a fake tutorial and fake screens, with a game state machine
 * from the same container. A test starts a play by name, steps two frames so that the fake's Play
 * is entered and waits on a completion source, then ends it by setting an answer or cancelling. It
 * then checks the task's result, the machine's state, the stored play count and how often the
 * screens opened and closed. The completion source exists only once Play has been entered, so a
 * test must start a play before touching it.
 */
#include "services/tutorial/tutorial_module.h"

#include <gtest/gtest.h>

#include "core/prefs/pref.h"
#include "core/states/game_machine.h"
#include "data/sheet_test_support.h"
#include "engine/di/container_builder.h"
#include "engine/di/lifetime_scope.h"
#include "services_fixture.h"

using namespace tidewind;
using namespace tidewind::testing;

namespace {

// The name is a template argument, so each state is a type of its own and can be registered
// separately. The argument must be a named array, as a string literal is not allowed there.
template <const char* N>
struct NamedState : GameStateBase {
    using GameStateBase::GameStateBase;
    const char* Name() const override { return N; }
    static constexpr const char* StateName = N;
};
constexpr char kBootstrap[] = "GameBootstrapState";
constexpr char kPlaying[] = "GamePlayingState";
constexpr char kTutorial[] = "GameTutorialState";
constexpr char kWin[] = "GameWinState";

// A tutorial whose play ends when the test says, with the answer the test gives.
struct FakeTutorial : ITutorial {
    std::string key = "FakeTutorial";
    int plays = 0;
    std::string stateDuringPlay;
    GameMachine* machine = nullptr;
    // Null until the first play, then replaced by each new one.
    std::shared_ptr<engine::TaskCompletionSource<bool>> end;
    std::shared_ptr<engine::LifetimeScope> scope;

    engine::Task<bool> Play(engine::CancellationToken token) override {
        ++plays;
        // Taken on entry, because the machine has moved on by the time a test looks.
        stateDuringPlay = machine ? machine->ActiveStateName() : "";
        end = std::make_shared<engine::TaskCompletionSource<bool>>();
        // The callback holds its own reference to this play's source, so a late cancellation
        // cannot end a later play. The registration is a named local so that it lives through the
        // wait below.
        auto registration = token.Register([source = end] { source->TrySetCanceled(); });
        auto wait = end->GetTask();
        bool answer = co_await wait;
        co_return answer;
    }
    void SetCustomScope(const std::shared_ptr<engine::LifetimeScope>& s) override { scope = s; }
    std::string GetSaveKey() const override { return key; }
};

struct FakeScreens : ITutorialScreens {
    FakeTutorial tutorial;
    int opened = 0, closed = 0;
    // The pointer is into this object, so the screens must outlive any play.
    ITutorial* Find(std::string_view name) override { return name == "FakeTutorial" ? &tutorial : nullptr; }
    void Open(ITutorial&) override { ++opened; }
    void Close(ITutorial&) override { ++closed; }
};

struct TutorialModuleTest : ServicesTest {
    test::FreshPrefs prefs;  // the play counter lives in the preference store
    std::shared_ptr<FakeScreens> screens = std::make_shared<FakeScreens>();
    std::shared_ptr<GameMachine> machine;
    std::shared_ptr<TutorialModule> module;

    void SetUp() override {
        ServicesTest::SetUp();
        BuildRoot([this](engine::ContainerBuilder& b) {
            b.Register<GameMachine>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
            b.Register<NamedState<kBootstrap>>(engine::Lifetime::Singleton).As<GameStateBase>();
            b.Register<NamedState<kPlaying>>(engine::Lifetime::Singleton).As<GameStateBase>();
            b.Register<NamedState<kTutorial>>(engine::Lifetime::Singleton).As<GameStateBase>();
            b.Register<NamedState<kWin>>(engine::Lifetime::Singleton).As<GameStateBase>();
            // The container shares this instance with the fixture, which lets a test read the
            // counters and end the play.
            b.RegisterInstance(std::static_pointer_cast<ITutorialScreens>(screens)).AsSelf();
            b.Register<TutorialModule>(engine::Lifetime::Singleton).AsSelf();
        });
        machine = root->Resolve<GameMachine>();
        // The tests expect a finished play to lead back to this state, so the machine is put there
        // first.
        machine->RequestStateChange(kPlaying);
        module = root->Resolve<TutorialModule>();
        screens->tutorial.machine = machine.get();
    }
    // Starts a play and steps into it.
    engine::Task<bool> Start(int playCount = 1, TutorialModule::Installation installation = {}) {
        auto task = module->TryPlay("FakeTutorial", std::move(installation), playCount);
        // Gives the module time to enter the tutorial state and reach Play; a refused request
        // leaves the fake untouched.
        Frames(2);
        return task;
    }
};

}  // namespace

TEST_F(TutorialModuleTest, APlayRunsInTheTutorialStateAndOnlyACountedOneUsesUpTheLimit) {
    struct Case {
        bool answer;
        bool counted;
    };
    // one answer per try of the same tutorial, limit 1
    for (const Case& c : {Case{false, false}, Case{false, false}, Case{true, true}}) {
        auto task = Start();
        ASSERT_TRUE(screens->tutorial.end);
        EXPECT_EQ(screens->tutorial.stateDuringPlay, kTutorial);
        EXPECT_TRUE(module->IsPlaying());
        screens->tutorial.end->TrySetResult(c.answer);
        Finish(task);
        // Only the true answer counts: the first two tries return false and leave the limit of 1
        // unused, so the third may still run.
        EXPECT_EQ(task.Result(), c.counted);
        EXPECT_EQ(machine->ActiveStateName(), kPlaying);
        EXPECT_FALSE(module->IsPlaying());
        // Cleared so that the check at the top of the next round proves a new play began, not that
        // an old source was left over.
        screens->tutorial.end.reset();
    }
    EXPECT_EQ(TutorialModule::PlayCount(screens->tutorial), 1);
    EXPECT_EQ(screens->opened, 3);
    EXPECT_EQ(screens->closed, 3);

    // played to its end once: never again
    auto again = Start();
    Finish(again);
    EXPECT_FALSE(again.Result());
    // Still 3 plays and 3 openings, so the refusal comes before the screen is opened.
    EXPECT_EQ(screens->tutorial.plays, 3);
    EXPECT_EQ(screens->opened, 3);
}

TEST_F(TutorialModuleTest, ASecondRequestWhileOnePlaysIsRefusedAtOnce) {
    auto first = Start();
    // The limit of 5 is far from used up, so only the running play can be the reason for the
    // refusal.
    auto second = module->TryPlay("FakeTutorial", {}, 5);
    ASSERT_TRUE(second.IsCompleted());
    EXPECT_FALSE(second.Result());
    EXPECT_EQ(screens->tutorial.plays, 1);
    screens->tutorial.end->TrySetResult(false);
    Finish(first);
}

TEST_F(TutorialModuleTest, ACancelledPlayIsNotCountedAndOnlyReturnsToPlayingFromTheTutorialState) {
    struct Case {
        const char* cancelledBy;  // a state entered meanwhile, or none for Cancel()
        const char* stateAfter;
    };
    for (const Case& c : {Case{nullptr, kPlaying}, Case{kWin, kWin}}) {
        machine->RequestStateChange(kPlaying);
        auto task = Start();
        ASSERT_TRUE(screens->tutorial.end);
        // leaving the tutorial state cancels the play, as the state itself does on exit
        if (c.cancelledBy) machine->RequestStateChange(c.cancelledBy);
        // Called in both cases; after the win state was entered it must not pull the machine back
        // to playing.
        module->Cancel();
        Finish(task);
        EXPECT_FALSE(task.Result());
        // With no other state entered, tutorial goes back to playing; with the win state entered
        // meanwhile, the machine stays there.
        EXPECT_EQ(machine->ActiveStateName(), c.stateAfter);
        EXPECT_FALSE(module->IsPlaying());
    }
    EXPECT_EQ(TutorialModule::PlayCount(screens->tutorial), 0);
}

TEST_F(TutorialModuleTest, AnInstallationBuildsAChildScopeTheTutorialReadsAndThatEndsWithThePlay) {
    auto value = std::make_shared<int>(27);
    auto task = Start(1, [value](engine::ContainerBuilder& b) { b.RegisterInstance(value).AsSelf(); });
    // Holds the scope past the end of the play, so its disposal can still be checked.
    auto scope = screens->tutorial.scope;
    ASSERT_TRUE(scope);
    EXPECT_EQ(*scope->Resolve<int>(), 27);
    screens->tutorial.end->TrySetResult(false);
    Finish(task);
    EXPECT_TRUE(scope->IsDisposed());
}

TEST_F(TutorialModuleTest, AnUnknownTutorialPlaysNothing) {
    auto task = module->TryPlay("NoSuchTutorial", {}, 1);
    // No frame has run, so the refusal is immediate and the state below was never left.
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_FALSE(task.Result());
    EXPECT_EQ(machine->ActiveStateName(), kPlaying);
}
