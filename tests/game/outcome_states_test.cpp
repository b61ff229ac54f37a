#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "core/bootstrap/bootstrap_scope.h"
#include "core/bootstrap/scope_h.h"
#include "core/prefs/prefs.h"
#include "core/states/game_machine.h"
#include "engine/bus/message_bus.h"
#include "engine/input/input_script.h"
#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/prefs/memory_preference_store.h"
#include "engine/prefs/player_prefs.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"
#include "game/game_app.h"
#include "gameplay/level/level_messages.h"
#include "platform/sdk/publisher_sdk.h"
#include "screens/home/home_monitor.h"
#include "screens/level/playing_monitor.h"
#include "screens/outcome/lose_monitors.h"
#include "screens/outcome/win_monitor.h"
#include "screens/overlays/transition_monitor.h"
#include "screens/shop/shop_monitor.h"
#include "services/economy/economy_module.h"
#include "services/interaction/interaction_module.h"
#include "services/views/outcome_screens.h"
#include "support/home_play.h"

using namespace tidewind;

namespace {

// A gold balance to set, every other field of the transaction left at its default.
EconomyTransaction GoldBalance(int units) {
    EconomyTransaction t;
    t.Item = Item::Gold;
    t.Units = units;
    return t;
}
// The whole game booted in this process, played through its outcome states.
struct OutcomeStatesTest : test::WholeGameTest {
    engine::DisposableBag subs;
    std::vector<std::unique_ptr<engine::InputScriptPlayer>> taps;

    void TearDown() override {
        subs.Dispose();
        taps.clear();
        WholeGameTest::TearDown();
    }
    void Boot(int level) {
        test::StartGame(level);
        PlayUntilPlaying(600);
        ASSERT_EQ(State(), "GamePlayingState");
    }
    // Playing, with the scene curtain opened (it holds the board's touches while it is on).
    // The first two levels' tutorials are left at once, as leaving their state does.
    void PlayUntilPlaying(int frames) {
        for (int i = 0; i < frames && (State() != "GamePlayingState" || CurtainOn()); ++i) {
            // from the home page the player presses Play
            test::PressPlayAtHome();
            engine::FrameLoop::Main().Run(1);
            if (State() == "GameTutorialState") Machine().RequestStateChange("GamePlayingState");
        }
    }
    static bool CurtainOn() { return test::CurtainOn(); }
    engine::LifetimeScope* Root() { return ScopeH::FindScope<BootstrapScope>()->Container(); }
    GameMachine& Machine() { return *Root()->Resolve<GameMachine>(); }
    static std::string State() { return test::ActiveGameState(); }
    ILevelOutcomeScreens& Screens() { return *Root()->Resolve<ILevelOutcomeScreens>(); }
    Monitors& Layer() { return *Root()->Resolve<Monitors>(); }
    // A tap on the shown button of the role, as an input script's `tap button` line makes it.
    void TapButton(const std::string& role) {
        taps.push_back(std::make_unique<engine::InputScriptPlayer>(
            engine::InputScript::Parse("0 tap button " + role, "test")));
        taps.back()->Start();
        engine::FrameLoop::Main().Run(2);
    }
    // Waits for the win screen's reveal: Continue takes taps from then on.
    bool WinRevealed(float seconds = 12) {
        auto* variant = Layer().Get<WinMonitor>()->GetComponent<WinStandartVariant>();
        for (int i = 0; i < seconds * 60 && !variant->IsRevealed(); ++i) engine::FrameLoop::Main().Run(1);
        return variant->IsRevealed();
    }
    bool WaitFor(const std::string& state, float seconds) {
        for (int i = 0; i < seconds * 60 && State() != state; ++i) engine::FrameLoop::Main().Run(1);
        return State() == state;
    }
    engine::MessageBus& Bus() { return *Root()->Resolve<engine::MessageBus>(); }
    bool TouchesRestricted() { return Root()->Resolve<InteractionModule>()->IsInteractionRestricted(); }
    static void Seconds(float s) { engine::FrameLoop::Main().Run(static_cast<int>(s * 60 + 0.5f)); }
    // A full conveyor first offers the capacity booster on the HUD's panel: the player gives up
    // there, and the revive screen comes.
    void GiveUpOnTheHudPanel() {
        auto* hud = Layer().TryGet<PlayingMonitor>();
        if (!hud || !hud->GiveUpPanel() || !hud->GiveUpPanel()->gameObject()->activeInHierarchy()) return;
        TapButton("GiveUp");
        Seconds(2.0f);
    }
};
}  // namespace

TEST_F(OutcomeStatesTest, ALossSpendsALifeBeforeItIsAnnouncedAndTheStoreKeepsIt) {
    Boot(0);
    Prefs::WinStreak.Set(3);
    int lifeSeen = -1, streakSeen = -1;
    subs += Bus().Subscribe<LevelLoseMessage>([&](auto&) {
        lifeSeen = Prefs::Life.Value();
        streakSeen = Prefs::WinStreak.Value();
    });
    Machine().RequestStateChange(std::string("GameLoseState"));
    EXPECT_EQ(lifeSeen, 4);
    EXPECT_EQ(streakSeen, 0);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Life", -1), 4) << "written through to the store";
    EXPECT_EQ(engine::PlayerPrefs::GetInt("level_0_lose_count", 0), 1);
    EXPECT_TRUE(TouchesRestricted()) << "the board is off under the lose screen";
    EXPECT_TRUE(Layer().IsActive<LoseMonitor>());
    // Try again retries while a life is left
    TapButton("TryAgain");
    PlayUntilPlaying(300);
    EXPECT_EQ(State(), "GamePlayingState");
    // the guided first level takes taps only on its tutorial's carrier
    EXPECT_EQ(TouchesRestricted(), Prefs::Level.Value() <= 1);
}

TEST_F(OutcomeStatesTest, ReviveWithNothingToHelpGoesOnToTheLoss) {
    // spares left visible: nothing for the capacity revive to switch on
    Prefs::DisableCapacity.Set(true);
    Boot(3);
    ASSERT_FALSE(TouchesRestricted());
    Machine().RequestStateChange(std::string("GameReviveState"));
    EXPECT_TRUE(TouchesRestricted()) << "at once, before the lose pause";
    Seconds(0.9f);
    EXPECT_EQ(State(), "GameReviveState") << "a second of lose pause first";
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
    Seconds(1.0f);
    EXPECT_EQ(engine::Time::timeScale(), 0.0f) << "slowed to a stop";
    // no spare carrier after a full conveyor: no revive to offer
    EXPECT_EQ(State(), "GameLoseState");
    EXPECT_EQ(Prefs::Life.Value(), 4);
}

TEST_F(OutcomeStatesTest, AWinRaisesStreakAndLevelBeforeTheScreen) {
    Boot(3);
    Prefs::MaxWinStreak.Set(5);
    int streakSeen = -1;
    std::vector<RewardInfo> rewardsSeen;
    subs += Bus().Subscribe<LevelWinMessage>([&](const LevelWinMessage& m) {
        streakSeen = m.WinStreak;
        rewardsSeen = *m.Rewards;
        // an event's extra reward, which the win screen does not list
        m.Rewards->push_back({Item::Life, 1});
    });
    Machine().RequestStateChange(std::string("GameWinState"));
    EXPECT_EQ(streakSeen, 1);
    EXPECT_EQ(Prefs::MaxWinStreak.Value(), 5) << "only a higher streak moves the record";
    ASSERT_EQ(rewardsSeen.size(), 1u);
    EXPECT_EQ(rewardsSeen[0].Item, Item::Gold);
    EXPECT_EQ(Prefs::Level.Value(), 4);
    Seconds(1.4f);
    EXPECT_EQ(Screens().Results().Level, 0) << "the screen waits 1.5 s";
    Seconds(0.2f);
    EXPECT_EQ(Screens().Results().Level, 4);
    ASSERT_TRUE(Screens().Results().Rewards);
    EXPECT_EQ(Screens().Results().Rewards->size(), 1u) << "the life entry is dropped";
    auto economy = Root()->Resolve<EconomyModule>();
    int gold = economy->GetAmount(Item::Gold);
    ASSERT_TRUE(WinRevealed());
    EXPECT_EQ(economy->GetAmount(Item::Gold), gold) << "nothing is granted before Continue";
    TapButton("Continue");
    EXPECT_EQ(economy->GetAmount(Item::Gold), gold + rewardsSeen[0].Quantity);
    // with no main-menu offset every win goes home
    EXPECT_TRUE(WaitFor("GameMainMenuState", 5));
}

TEST_F(OutcomeStatesTest, TheFirstTwoLevelsLeaveWithoutTheWinScreen) {
    for (int level : {0, 1}) {
        SCOPED_TRACE(level);
        TearDown();
        SetUp();
        Boot(level);
        Machine().RequestStateChange(std::string("GameWinState"));
        EXPECT_EQ(Prefs::Level.Value(), level + 1);
        EXPECT_TRUE(TouchesRestricted());
        Seconds(3.0f);
        EXPECT_EQ(Screens().Results().Level, 0) << "the camera transition starts the next level";
        // the second level opens with its tutorial
        EXPECT_EQ(State(), Prefs::Level.Value() == 1 ? "GameTutorialState" : "GamePlayingState");
        // the next level takes taps; the second is guided, only its tutorial's carrier
        EXPECT_EQ(TouchesRestricted(), Prefs::Level.Value() <= 1) << "the next level takes taps";
    }
}

namespace {
// Which writes reach the store together: one entry per commit (a write outside a batch is
// its own commit).
struct CommitLog : engine::MemoryPreferenceStore {
    std::vector<std::set<std::string>> commits;
    std::set<std::string> open;
    int depth = 0;
    void Note(std::string_view key) {
        if (depth)
            open.emplace(key);
        else
            commits.push_back({std::string(key)});
    }
    void SetInt(std::string_view k, int v) override { MemoryPreferenceStore::SetInt(k, v), Note(k); }
    void SetFloat(std::string_view k, float v) override { MemoryPreferenceStore::SetFloat(k, v), Note(k); }
    void SetString(std::string_view k, std::string_view v) override {
        MemoryPreferenceStore::SetString(k, v), Note(k);
    }
    void DeleteKey(std::string_view k) override { MemoryPreferenceStore::DeleteKey(k), Note(k); }
    void BeginBatch() override { ++depth; }
    void CommitBatch() override {
        if (--depth == 0 && !open.empty()) commits.push_back(std::exchange(open, {}));
    }
    // The commit that wrote `key` last.
    std::set<std::string> With(const std::string& key) const {
        for (auto it = commits.rbegin(); it != commits.rend(); ++it)
            if (it->contains(key)) return *it;
        return {};
    }
};
}  // namespace

TEST_F(OutcomeStatesTest, AWinCommitsWholeAndItsGoldIsGrantedOnceEvenAfterARestart) {
    auto owned = std::make_unique<CommitLog>();
    auto* store = owned.get();
    engine::PlayerPrefs::SetStore(std::move(owned));
    Boot(3);
    int reward = 0;
    subs += Bus().Subscribe<LevelWinMessage>(
        [&](const LevelWinMessage& m) { reward = m.Rewards->at(0).Quantity; });
    Machine().RequestStateChange(std::string("GameWinState"));
    ASSERT_GT(reward, 0);
    std::set<std::string> win = store->With("Level");
    for (const char* key : {"WinStreak", "MaxWinStreak", "PendingWinRewards"})
        EXPECT_TRUE(win.contains(key)) << key << " commits with the level advance";
    EXPECT_EQ(store->depth, 0);
    ASSERT_TRUE(engine::PlayerPrefs::HasKey("PendingWinRewards"));
    int gold = Root()->Resolve<EconomyModule>()->GetAmount(Item::Gold);

    // killed before the win screen paid: the next start pays
    subs.Dispose();
    GameApp::ResetEngine();
    Boot(4);
    auto economy = Root()->Resolve<EconomyModule>();
    EXPECT_EQ(economy->GetAmount(Item::Gold), gold + reward);
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("PendingWinRewards"));
    EXPECT_TRUE(store->With("economy_item_quantity_1").contains("PendingWinRewards"))
        << "paid and forgotten in one commit";

    // a win whose screen pays: paid once, nothing left for the next start
    int second = 0;
    subs += Bus().Subscribe<LevelWinMessage>(
        [&](const LevelWinMessage& m) { second = m.Rewards->at(0).Quantity; });
    Machine().RequestStateChange(std::string("GameWinState"));
    ASSERT_TRUE(WinRevealed());
    TapButton("Continue");
    EXPECT_EQ(economy->GetAmount(Item::Gold), gold + reward + second);
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("PendingWinRewards"));
    GameApp::ResetEngine();
    Boot(5);
    EXPECT_EQ(Root()->Resolve<EconomyModule>()->GetAmount(Item::Gold), gold + reward + second);
}

TEST_F(OutcomeStatesTest, RevivesForGoldCostReviveThenSecondReviveInOneLevelLoadAndPlayOn) {
    Boot(3);
    auto economy = Root()->Resolve<EconomyModule>();
    economy->Set(GoldBalance(5000));
    auto* variant = Layer().Get<ReviveMonitor>()->GetComponent<ReviveMultiplePageVariant>();
    std::vector<ReviveMessage> revives;
    subs += Bus().Subscribe<ReviveMessage>([&](const ReviveMessage& m) { revives.push_back(m); });
    int gold = 5000;
    for (int price : {900, 1500}) {
        SCOPED_TRACE(price);
        Machine().RequestStateChange(std::string("GameReviveState"));
        Seconds(2.0f);
        GiveUpOnTheHudPanel();
        ASSERT_TRUE(Layer().IsActive<ReviveMonitor>()) << State();
        EXPECT_EQ(variant->Prices().Current().Units, price);
        TapButton("Revive");
        EXPECT_EQ(economy->GetAmount(Item::Gold), gold - price);
        gold -= price;
        EXPECT_EQ(State(), "GamePlayingState") << "play goes on";
    }
    ASSERT_EQ(revives.size(), 2u);
    EXPECT_FALSE(revives[0].RewardedVideo);
}

TEST_F(OutcomeStatesTest, AReviveShortOfGoldStaysOnTheScreenAndGivingUpLoses) {
    Boot(3);
    Root()->Resolve<EconomyModule>()->Set(GoldBalance(10));
    Machine().RequestStateChange(std::string("GameReviveState"));
    Seconds(2.0f);
    GiveUpOnTheHudPanel();
    ASSERT_TRUE(Layer().IsActive<ReviveMonitor>());
    TapButton("Revive");
    EXPECT_EQ(State(), "GameReviveState");
    EXPECT_EQ(Root()->Resolve<EconomyModule>()->GetAmount(Item::Gold), 10);
    // the shop offers the gold on top; closed, the revive screen is there again
    ASSERT_TRUE(Layer().IsActive<ShopMonitor>());
    TapButton("Close");
    EXPECT_TRUE(Layer().IsActive<ReviveMonitor>());
    TapButton("GiveUp");
    // the continue page tells what giving up costs; Close there gives up for good
    TapButton("Close");
    EXPECT_EQ(State(), "GameLoseState");
    EXPECT_FALSE(Prefs::ReturnHome.Value()) << "no event page was shown";
    EXPECT_TRUE(Layer().IsActive<LoseMonitor>());
}

TEST_F(OutcomeStatesTest, ATapOnAButtonThatIsNotShownLogsOneWarning) {
    Boot(3);
    engine::LogCapture log;
    TapButton("Continue");
    int warnings = 0;
    for (const auto& e : log.Entries())
        warnings += e.level == engine::LogLevel::Warning &&
                    e.text.find("no button Continue is shown") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(State(), "GamePlayingState");
}

// The fail offer on the revive screen's continue page: priced by the store, bought through it, and
// its gold granted once, at the revive's placement.
TEST_F(OutcomeStatesTest, TheFailOfferIsPricedByTheStoreAndItsPurchaseGrantedOnce) {
    Boot(3);
    auto economy = Root()->Resolve<EconomyModule>();
    economy->Set(GoldBalance(10));
    Machine().RequestStateChange(std::string("GameReviveState"));
    Seconds(2.0f);
    GiveUpOnTheHudPanel();
    ASSERT_TRUE(Layer().IsActive<ReviveMonitor>());
    TapButton("GiveUp");  // the reason page: on to the continue page, where the offer is
    Seconds(1.0f);
    StatefulComponent* offer = nullptr;
    for (auto* view : Layer().Get<ReviveMonitor>()->gameObject()->GetComponentsInChildren<StatefulComponent>())
        if (view->gameObject()->name() == "Offer") offer = view;
    ASSERT_NE(offer, nullptr);
    auto* price = StatefulComponentExtensions::GetText(offer, TextRole::Price);
    ASSERT_NE(price, nullptr);
    EXPECT_NE(price->Value().find("0.99"), std::string::npos) << price->Value();
    TapButton("Buy");
    Seconds(3.0f);  // the store answers after 1.5 s
    EXPECT_EQ(economy->GetAmount(Item::Gold), 10 + 1000);
    Seconds(3.0f);
    EXPECT_EQ(economy->GetAmount(Item::Gold), 10 + 1000) << "granted once";
}
