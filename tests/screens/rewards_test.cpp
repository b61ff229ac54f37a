/*
 * Runs the reward popups against a real economy, message bus and game machine, with saved values
 * held in memory. The fixture builds the screen layer from shipped templates and a small level
 * HUD, then tells the reward screen to use that HUD as its target in GamePlayingState. Balances
 * change at once in the economy, while the counters on screen lag behind, by a running count or a
 * hold; many checks compare the two. Time passes only through Step, so the frame counts in the
 * tests decide what has finished.
 */
#include <gtest/gtest.h>

#include "core/data_containers/core_data_assets.h"
#include "core/data_containers/data_assets.h"
#include "core/prefs/pref_cache.h"
#include "core/states/game_machine.h"
#include "data/sheet_test_support.h"
#include "engine/bus/global_message_pipe.h"
#include "engine/di/container_builder.h"
#include "engine/di/lifetime_scope.h"
#include "engine/object/game_object.h"
#include "engine/prefs/memory_preference_store.h"
#include "engine/prefs/player_prefs.h"
#include "engine/render/camera.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_assets.h"
#include "engine/ui/ui_components.h"
#include "screens/rewards/economy_monitor.h"
#include "screens/rewards/fulfill_reward_monitor.h"
#include "screens/rewards/reward_claim_monitor.h"
#include "screens/screen_types.h"
#include "services/economy/economy_module.h"
#include "services/purchasing/fulfill_purchase_handler.h"
#include "support/commit_counter.h"
#include "support/transactions.h"
#include "ui/assets/screen_data_assets.h"
#include "ui/widgets/ui_elements.h"

namespace tidewind {
namespace {

// A state of the game machine by name only.
struct NamedState : GameStateBase {
    // Kept as a bare pointer, so the text must outlive the state; string literals do.
    const char* name;
    NamedState(engine::IObjectResolver& r, const char* n) : GameStateBase(r), name(n) {}
    const char* Name() const override { return name; }
};

// The screen layer with the economy, the game machine and the screens' data assets; a level HUD
// stand-in (a view with a gold counter and a level text) is what rewards fly to while playing.
struct RewardScreensTest : ::testing::Test {
    engine::GameObject* layer = nullptr;
    Monitors* monitors = nullptr;
    std::shared_ptr<engine::LifetimeScope> root;
    std::shared_ptr<EconomyModule> economy;
    std::shared_ptr<GameMachine> machine;
    StatefulComponent* hud = nullptr;
    StatefulComponent* hudGold = nullptr;

    void SetUp() override {
        // Engine state is shared by the whole process, so leftovers of an earlier test have to go
        // before anything is created. This also drops the preference store, which is why the new
        // one is set afterwards.
        Reset();
        engine::PlayerPrefs::SetStore(std::make_unique<engine::MemoryPreferenceStore>());
        // Cleared again now that the new store is in place, so no cached value from before it is
        // read as this test's balance.
        PrefCaches::ResetCaches();
        engine::RegisterUiComponentTypes();
        RegisterWidgetTypes();
        RegisterCoreDataAssets();
        RegisterScreenDataAssets();
        RegisterScreenTypes();
        auto* cameraObject = engine::GameObject::Create("Camera");
        engine::Object::DontDestroyOnLoad(cameraObject);
        auto* camera = cameraObject->AddComponent<engine::Camera>();
        cameraObject->transform()->SetPosition({0, 0, -10});
        layer = engine::Instantiate(engine::Resources::LoadTemplate("Monitors"));
        engine::Object::DontDestroyOnLoad(layer);
        monitors = layer->GetComponent<Monitors>();

        engine::ContainerBuilder b;
        engine::RegisterMessageBus(b);
        auto sheets = test::Bake(test::ShippedResources());
        // A failed assertion here skips the test body but still runs TearDown, with root not yet
        // built.
        ASSERT_TRUE(sheets);
        b.RegisterInstance(sheets).AsSelf();
        b.RegisterInstance(DataAssets::Load<MonitorContainer>("Data/MonitorContainer")).AsSelf();
        b.RegisterInstance(DataAssets::Load<Payouts>("Data/Payouts")).AsSelf();
        b.RegisterInstance(DataAssets::Load<Shop>("Data/Shop")).AsSelf();
        b.RegisterComponent(monitors).AsSelf();
        b.RegisterComponent(camera).AsSelf();
        b.Register<EconomyModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
        b.Register<FulfillPurchaseHandler>(engine::Lifetime::Singleton).AsSelf();
        // One state per name, all registered under the base type. The tests switch between the
        // last two; the first is the one the machine starts in.
        for (const char* name : {GameMachine::StartState, "GamePlayingState", "GameWinState"})
            b.Register<GameStateBase>(engine::Lifetime::Singleton, [name](engine::IObjectResolver& r) {
                return std::make_shared<NamedState>(r, name);
            });
        b.Register<GameMachine>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
        root = b.Build();
        // The layer's own components get their services first, then MonitorScope builds the
        // screens on top of root. Monitors can hand out screens such as the reward popup only
        // after this.
        root->InjectGameObject(*layer);
        layer->GetComponent<MonitorScope>()->Build(*root);
        economy = root->Resolve<EconomyModule>();
        machine = root->Resolve<GameMachine>();

        // The HUD: gold counter (an inner view with Quantity) and the level text.
        auto* hudObject = engine::Instantiate(engine::Resources::BuildTemplate(nlohmann::json::parse(R"({
            "name": "Hud", "transform": {"type": "RectTransform"},
            "components": [{"type": "StatefulComponent",
                "texts": [{"role": "CurrentLevel", "styled": true, "styledText": {"ref": "Level"}, "localize": false}],
                "innerComponents": [{"role": "Gold", "view": {"ref": "Gold"}}]}],
            "children": [
                {"name": "Level", "transform": {"type": "RectTransform"}, "components": [{"type": "StyledText"}]},
                {"name": "Gold", "transform": {"type": "RectTransform", "anchoredPosition": [300, 800]},
                 "components": [{"type": "StatefulComponent",
                     "texts": [{"role": "Quantity", "styled": true, "styledText": {"ref": "Gold/Amount"}, "localize": false}]}],
                 "children": [{"name": "Amount", "transform": {"type": "RectTransform"}, "components": [{"type": "StyledText"}]}]}]
        })"), "test HUD"));
        hud = hudObject->GetComponent<StatefulComponent>();
        // The counter is reached through its role in the HUD, as the screens reach it. A null here
        // would make the later text checks crash, hence the assertion.
        hudGold = StatefulComponentExtensions::GetInnerComponent(hud, InnerComponentRole::Gold);
        ASSERT_NE(hudGold, nullptr);
        // GamePlayingState is the one state given a target. In GameWinState nothing is set, which
        // is what the no-flight case relies on.
        Reward()->SetTargetViews("GamePlayingState", {hud, {}});
    }
    void TearDown() override { Reset(); }
    // Runs from the users to what they use: tweens and services can still refer to views, so they
    // end before the scenes, resources and sprites are reset. It must also work when nothing has
    // been built, as in the first SetUp, hence the check on root.
    void Reset() {
        engine::Tween::CancelAll();
        if (root) root->Dispose();
        root.reset();
        engine::FrameLoop::Main().Reset();
        engine::SceneManager::Reset();
        engine::GlobalMessagePipe::Reset();
        engine::Resources::Reset();
        engine::Sprites::Reset();
        engine::Time::Reset();
        DataAssets::ResetCache();
        engine::PlayerPrefs::SetStore(nullptr);
        PrefCaches::ResetCaches();
    }
    // One step is 1/60 s, so 60 frames make one second of game time.
    static void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine::FrameLoop::Main().Step(1.0f / 60);
    }
    FulfillRewardMonitor* Reward() { return monitors->Get<FulfillRewardMonitor>(); }
    EconomyMonitor* Counters() { return monitors->Get<EconomyMonitor>(); }
    static std::string Quantity(StatefulComponent* view) {
        return StatefulComponentExtensions::GetText(view, TextRole::Quantity)->Value();
    }
};

TEST(RewardArrange, BoostersSpreadThenGoldFirstAndLifeSecond) {
    using P = std::vector<FulfillPayout>;
    // In the last case the bundle spreads in place to Undo, Shuffle, Capacity, Gold, Life.
    // Swapping Gold to the front gives Gold, Shuffle, Capacity, Undo, Life; swapping Life into
    // second place gives Gold, Life, Capacity, Undo, Shuffle. The boosters' order therefore
    // depends on the swaps and is not sorted.
    struct Case {
        P in, out;
    } cases[] = {
        {{}, {}},
        {{{Item::Boosters, 2}},
         {{Item::UndoBooster, 2}, {Item::ShuffleBooster, 2}, {Item::CapacityBooster, 2}}},
        {{{Item::CapacityBooster, 1}, {Item::Life, 30}, {Item::Gold, 100}},
         {{Item::Gold, 100}, {Item::Life, 30}, {Item::CapacityBooster, 1}}},
        {{{Item::Life, 60}}, {{Item::Life, 60}}},
        // Each swap moves what stood first further back.
        {{{Item::Boosters, 1}, {Item::Gold, 500}, {Item::Life, 60}},
         {{Item::Gold, 500}, {Item::Life, 60}, {Item::CapacityBooster, 1}, {Item::UndoBooster, 1},
          {Item::ShuffleBooster, 1}}},
    };
    for (auto& c : cases) EXPECT_EQ(FulfillRewardMonitor::Arrange(c.in), c.out);
}

TEST_F(RewardScreensTest, AnEmptyRevealReturnsAtOnceAndShowsNothing) {
    auto task = Reward()->Show({}, 0);
    // With no popup there is no close to wait for, so a task left pending would hang a caller that
    // awaits it.
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_FALSE(monitors->IsActive<FulfillRewardMonitor>());
}

TEST_F(RewardScreensTest, CountersHoldTheOldBalanceUntilTheRewardLandsOrThePopupCloses) {
    struct Case {
        const char* state;
        bool flies;  // a target on this screen
    } cases[] = {{"GamePlayingState", true}, {"GameWinState", false}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.state);
        machine->RequestStateChange(c.state);
        // Puts the balance back to 100 for each round; the first round leaves it at 150.
        economy->Set(test::Units(Item::Gold, 100));
        Counters()->AddItemView(Item::Gold, hudGold, "in_game");
        // Writes the balance into the view directly, so the text is right before any frame has
        // run.
        Counters()->UpdateViews(Item::Gold);
        EXPECT_EQ(Quantity(hudGold), "100");

        // The caller's side of the contract: intercept, show, grant.
        economy->EnableUpdateInterceptor(Item::Gold);
        auto shown = Reward()->Show({{Item::Gold, 50}}, 0.5f);
        root->Resolve<FulfillPurchaseHandler>()->HandleFreePayout({Item::Gold, 50}, "test");
        // Only the display is held back: the balance itself is already 150, so closing the game
        // now would not lose the reward from the economy's amount.
        EXPECT_EQ(economy->GetAmount(Item::Gold), 150);
        // Three seconds, enough for the reveal to settle. The popup must still be open, as it
        // waits for the claim button.
        Step(180);
        EXPECT_TRUE(monitors->IsActive<FulfillRewardMonitor>());
        ASSERT_EQ(Reward()->Shown().size(), 1u);
        EXPECT_EQ(Quantity(Reward()->Shown()[0].first.Get()), "50");
        EXPECT_EQ(Quantity(hudGold), "100");  // held back

        // Claim ends the reveal: with a target the items fly to the HUD, without one the popup
        // closes within this call.
        Reward()->GetButton(ButtonRole::Claim)->onClick.Invoke();
        if (!c.flies) {
            // Nothing can fly: the popup closes at once and the held balance counts up.
            EXPECT_FALSE(monitors->IsActive<FulfillRewardMonitor>());
        } else {
            // A sixth of a second, short enough to look at the counter in mid-flight.
            Step(10);
            EXPECT_EQ(Quantity(hudGold), "100");  // still flying
        }
        // While the reward flies the hold stays on; with no flight it was lifted together with the
        // popup.
        EXPECT_EQ(economy->IsUpdateIntercepted(Item::Gold), c.flies);
        // Four seconds cover both the flight and the count from 100 to 150. Afterwards the hold
        // must be gone in either case, or later gold changes would not show.
        Step(240);
        EXPECT_FALSE(monitors->IsActive<FulfillRewardMonitor>());
        EXPECT_TRUE(shown.IsCompleted());
        EXPECT_FALSE(economy->IsUpdateIntercepted(Item::Gold));
        EXPECT_EQ(Quantity(hudGold), "150");
    }
}

TEST_F(RewardScreensTest, ARunningCountIsCutWhereItStandsAndCountsOnFromTheNewChange) {
    economy->Set(test::Units(Item::Gold, 0));
    Counters()->AddItemView(Item::Gold, hudGold, "in_game");
    economy->Add(test::Units(Item::Gold, 100));
    // Half a second lands inside the count from 0 to 100, so the text must be strictly between the
    // two.
    Step(30);
    int mid = std::stoi(Quantity(hudGold));
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, 100);
    // The balance drops from 100 to 60 while the first count is still running. The new count
    // replaces it and starts from 100, not from the number on screen, so the text jumps up before
    // it runs down.
    economy->TryConsume(test::Units(Item::Gold, 40));
    EXPECT_EQ(Quantity(hudGold), "100");  // from the consume's previous amount
    Step(70);
    EXPECT_EQ(Quantity(hudGold), "60");
}

TEST_F(RewardScreensTest, ClaimGrantsTheItemsFreeOnceAndRunsTheListenersOnce) {
    auto* claim = monitors->Get<RewardClaimMonitor>();
    // The starting gold is read, not assumed to be 0, and the grant is checked as a difference.
    int heard = 0, gold = economy->GetAmount(Item::Gold);
    claim->AddClaimListener([&] { ++heard; });
    claim->Show({"Gift", "For you", {{Item::Gold, 25}, {Item::UndoBooster, 2}}, "daily_gift"});
    EXPECT_TRUE(monitors->IsActive<RewardClaimMonitor>());
    EXPECT_EQ(claim->GetText(TextRole::Title)->Value(), "Gift");
    claim->GetButton(ButtonRole::Claim)->onClick.Invoke();
    // A second press, as from a quick double tap: it must neither grant the items again nor call
    // the listener again.
    claim->GetButton(ButtonRole::Claim)->onClick.Invoke();
    EXPECT_EQ(economy->GetAmount(Item::Gold), gold + 25);
    EXPECT_EQ(economy->GetAmount(Item::UndoBooster), 2);
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(monitors->IsActive<RewardClaimMonitor>());
}

// The reward and what its listener marks (the day's gift taken) are one commit: a kill leaves
// both or neither, never a gift paid twice or marked taken unpaid.
TEST_F(RewardScreensTest, AClaimedRewardAndItsMarkAreOneCommit) {
    auto owned = std::make_unique<test::CommitCounter>();
    // Ownership moves to PlayerPrefs in the next step, so this pointer is good only until the
    // store is replaced at the end of the test.
    auto* counter = owned.get();
    engine::PlayerPrefs::SetStore(std::move(owned));
    auto* claim = monitors->Get<RewardClaimMonitor>();
    claim->AddClaimListener([] { engine::PlayerPrefs::SetInt("GiftTaken", 1); });
    claim->Show({"Gift", "For you", {{Item::Gold, 25}}, "daily_gift"});
    // Zeroed after Show, so that only what the claim itself writes is counted.
    counter->commits = counter->loose = 0;
    claim->GetButton(ButtonRole::Claim)->onClick.Invoke();
    EXPECT_EQ(counter->loose, 0);
    // Both the gold and the GiftTaken mark set by the listener have to be inside this one commit,
    // so the listener must run before the claim's commit ends.
    EXPECT_EQ(counter->commits, 1);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("GiftTaken"), 1);
    engine::PlayerPrefs::SetStore(nullptr);
}

}  // namespace
}  // namespace tidewind
