// The level HUD, its booster bar and the pause popups in the whole game booted in this process.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/home_play.h"
#include "core/bootstrap/bootstrap_scope.h"
#include "core/bootstrap/scope_h.h"
#include "core/prefs/prefs.h"
#include "core/states/game_machine.h"
#include "data/sheets/sheet_container.h"
#include "engine/datetime/date_time_offset.h"
#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/prefs/memory_preference_store.h"
#include "engine/prefs/player_prefs.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"
#include "engine/ui/selectable.h"
#include "game/game_app.h"
#include "gameplay/features/boosters.h"
#include "gameplay/outcome/outcome_messages.h"
#include "level_replay_harness.h"
#include "platform/sdk/publisher_sdk.h"
#include "screens/level/booster_bar.h"
#include "screens/level/level_popups.h"
#include "screens/level/playing_monitor.h"
#include "screens/overlays/transition_monitor.h"
#include "services/economy/economy_module.h"
#include "services/lives/life_module.h"
#include "services/scenes/scene_module.h"
#include "ui/monitors/monitors.h"

using namespace tidewind;

namespace {
namespace SCE = StatefulComponentExtensions;

// Plays a level of the booted game and clicks through its HUD and popups. Boot has to come before
// the accessors are used, because they follow the containers without null checks. Views and
// systems belong to the game that was booted, so after ResetEngine they have to be fetched again.
struct LevelHudTest : test::WholeGameTest {
    void Boot(int level) {
        ASSERT_TRUE(test::BootIntoLevel(level)) << State();
        Frames(2);
    }
    static void Frames(int n) { engine::FrameLoop::Main().Run(n); }
    engine::LifetimeScope* Root() { return ScopeH::FindScope<BootstrapScope>()->Container(); }
    Monitors& Screens() { return *Root()->Resolve<Monitors>(); }
    static std::string State() { return test::ActiveGameState(); }
    PlayingMonitor& Hud() { return *Screens().Get<PlayingMonitor>(); }
    EconomyModule& Economy() { return *Root()->Resolve<EconomyModule>(); }
    std::shared_ptr<BoosterSystem> Boosters() {
        // Comes from the container of the level scene, not from the root one, so it is to be had
        // only while a level is loaded.
        return Root()->Resolve<SceneModule>()->Container()->Resolve<BoosterSystem>();
    }
    // Runs the click handlers directly and at once, without a touch or a frame; a missing button
    // fails the test before it is dereferenced.
    static void Click(engine::Button* button) {
        ASSERT_NE(button, nullptr);
        button->onClick.Invoke();
    }
    // A view's state is taken as the last entry of its StateHistory. Unknown covers both a missing
    // view and one that has had no state set.
    static StateRole LastState(StatefulComponent* view) {
        return view && !view->StateHistory.empty() ? static_cast<StateRole>(view->StateHistory.back())
                                                   : StateRole::Unknown;
    }
    static std::string Text(StatefulComponent* view, TextRole role) {
        auto* text = SCE::GetText(view, role);
        return text ? text->Value() : "<none>";
    }
};
}  // namespace

TEST_F(LevelHudTest, TheHudShowsTheLevelNumberAndTheGoldWhilePlaying) {
    // Stored before Boot so that the economy starts from it: 123, and 200 once 77 more is added.
    engine::PlayerPrefs::SetInt("economy_item_quantity_1", 123);
    Boot(2);
    ASSERT_TRUE(Screens().IsActive<PlayingMonitor>());
    EXPECT_EQ(Text(Hud().View(), TextRole::CurrentLevel), "Level 3");
    auto* gold = Hud().GetInnerComponent(InnerComponentRole::Gold);
    EXPECT_EQ(Text(gold, TextRole::Quantity), "123");
    EconomyTransaction add;
    add.Item = Item::Gold;
    add.Units = 77;
    Economy().Add(add);
    Frames(90);  // a counter may count up
    EXPECT_EQ(Text(gold, TextRole::Quantity), "200");
}

TEST_F(LevelHudTest, ABoosterUnlocksWithItsGiftOnceAcrossRestarts) {
    const int capacityLevel = 5;  // level 6, where the capacity booster unlocks
    Boot(capacityLevel);
    // Kept for the whole test: capacity is taken from these sheets and read again after
    // ResetEngine has taken the first game down.
    auto sheets = Root()->Resolve<SheetContainer>();
    const auto& capacity = (*sheets->Boosters)[BoosterType::Capacity];
    ASSERT_EQ(capacity.UnlockLevel, capacityLevel + 1);
    EXPECT_TRUE(capacity.IsUnlocked());
    EXPECT_EQ(Economy().GetAmount(Item::CapacityBooster), capacity.FreeAtStart);
    auto* bar = Hud().Boosters();
    ASSERT_NE(bar, nullptr);
    auto state = LastState(bar->GetBoosterView(BoosterType::Capacity));
    EXPECT_TRUE(state == StateRole::Available || state == StateRole::Disabled) << static_cast<int>(state);
    EXPECT_EQ(LastState(bar->GetBoosterView(BoosterType::Shuffle)), StateRole::Lock);
    EXPECT_EQ(Text(bar->GetBoosterView(BoosterType::Capacity), TextRole::Count),
              std::to_string(capacity.FreeAtStart));

    // the same install again, and the next level: no second gift
    for (int level : {capacityLevel, capacityLevel + 1}) {
        // Starts the game over on the same stored preferences, as the store is not replaced here.
        // That lets the stock be compared across boots: a repeated gift would show as twice
        // FreeAtStart.
        GameApp::ResetEngine();
        Boot(level);
        EXPECT_EQ(Economy().GetAmount(Item::CapacityBooster), capacity.FreeAtStart) << "level " << level;
        auto s = LastState(Hud().Boosters()->GetBoosterView(BoosterType::Capacity));
        EXPECT_NE(s, StateRole::Unlock);
        EXPECT_NE(s, StateRole::Lock);
    }
}

TEST_F(LevelHudTest, TheBarSelectsAnOwnedBoosterAndBuysAMissingOneForGold) {
    const int shuffleLevel = 8;  // level 9: the shuffle booster unlocks
    Boot(shuffleLevel);
    auto* bar = Hud().Boosters();
    auto* shuffle = bar->GetBoosterView(BoosterType::Shuffle);
    ASSERT_EQ(LastState(shuffle), StateRole::Available);
    Click(SCE::GetButton(shuffle, ButtonRole::Select));
    ASSERT_TRUE(Boosters()->Selected());
    EXPECT_EQ(Boosters()->SelectedType, BoosterType::Shuffle);
    EXPECT_EQ(LastState(bar->View()), StateRole::Selected);

    Click(bar->GetButton(ButtonRole::Cancel));
    EXPECT_FALSE(Boosters()->Selected());
    EXPECT_EQ(LastState(bar->View()), StateRole::Container);
    int owned = Economy().GetAmount(Item::ShuffleBooster);
    EXPECT_EQ(owned, 2) << "a cancelled booster is not spent";

    // none owned: one tap pays the gold, adds the pack and selects it
    EconomyTransaction none;
    // Units is left at its default, so Set empties the stock; the last checks of this test read it
    // back as 0.
    none.Item = Item::ShuffleBooster;
    Economy().Set(none);
    EconomyTransaction gold;
    gold.Item = Item::Gold;
    gold.Units = 500;
    Economy().Set(gold);
    Frames(1);
    shuffle = bar->GetBoosterView(BoosterType::Shuffle);
    ASSERT_EQ(LastState(shuffle), StateRole::None);
    const auto& row = (*Root()->Resolve<SheetContainer>()->Boosters)[BoosterType::Shuffle];
    Click(SCE::GetButton(shuffle, ButtonRole::Select));
    EXPECT_EQ(Economy().GetAmount(Item::Gold), 500 - row.Cost);
    EXPECT_EQ(Economy().GetAmount(Item::ShuffleBooster), row.PurchaseUnits);
    EXPECT_TRUE(Boosters()->Selected());

    // and without the gold: nothing is bought, nothing selected
    Click(bar->GetButton(ButtonRole::Cancel));
    Economy().Set(none);
    gold.Units = row.Cost - 1;
    Economy().Set(gold);
    Frames(1);
    Click(SCE::GetButton(bar->GetBoosterView(BoosterType::Shuffle), ButtonRole::Select));
    EXPECT_EQ(Economy().GetAmount(Item::Gold), row.Cost - 1);
    EXPECT_EQ(Economy().GetAmount(Item::ShuffleBooster), 0);
    EXPECT_FALSE(Boosters()->Selected());
}

TEST_F(LevelHudTest, HomeAndRestartOnThePauseScreenOverUnlimitedLivesAndLivesLeft) {
    // Each case boots its own level and leaves it by one pause button. Without unlimited lives a
    // popup asks first and leaving costs a life: 5 becomes 4, 3 becomes 2. The last life goes from
    // 1 to 0, and there the game stays in its settings state with the refill popup up until Close
    // takes it home. With unlimited lives the player leaves at once and the count stays as it was,
    // even at 0.
    struct Case {
        const char* name;
        bool unlimited;
        int lives;
        ButtonRole button;
        bool asks;                 // the level-exit popup comes first
        const char* afterConfirm;  // state after leaving (at once, or after the confirm)
        int livesAfter;
        bool refill;  // the refill popup is offered, and closing it goes home
    } cases[] = {
        {"home, unlimited", true, 5, ButtonRole::Home, false, "GameMainMenuState", 5, false},
        {"restart, unlimited, none left", true, 0, ButtonRole::Restart, false, "GameStartState", 0, false},
        {"home, lives left", false, 5, ButtonRole::Home, true, "GameMainMenuState", 4, false},
        {"restart, lives left", false, 3, ButtonRole::Restart, true, "GameStartState", 2, false},
        {"restart, the last life", false, 1, ButtonRole::Restart, true, "GameSettingsState", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameApp::ResetEngine();
        // A new store goes in after the reset and before any preference is written, so nothing
        // stored by the case before carries over. Lives and streak are then written before Boot,
        // for the game to start with.
        engine::PlayerPrefs::SetStore(std::make_unique<engine::MemoryPreferenceStore>());
        // Play at home needs a life: the case's count is set in the level
        Prefs::Life.Set(std::max(c.lives, 1));
        Prefs::WinStreak.Set(3);
        Boot(2);
        auto lives = Root()->Resolve<LifeModule>();
        while (lives->GetCurrentLife() > c.lives) lives->SpendLife();
        // Added after the spending loop, which is to bring down a plain count: the case with 0
        // lives boots with 1 and spends it first.
        if (c.unlimited) lives->AddUnlimitedTime(engine::TimeSpan::FromMinutes(30));
        Click(Hud().GetButton(ButtonRole::Settings));
        ASSERT_EQ(State(), "GameSettingsState");
        auto* pause = Screens().Get<SettingsPopupMonitor>();
        ASSERT_TRUE(Screens().IsActive<SettingsPopupMonitor>());
        Click(pause->GetButton(c.button));
        EXPECT_EQ(Screens().IsActive<LevelExitMonitor>(), c.asks);
        if (c.asks) {
            EXPECT_EQ(State(), "GameSettingsState");
            EXPECT_EQ(lives->GetCurrentLife(), c.lives) << "asking spends nothing";
            // The wait below has two ways to end early, a state change or the refill popup. The
            // last life needs the second, as its state stays GameSettingsState and would otherwise
            // use up all 900 frames.
            Click(Screens().Get<LevelExitMonitor>()->GetButton(ButtonRole::Confirm));
            // an interstitial the policy allows comes first
            for (int i = 0;
                 i < 900 && State() == "GameSettingsState" && !Screens().IsActive<RefillLivesMonitor>(); ++i)
                Frames(1);
        }
        // The cases without a question come here straight from the click, so for them the state
        // has to change at once.
        EXPECT_EQ(State(), c.afterConfirm);
        EXPECT_EQ(lives->GetCurrentLife(), c.livesAfter);
        EXPECT_EQ(Prefs::WinStreak.Value(), 0);
        EXPECT_EQ(Screens().IsActive<RefillLivesMonitor>(), c.refill);
        if (c.refill) {
            Click(Screens().Get<RefillLivesMonitor>()->GetButton(ButtonRole::Close));
            EXPECT_EQ(State(), "GameMainMenuState");
        }
    }
}

TEST_F(LevelHudTest, PauseOutsidePlayingDoesNothingAndCloseGoesBackToPlaying) {
    Boot(2);
    Click(Hud().GetButton(ButtonRole::Settings));
    ASSERT_EQ(State(), "GameSettingsState");
    // The HUD's button can still be invoked under the pause screen; a second press must leave the
    // state as it is.
    Click(Hud().GetButton(ButtonRole::Settings));
    EXPECT_EQ(State(), "GameSettingsState");
    Click(Screens().Get<SettingsPopupMonitor>()->GetButton(ButtonRole::Close));
    EXPECT_EQ(State(), "GamePlayingState");
    EXPECT_FALSE(Screens().IsActive<SettingsPopupMonitor>());
    EXPECT_TRUE(Screens().IsActive<PlayingMonitor>());
}

// A recorded loss by a full conveyor: when the capacity booster can still help, the HUD offers
// it before the revive screen; Continue with one owned spends it (no gold) and plays on.
TEST(LevelHudGiveUp, AFullConveyorOffersTheCapacityBoosterAndContinueSpendsIt) {
    // Levels are tried in turn until one gives a recorded loss the booster can answer; that one is
    // checked in full and the rest are not run. A missing script, a replay that does not reach the
    // revive state and a board where Capacity cannot be selected are each passed over.
    for (int level : {8, 9, 10, 12, 13, 15, 29, 30, 41}) {
        // Script names count levels from 1 and pad to two digits, so level 8 is level_08_lose.txt;
        // LevelRun counts from 0 and gets 7.
        auto script = test::LevelScriptDir() / fmt::format("level_{:02}_lose.txt", level);
        if (!std::filesystem::exists(script)) continue;
        test::LevelRun run(level - 1, script);
        for (int i = 0; i < 60 * 120 && run.State() != "GameReviveState"; ++i) run.Step();
        if (run.State() != "GameReviveState") continue;
        auto* root = ScopeH::FindScope<BootstrapScope>()->Container();
        auto economy = root->Resolve<EconomyModule>();
        auto boosters = root->Resolve<SceneModule>()->Container()->Resolve<BoosterSystem>();
        if (!boosters->CanSelect(BoosterType::Capacity)) continue;  // nothing to offer here
        // Exactly one booster is put in stock, so Continue must bring it to 0 and has no reason to
        // touch the gold remembered below.
        EconomyTransaction one;
        one.Item = Item::CapacityBooster;
        one.Units = 1;
        economy->Set(one);
        int gold = economy->GetAmount(Item::Gold);
        int revives = 0;
        // Declared after revives, the bag is destroyed before the counter that its handler writes
        // to.
        engine::DisposableBag subs;
        subs += root->Resolve<engine::MessageBus>()->Subscribe<ReviveMessage>([&](const ReviveMessage& m) {
            EXPECT_EQ(m.LoseReason, LoseReason::ConveyorFull);
            EXPECT_FALSE(m.RewardedVideo);
            ++revives;
        });
        auto* hud = root->Resolve<Monitors>()->Get<PlayingMonitor>();
        for (int i = 0; i < 60 * 5 && !hud->GiveUpPanel()->gameObject()->activeSelf(); ++i) run.Step();
        ASSERT_TRUE(hud->GiveUpPanel()->gameObject()->activeSelf()) << "level " << level;
        EXPECT_FALSE(hud->Boosters()->gameObject()->activeSelf());
        auto* go = SCE::GetButton(hud->GiveUpPanel(), ButtonRole::Continue);
        ASSERT_NE(go, nullptr);
        go->onClick.Invoke();
        // No step is run after the click: the message, the spent booster, the return to playing
        // and the hidden panel must all come from the handler.
        EXPECT_EQ(revives, 1);
        EXPECT_EQ(economy->GetAmount(Item::CapacityBooster), 0);
        EXPECT_EQ(economy->GetAmount(Item::Gold), gold);
        EXPECT_EQ(run.State(), "GamePlayingState");
        EXPECT_FALSE(hud->GiveUpPanel()->gameObject()->activeSelf());
        return;
    }
    GTEST_SKIP() << "no recorded loss leaves the capacity booster usable";
}
