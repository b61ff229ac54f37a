/*
 * Runs the progress events (weekly missions, streak tower, battle pass, collection bar) end to
 * end. A fixture boots the game into its home inside the process; the game tests then drive it
 * with bus messages, module calls and button clicks, and check balances, saved progress and what
 * the screens show. Frames advance when a test steps the frame loop, so waits are bounded frame
 * counts polled against a condition. Boot has to come first, because the helpers reach services
 * through the scope that the boot creates. One test checks the bar's timing formula with no boot
 * at all.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/bootstrap/bootstrap_scope.h"
#include "core/bootstrap/scope_h.h"
#include "core/prefs/prefs.h"
#include "core/prefs/time_provider.h"
#include "core/states/game_machine.h"
#include "core/vocabulary/extensions.h"
#include "data/sheet_test_support.h"
#include "engine/log/log.h"
#include "engine/math/rect_clip.h"
#include "engine/prefs/memory_preference_store.h"
#include "engine/prefs/player_prefs.h"
#include "engine/scene/scene_manager.h"
#include "engine/skeletal/skeleton_graphic.h"
#include "engine/time/frame_loop.h"
#include "engine/ui/rect_transform.h"
#include "game/game_app.h"
#include "gameplay/level/level_messages.h"
#include "liveops/battlepass/battle_pass.h"
#include "liveops/battlepass/battle_pass_sub_monitor.h"
#include "liveops/collectionbar/collection_bar.h"
#include "liveops/collectionbar/collection_bar_views.h"
#include "liveops/scheduler/live_ops_module.h"
#include "liveops/streaktower/streak_tower.h"
#include "liveops/streaktower/streak_tower_sub_monitor.h"
#include "liveops/weeklymissions/weekly_missions.h"
#include "liveops/weeklymissions/weekly_missions_sub_monitor.h"
#include "platform/sdk/publisher_sdk.h"
#include "screens/home/home_monitor.h"
#include "screens/home/home_navigation_monitor.h"
#include "screens/liveops/live_ops_monitor.h"
#include "screens/outcome/gift_box_element.h"
#include "screens/overlays/transition_monitor.h"
#include "screens/rewards/fulfill_reward_monitor.h"
#include "services/economy/economy_module.h"
#include "services/purchasing/fulfill_purchase_handler.h"
#include "services/purchasing/purchasing_types.h"
#include "support/home_play.h"
#include "ui/monitors/monitors.h"
#include "ui/widgets/scroll_views.h"

using namespace tidewind;

namespace {

// The whole game booted in this process into its home, past the level that opens every
// progress event's home slot, with the streak tower switched on.
struct ProgressEventsGameTest : ::testing::Test {
    // The engine is reset before the in-memory store goes in, and both happen before Boot writes
    // its preferences, so a test begins with no level, progress or claims left by an earlier one.
    void SetUp() override {
        engine::Log::SetConsoleLevel(engine::LogLevel::Error);
        GameApp::ResetEngine();
        engine::PlayerPrefs::SetStore(std::make_unique<engine::MemoryPreferenceStore>());
    }
    void TearDown() override { GameApp::ResetEngine(); }

    // Takes the list by value, so the streak tower's config is added to a copy and a test passes
    // just the sheets it wants to replace. Preferences and the clock are set before
    // GameApp::Configure, and the remote items before the SDK is initialized and the scene loads,
    // so that the first home entry already sees them.
    void Boot(platform::PublisherSdk::RemoteItems items = {}) {
        items.push_back({"StreakTowerConfig", R"({"Active": true})"});
        Prefs::Level.Set(19);
        // a Wednesday morning, inside every progress event's window (the weekly ones included)
        auto at = engine::DateTimeOffset(2026, 12, 30, 9, 0, 0, engine::TimeSpan());
        // Stores the distance from the real clock and not a frozen moment: time goes on from 09:00
        // while the test runs. With the real date instead, the event windows and the selected
        // mission day would depend on when the tests are run.
        TimeProvider::Offset.Set(at - engine::DateTimeOffset::UtcNow());
        GameApp::Configure();
        platform::PublisherSdk::Instance().SetRemoteItems(items);
        platform::PublisherSdk::Instance().Initialize();
        engine::SceneManager::LoadScene(0);
        WaitHome();
    }
    // Steps up to 1500 frames, claiming the home popup before each one, since an open popup can
    // keep home from becoming ready. It returns void because ASSERT_TRUE leaves the function it
    // stands in. On failure the message lists the state and the active screens, which shows what
    // blocked the way.
    void WaitHome() {
        for (int i = 0; i < 1500 && !HomeReady(); ++i) {
            test::ClaimHomePopup();  // the daily gold gift, claimed as a player would
            Frames(1);
        }
        ASSERT_TRUE(HomeReady()) << State() << (HostOpen() ? ", a live-op popup open" : "")
                                 << (RevealOpen() ? ", a reward reveal open" : "") << ShownScreens();
    }
    // Home counts as ready when a player could tap it: the menu state is active, the navigation is
    // visible and takes input, and no transition curtain, live-op host or reward reveal is on top.
    // The state name alone would be true too early, while the curtain is still closing the view. A
    // missing curtain counts as an inactive one.
    bool HomeReady() {
        auto* nav = Registry() ? Registry()->TryGet<HomeNavigationMonitor>() : nullptr;
        auto* curtain = Registry() ? Registry()->TryGet<TransitionMonitor>() : nullptr;
        return State() == "GameMainMenuState" && nav && nav->gameObject()->activeSelf() && nav->Layout() &&
               nav->Layout()->IsInputActive() && !(curtain && curtain->gameObject()->activeSelf()) &&
               !HostOpen() && !RevealOpen();
    }
    // Null until a bootstrap scope exists. Registry and State check for that and give null or an
    // empty name, so they can be polled during the boot.
    engine::LifetimeScope* Root() {
        auto* scope = ScopeH::FindScope<BootstrapScope>();
        return scope ? scope->Container() : nullptr;
    }
    Monitors* Registry() { return Root() ? Root()->TryResolve<Monitors>().get() : nullptr; }
    std::string State() { return Root() ? Root()->Resolve<GameMachine>()->ActiveStateName() : ""; }
    template <class T>
    std::shared_ptr<T> Get() {
        // Has no null check on the root, unlike Registry and State, so call it after Boot.
        return Root()->Resolve<T>();
    }
    std::string ShownScreens() {
        std::string names;
        if (Registry())
            for (auto* m : Registry()->ActiveMonitors()) names += ", " + m->gameObject()->name();
        return names;
    }
    bool HostOpen() { return Registry() && Registry()->IsActive<LiveOpsMonitor>(); }
    bool RevealOpen() {
        auto* reveal = Registry() ? Registry()->TryGet<FulfillRewardMonitor>() : nullptr;
        return reveal && reveal->gameObject()->activeSelf();
    }
    // Steps frames until the show task completes, for 60 at most. A timeout is recorded as a
    // failure and gives null, so callers test the returned view before they use it.
    StatefulComponent* Open(LiveOps liveOps) {
        auto task = Get<LiveOpsModule>()->Show(liveOps, LiveOpsImpressionTrigger::Manual);
        for (int i = 0; i < 60 && !task.IsCompleted(); ++i) Frames(1);
        EXPECT_TRUE(task.IsCompleted());
        return task.IsCompleted() ? task.Result() : nullptr;
    }
    void CloseHost() {
        // A click sent before the guard has run out would not close the host, and the checks that
        // follow would still find it open. The two frames after the click let the closing take
        // effect.
        Frames(40);  // past the host's close guard
        Get<LiveOpsModule>();
        if (auto* host = Registry()->Get<LiveOpsMonitor>()) host->OnCloseClicked();
        Frames(2);
    }
    static void Frames(int n) { engine::FrameLoop::Main().Run(n); }
    // A level played and left again: the next home entry runs every event's home action;
    // a reveal that opens is claimed.
    bool ReenterHome() {
        // Goes through the real level states, because the events' home actions run on entering
        // home. Waiting for GamePlayingState before asking for the menu keeps the second request
        // from overtaking the first.
        Get<GameMachine>()->RequestStateChange("GameStartState");
        for (int i = 0; i < 600 && State() != "GamePlayingState"; ++i) Frames(1);
        Get<GameMachine>()->RequestStateChange("GameMainMenuState");
        // Home has to be seen as left before its return is awaited. If it still counted as ready,
        // the next loop would end at once and no home action would have run.
        for (int i = 0; i < 600 && HomeReady(); ++i) Frames(1);
        bool revealed = false;
        for (int i = 0; i < 1500 && !HomeReady(); ++i) {
            Frames(1);
            if (!RevealOpen()) continue;
            revealed = true;
            // The reveal can be up before its Claim button is, so the click is tried again on each
            // frame until the button is active in the hierarchy. The reveal keeps HomeReady false,
            // so the loop cannot finish with one still open.
            if (auto* claim = Registry()->Get<FulfillRewardMonitor>()->GetButton(ButtonRole::Claim);
                claim && claim->gameObject()->activeInHierarchy())
                claim->onClick.Invoke();
        }
        EXPECT_TRUE(HomeReady()) << State();
        return revealed;
    }
    // Three wins counted, then the weekly missions' screen opened.
    WeeklyMissionsSubMonitor* WinThriceAndOpenMissions() {
        // The reward list of each win is dropped without being paid, so these wins move the
        // events' counters but add nothing from the list to the balances.
        for (int win = 0; win < 3; ++win)
            Get<engine::MessageBus>()->Publish(
                LevelWinMessage{ThemeType::Default, win + 1, std::make_shared<std::vector<RewardInfo>>()});
        auto* view = Open(LiveOps::WeeklyMissions);
        return view ? view->GetComponent<WeeklyMissionsSubMonitor>() : nullptr;
    }
    // Uses Set, which replaces the balance, where Add would build on the tokens left by an earlier
    // case.
    void SetTokens(int tokens) {
        EconomyTransaction t;
        t.Item = Item::CollectionBarToken;
        t.Units = tokens;
        Get<EconomyModule>()->Set(t);
    }
};

// A full bar takes 0.85 s and part of it takes its share: 0.2 to 1.0 is 0.8 * 0.85 = 0.68 s. A
// step from 0.6 to 0.8 would come to 0.17 s, so the floor of 0.4 s applies, as it does for a step
// of no length.
TEST(CollectionBarWidgetTiming, ASegmentFillsInProportionButNeverFasterThanItsFloor) {
    struct Case {
        float from, to, seconds;
    };
    for (auto c :
         {Case{0.2f, 1.0f, 0.68f}, Case{0.f, 1.f, 0.85f}, Case{0.6f, 0.8f, 0.4f}, Case{0.5f, 0.5f, 0.4f}})
        EXPECT_NEAR(CollectionBarHomeElement::SegmentSeconds(c.from, c.to), c.seconds, 1e-5)
            << c.from << " to " << c.to;
}

TEST_F(ProgressEventsGameTest, TheHomeWidgetClaimsEveryFilledMilestoneAndFillsTheBarSegmentBySegment) {
    // Small milestones of 5, 10 and 20 tokens and a payout of 25 make one win cross two of them.
    // The payout follows the theme of the level won: the Default case gets 25 and the Hard case 1.
    Boot({{"CollectionBarSheet", test::WrapRemote(R"([{"Id": 1, "Reward": "Gold:25", "Token": 5},
        {"Id": 2, "Reward": "ShuffleBooster:1", "Token": 10}, {"Id": 3, "Reward": "Gold:50", "Token": 20}])")},
          {"CollectionBarConstantsSheet",
           test::WrapRemote(R"([{"Id": "CollectionBarTokenPayout", "Value": "25"},
        {"Id": "CollectionBarTokenHardPayout", "Value": "1"}, {"Id": "CollectionBarTokenSuperHardPayout", "Value": "3"}])")}});
    // The argument true lets the search find the widget even while it is inactive.
    auto* widget = Registry()->Get<HomeMonitor>()->GetComponentInChildren<CollectionBarHomeElement>(true);
    ASSERT_NE(widget, nullptr);
    struct Case {
        const char* name;
        ThemeType theme;
        std::vector<CollectionBarHomeElement::Segment> segments;  // seconds left out
        bool revealed;
        int barTokens, barId;
    };
    // Case one: 3 + 25 = 28 tokens. Milestone 1 takes 5 and leaves 23, milestone 2 takes 10 and
    // leaves 13, which stands on milestone 3 of 20. The resting 13/20 is not a played segment, so
    // two are expected. Case two: 3 + 1 = 4 stays below 5, so milestone 1 is still current and no
    // reveal opens.
    const Case cases[] = {
        {"+25 over 3 held: two milestones filled, the third shows 13/20",
         ThemeType::Default,
         {{1, 3, 5, 5}, {2, 0, 10, 10}},
         true,
         13,
         3},
        {"+1 over 3 held: one segment, nothing to claim", ThemeType::Hard, {{1, 3, 4, 5}}, false, 4, 1},
    };
    for (const auto& c : cases) {
        // Both cases share one boot, and the first claims milestones 1 and 2. Their claim flags
        // are cleared and the tokens set back to 3 before SetupBar rebuilds the bar from them;
        // otherwise the second case would start on milestone 3.
        for (int id = 1; id <= 3; ++id) Get<SheetContainer>()->CollectionBar->Find(id)->Claim.DeleteValue();
        SetTokens(3);
        widget->SetupBar();
        // Read before the win, so the gold check below measures what this case alone has paid.
        int gold = Get<EconomyModule>()->GetAmount(Item::Gold);
        auto rewards = std::make_shared<std::vector<RewardInfo>>();
        Get<engine::MessageBus>()->Publish(LevelWinMessage{c.theme, 1, rewards});
        // The win marks the widget as out of date but does not play anything yet. The segments are
        // played on the home entry that follows.
        ASSERT_TRUE(widget->IsUpdateRequired()) << c.name;
        EXPECT_EQ(ReenterHome(), c.revealed) << c.name;
        ASSERT_EQ(widget->PlayedSegments().size(), c.segments.size()) << c.name;
        for (size_t i = 0; i < c.segments.size(); ++i) {
            const auto& played = widget->PlayedSegments()[i];
            EXPECT_EQ(played.Id, c.segments[i].Id) << c.name << " " << i;
            EXPECT_EQ(played.From, c.segments[i].From) << c.name << " " << i;
            EXPECT_EQ(played.To, c.segments[i].To) << c.name << " " << i;
            EXPECT_GE(played.Seconds, CollectionBarHomeElement::MinSegmentSeconds) << c.name << " " << i;
        }
        EXPECT_EQ(widget->CurrentTokenCount(), c.barTokens) << c.name;
        ASSERT_TRUE(widget->CurrentProgressData());
        EXPECT_EQ(widget->CurrentProgressData()->Id, c.barId) << c.name;
        EXPECT_FALSE(widget->IsInClaim()) << c.name;
        // The counters are held back while rewards are shown. An interception left behind would
        // keep the gold counter from following later changes.
        EXPECT_FALSE(Get<EconomyModule>()->IsUpdateIntercepted(Item::Gold))
            << c.name << ": counters released";
        if (c.revealed) {
            // The gold comes from milestone 1 alone; milestone 2 pays a booster. The payouts are
            // shown as one list in milestone order.
            EXPECT_EQ(Get<EconomyModule>()->GetAmount(Item::Gold), gold + 25) << c.name;
            EXPECT_EQ(widget->ShownPayouts(),
                      (std::vector<FulfillPayout>{{Item::Gold, 25}, {Item::ShuffleBooster, 1}}))
                << c.name;
        }
    }
}

TEST_F(ProgressEventsGameTest, EveryProgressEventJoinsAtHomeAndOpensItsScreenInTheHost) {
    Boot();
    struct Case {
        LiveOps liveOps;
        std::function<bool(StatefulComponent*)> isScreen;
    };
    const Case cases[] = {
        {LiveOps::WeeklyMissions,
         [](StatefulComponent* v) { return v->GetComponent<WeeklyMissionsSubMonitor>() != nullptr; }},
        {LiveOps::StreakTower,
         [](StatefulComponent* v) { return v->GetComponent<StreakTowerSubMonitor>() != nullptr; }},
        {LiveOps::BattlePass,
         [](StatefulComponent* v) { return v->GetComponent<BattlePassSubMonitor>() != nullptr; }},
        {LiveOps::CollectionBar,
         [](StatefulComponent* v) { return v->GetComponent<CollectionBarSubMonitor>() != nullptr; }},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Get<LiveOpsModule>()->IsJoined(c.liveOps)) << EnumName(c.liveOps);
        // Starts before the screen opens and is read after 30 frames, so messages from both
        // building and rendering the screen are caught. A warning is enough to fail.
        engine::LogCapture log;
        auto* view = Open(c.liveOps);
        ASSERT_NE(view, nullptr) << EnumName(c.liveOps);
        EXPECT_TRUE(HostOpen()) << EnumName(c.liveOps);
        EXPECT_TRUE(c.isScreen(view)) << EnumName(c.liveOps);
        Frames(30);  // its render steps run
        for (const auto& e : log.Entries())
            EXPECT_LT(e.level, engine::LogLevel::Warning) << EnumName(c.liveOps) << ": " << e.text;
        // The host shows one event at a time here: it is closed and checked before the next turn,
        // so HostOpen cannot be true because of the previous screen.
        CloseHost();
        EXPECT_FALSE(HostOpen()) << EnumName(c.liveOps);
    }
}

TEST_F(ProgressEventsGameTest, TheFirstStartOfAWindowCountsItsLogin) {
    // the start's login comes before the home entry that joins the weekly missions
    Boot();
    ASSERT_TRUE(Get<LiveOpsModule>()->IsJoined(LiveOps::WeeklyMissions));
    EXPECT_EQ(Get<WeeklyMissions>()->Progress().LoginCount, 1);
    // The saved value is compared as well as the live one, since a count held in memory alone
    // would be lost at the next start.
    EXPECT_EQ(Prefs::WeeklyMissionsProgress.Value().LoginCount, 1);
    ReenterHome();
    EXPECT_EQ(Get<WeeklyMissions>()->Progress().LoginCount, 1) << "one start, one login";
}

TEST_F(ProgressEventsGameTest, ThreeWinsMoveTheKeysTheBarAndTheTowerAsTheNextHomeEntryShows) {
    Boot();
    auto economy = Get<EconomyModule>();
    auto pass = Get<BattlePass>();
    auto bar = Get<CollectionBar>();
    auto tower = Get<StreakTower>();
    // Taken before the wins. Their reward lists are paid below for keys alone, so the later +30
    // can be put down to the tower's chest.
    int gold = economy->GetAmount(Item::Gold);
    for (int win = 0; win < 3; ++win) {
        // the win as the level's win state publishes it, and its screen paying the shared list
        auto rewards = std::make_shared<std::vector<RewardInfo>>();
        Get<engine::MessageBus>()->Publish(LevelWinMessage{ThemeType::Default, win + 1, rewards});
        std::vector<Item> items;
        for (const auto& r : *rewards) items.push_back(r.Item);
        EXPECT_NE(std::find(items.begin(), items.end(), Item::BattlePassKey), items.end()) << win;
        EXPECT_NE(std::find(items.begin(), items.end(), Item::CollectionBarToken), items.end()) << win;
        // Stands in for the win screen by paying the keys from the list. The bar reaches 3 tokens
        // without this loop paying them.
        for (const auto& r : *rewards)
            if (r.Item == Item::BattlePassKey) {
                EconomyTransaction t;
                t.Item = r.Item;
                t.Units = r.Quantity;
                economy->Add(t);
            }
    }
    EXPECT_EQ(pass->GetCurrentLevel(), 1) << "three keys fill the first level of 3";
    // Filling the level uses the keys up: 3 held less 3 needed leaves 0 towards the next one.
    EXPECT_EQ(pass->GetTotalKeyCount(), 0);
    EXPECT_EQ(bar->GetTotalTokenCount(), 3);
    EXPECT_EQ(tower->Save().CurrentWinStreak, 3);
    EXPECT_EQ(tower->Save().PreviousWinStreak, 0) << "the climb waits for the screen";

    // The same trip as ReenterHome, written out so that the test can stop if the level is never
    // reached and can note the chest's reveal separately from the tower's own screen.
    Get<GameMachine>()->RequestStateChange("GameStartState");
    for (int i = 0; i < 600 && State() != "GamePlayingState"; ++i) Frames(1);
    ASSERT_EQ(State(), "GamePlayingState");
    Get<GameMachine>()->RequestStateChange("GameMainMenuState");
    for (int i = 0; i < 600 && HomeReady(); ++i) Frames(1);
    // the tower's chest of stage 2 opens on this entry: the climb plays, then the reveal
    bool chestShown = false;
    for (int i = 0; i < 1500 && !HomeReady(); ++i) {
        Frames(1);
        if (RevealOpen()) {
            chestShown = true;
            if (auto* reveal = Registry()->Get<FulfillRewardMonitor>())
                if (auto* claim = reveal->GetButton(ButtonRole::Claim);
                    claim && claim->gameObject()->activeInHierarchy())
                    claim->onClick.Invoke();
        }
    }
    ASSERT_TRUE(HomeReady()) << State();
    EXPECT_TRUE(Get<LiveOpsModule>()->IsJoined(LiveOps::StreakTower));
    EXPECT_EQ(tower->Save().CurrentWinStreak, 3);
    EXPECT_TRUE(chestShown);
    // CurrentWinStreak moves with the win, PreviousWinStreak when the climb has been shown. The
    // gap between them, 0 to 3 here, is what the screen animates, and closing it keeps the same
    // climb from playing again.
    EXPECT_EQ(tower->Save().PreviousWinStreak, 3) << "the screen showed the climb";
    EXPECT_EQ(economy->GetAmount(Item::Gold), gold + 30) << "stage 2's chest";
    EXPECT_FALSE(economy->IsUpdateIntercepted(Item::Gold));
    auto* widget = Registry()->Get<HomeMonitor>()->GetComponentInChildren<CollectionBarHomeElement>(true);
    ASSERT_NE(widget, nullptr);
    EXPECT_FALSE(widget->IsInClaim());
    EXPECT_EQ(widget->CurrentTokenCount(), 3) << "the widget shows the tokens on the first milestone";
}

}  // namespace

namespace {

TEST_F(ProgressEventsGameTest, ThePassBoughtAfterItsScreenClosedIsStillOpenedAndPaidOnce) {
    Boot();
    auto pass = Get<BattlePass>();
    auto economy = Get<EconomyModule>();
    ASSERT_FALSE(pass->Premium.Value());
    FulfillPurchaseArgs args{
        "com.brolune.tidewind.battlepass", {{Item::BattlePassKey, 1}}, "T-pass", "battle_pass"};
    // The same transaction id is delivered twice, as a store may do when it repeats an unfinished
    // purchase. The pass has to open even though its screen is closed.
    for (int delivery = 0; delivery < 2; ++delivery)
        Get<engine::MessageBus>()->Publish(FulfillPurchaseMessage{args});
    EXPECT_TRUE(pass->Premium.Value()) << "no screen listened: the pass opens all the same";
    EXPECT_TRUE(Get<FulfillPurchaseHandler>()->IsFulfilled("T-pass"))
        << "the payouts are the purchase layer's";

    // with the pass open, a reached paid reward is claimed once; a second tap pays nothing
    auto* view = Open(LiveOps::BattlePass);
    ASSERT_NE(view, nullptr);
    EconomyTransaction keys;
    keys.Item = Item::BattlePassKey;
    keys.Units = 3;
    // Set replaces the balance, so the key that came with the purchase does not shift the count:
    // exactly 3 keys give level 1, which reaches row 0 and not row 1.
    economy->Set(keys);
    ASSERT_EQ(pass->GetCurrentLevel(), 1);
    int gold = economy->GetAmount(Item::Gold);
    // The first argument is the row and true picks the paid reward. The return value tells whether
    // the claim went through, so the second call on the same row must give false.
    EXPECT_TRUE(pass->Claim(0, true));
    EXPECT_FALSE(pass->Claim(0, true));
    EXPECT_FALSE(pass->Claim(1, false)) << "row 1 is not reached";
    EXPECT_GT(economy->GetAmount(Item::Gold), gold);
    CloseHost();
}

}  // namespace

namespace {

TEST_F(ProgressEventsGameTest, AMissionClaimedOnItsScreenPaysOnceAndItsBlocksFillTheBar) {
    Boot();
    auto* screen = WinThriceAndOpenMissions();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->SelectedDay(), 2) << "Monday's window, on Wednesday morning";
    // The screen opens on day 2 while the mission claimed below belongs to day 1, so that day is
    // shown first.
    screen->ShowMissions(1);
    auto economy = Get<EconomyModule>();
    int gold = economy->GetAmount(Item::Gold);
    screen->ClaimMission(1);  // day 1's "win 3": 10 blocks and 20 gold
    // The second claim stands for a double tap. The totals below, 20 gold and 10 blocks, are those
    // of a single claim.
    screen->ClaimMission(1);
    EXPECT_EQ(economy->GetAmount(Item::Gold), gold + 20);
    EXPECT_EQ(Get<WeeklyMissions>()->BlockCount(), 10);
    std::string badge;
    // The text of the badge comes back through the argument: the number of missions still to
    // claim. The mission claimed above no longer counts, which leaves the streak and two logins.
    Get<WeeklyMissions>()->CanShowNotificationBadge(badge);
    EXPECT_EQ(badge, "3")
        << "day 2's streak of three and the login of days 1 and 2 (the start's login counts)";
    Frames(30);
    CloseHost();
}

}  // namespace

namespace {

namespace Ext = StatefulComponentExtensions;

// The active elements of a view's container, in order.
std::vector<StatefulComponent*> Shown(StatefulComponent* view, ContainerRole role) {
    std::vector<StatefulComponent*> out;
    auto* list = Ext::GetContainer(view, role);
    auto* root = list && list->Container.Get() ? list->Container->Root() : nullptr;
    for (auto* child : root ? root->children() : std::vector<engine::Transform*>{})
        if (child->gameObject()->activeSelf())
            if (auto* element = child->GetComponent<StatefulComponent>()) out.push_back(element);
    return out;
}

TEST_F(ProgressEventsGameTest, AReachedThresholdsGiftFliesOutOfItsMarkerAndOpensInTheGiftBox) {
    Boot();
    auto* screen = WinThriceAndOpenMissions();
    ASSERT_NE(screen, nullptr);
    auto* view = screen->View();
    auto* gift = Ext::GetInnerComponent(view, InnerComponentRole::Gift);
    ASSERT_NE(gift, nullptr);
    auto* box = gift->GetComponent<GiftBoxElement>();
    ASSERT_NE(box, nullptr) << "the gift opens in the shared gift box";
    auto* skeleton =
        Ext::GetObject(gift, ObjectRole::Skeleton)->Object->GetComponent<engine::SkeletonGraphic>();
    ASSERT_NE(skeleton, nullptr);
    // The gift's resting place, read before the flow moves it to the marker. The landing is
    // measured against this point.
    auto home = gift->transform()->localPosition();
    auto screenStates = [&] { return std::vector<int32_t>(view->StateHistory); };
    // State histories only grow during the flow, so the part after a remembered size is exactly
    // what happened since. Comparing that whole part also catches an extra or repeated state,
    // which a look at the current state would miss.
    auto since = [](const std::vector<int32_t>& all, size_t from) {
        return std::vector<int32_t>(all.begin() + static_cast<long>(from), all.end());
    };
    auto roles = [](std::initializer_list<StateRole> list) {
        std::vector<int32_t> out;
        for (auto r : list) out.push_back(RoleValue(r));
        return out;
    };

    // 45 blocks are put in first so that the mission's 10 bring the total to 55 and the threshold
    // is crossed by the claim itself. Gold is read after this, which leaves 20 + 50 = 70 to be
    // paid by the claim.
    Get<WeeklyMissions>()->AddBlock(45);
    int gold = Get<EconomyModule>()->GetAmount(Item::Gold);
    screen->ShowMissions(1);
    // Taken after ShowMissions, so states set by switching the day stay out of the comparison.
    size_t before = view->StateHistory.size(), giftBefore = gift->StateHistory.size();
    screen->ClaimMission(1);  // +10 blocks: 55 reach the first threshold's 50 gold
    // No frame has run since the claim, so the balance must change within the call. The player
    // then keeps the gold even if the gift's show is cut short.
    EXPECT_EQ(Get<EconomyModule>()->GetAmount(Item::Gold), gold + 20 + 50) << "granted before it is shown";
    EXPECT_EQ(since(screenStates(), before), roles({StateRole::Gift}));
    EXPECT_EQ(since(gift->StateHistory, giftBefore), roles({StateRole::Reset, StateRole::Red}))
        << "closed, then in the colour of the first marker's icon";
    EXPECT_EQ(skeleton->Skin(), "red");
    EXPECT_NEAR(gift->transform()->localScale().x, 0.3f, 1e-4f) << "small on the marker";

    // The two spans add up to 1.2 s, so 75 frames are enough as long as one lasts at least 0.016
    // s. A shorter frame step would need more of them, or the gift would still be in flight at the
    // next check.
    Frames(75);  // 0.5 s on the marker, 0.7 s of flight
    EXPECT_EQ(since(screenStates(), before), roles({StateRole::Gift, StateRole::Open}));
    EXPECT_NEAR((gift->transform()->localPosition() - home).magnitude(), 0.f, 1e-3f) << "landed in its place";
    EXPECT_NEAR(gift->transform()->localScale().x, 1.f, 1e-4f);
    Frames(60);
    EXPECT_EQ(since(screenStates(), before).size(), 2u) << "the gift waits for its Open button";

    // The flow stops here until the button is pressed. After that no further input is needed: the
    // contents stay up and the Claim state follows by itself.
    Ext::GetButton(view, ButtonRole::Open)->onClick.Invoke();
    Frames(60);  // the box is open and shows what it holds
    EXPECT_TRUE(skeleton->gameObject()->activeSelf());
    auto items = Shown(gift, ContainerRole::Item);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(Ext::GetText(items[0], TextRole::Count)->Value(), "50");
    EXPECT_EQ(since(screenStates(), before).size(), 2u) << "the gift stays up a while";
    Frames(150);
    EXPECT_EQ(since(screenStates(), before), roles({StateRole::Gift, StateRole::Open, StateRole::Claim}));
    EXPECT_FALSE(screen->IsGiftFlowRunning());
    CloseHost();
}

}  // namespace

namespace {

TEST_F(ProgressEventsGameTest, TheTowersLabelsRiseIntoOneLayerAboveItAndStayOnTheirStages) {
    Boot();
    auto* view = Open(LiveOps::StreakTower);
    ASSERT_NE(view, nullptr);
    // The labels are moved out of their stages into a shared layer, which keeps a later stage from
    // being drawn over an earlier stage's label. The price is that they no longer move with their
    // parent stage and have to be kept in place.
    auto* screen = view->GetComponent<StreakTowerSubMonitor>();
    auto* layer = Ext::GetObject(view, ObjectRole::Stages)->Object->transform();
    auto* tower = layer->parent();
    ASSERT_NE(tower, nullptr);
    EXPECT_EQ(layer->GetSiblingIndex(), tower->childCount() - 1)
        << "drawn last, above the stages and the player";
    auto* scroll = Ext::GetObject(view, ObjectRole::Scroll)->Object->GetComponent<EventScrollView>();
    ASSERT_NE(scroll, nullptr);
    int stages = Get<SheetContainer>()->StreakTower->Count();
    ASSERT_GT(stages, 2);
    // The list is built before the first SetOffset, so its first entry is the offset the screen
    // opened with. The other two are the ends of the scroll range that matter here, the minimum
    // and 0.
    for (float offset : {scroll->Offset(), scroll->MinOffset(), 0.f}) {
        // No frame runs between the scroll and the position checks, so the labels must follow
        // within the same call. A label that caught up a frame later would fail here.
        scroll->SetOffset(offset);
        for (int id = 1; id <= stages; ++id) {
            auto* element = screen->StageView(id);
            ASSERT_NE(element, nullptr) << id;
            auto* label = Ext::GetObject(element, ObjectRole::Stage)->Object->transform();
            EXPECT_EQ(label->parent(), layer) << "stage " << id;
            // the label stood at its stage's foot, and stays there as the tower scrolls
            EXPECT_NEAR((label->position() - element->transform()->position()).magnitude(), 0.f, 1e-3f)
                << "stage " << id << " at offset " << offset;
        }
    }
    CloseHost();
}

// A tall tower keeps on only the stages near the view, each with its label, and a stage scrolled
// back into view shows its milestone as it was built.
TEST_F(ProgressEventsGameTest, ATallTowerShowsTheStagesInViewAndKeepsTheRestOff) {
    // Forty stages are far more than one view holds, so switching the distant ones off can be told
    // apart from showing them all.
    constexpr int kStages = 40;
    std::string rows = "[";
    // no chest at the foot, so none opens at the start
    for (int id = 1; id <= kStages; ++id)
        rows += (id > 1 ? "," : "") + std::string("{\"Id\": ") + std::to_string(id) +
                ", \"MilestoneCount\": " + (id < kStages ? "3" : "0") + ", \"Rewards\": \"" +
                (id > 1 ? "Gold:10" : "") + "\"}";
    Boot({{"StreakTowerSheet", test::WrapRemote(rows + "]")}});
    auto tower = Get<StreakTower>();
    auto save = tower->Save();
    // With 3 wins to a stage, 4 is the first stage's 3 plus 1 on the second. Both streaks are
    // equal, so opening the screen has no climb to play and the scroll stays under the test's
    // control.
    save.CurrentWinStreak = save.PreviousWinStreak = 4;  // on the second stage: the first complete
    // Tower state is changed on a copy and written back through the preference before the screen
    // opens, as the screen is built from the saved streak.
    Prefs::StreakTowerSave.Set(save);
    auto* view = Open(LiveOps::StreakTower);
    ASSERT_NE(view, nullptr);
    auto* screen = view->GetComponent<StreakTowerSubMonitor>();
    auto* scroll = Ext::GetObject(view, ObjectRole::Scroll)->Object->GetComponent<EventScrollView>();
    ASSERT_NE(scroll, nullptr);
    ASSERT_EQ(Get<SheetContainer>()->StreakTower->Count(), kStages);
    auto* viewport = dynamic_cast<engine::RectTransform*>(scroll->transform());
    auto labelOf = [&](int id) {
        return Ext::GetObject(screen->StageView(id), ObjectRole::Stage)->Object.Get();
    };
    // The order matters: the loop ends at offset 0, the foot of the tower, and the milestone
    // checks after it rely on stages 1 and 2 being back in view.
    for (float offset : {scroll->MinOffset(), 0.f}) {
        SCOPED_TRACE(offset);
        scroll->SetOffset(offset);
        // The frame lets stages be switched on and off for the new offset before they are
        // examined.
        Frames(1);
        int on = 0;
        for (int id = 1; id <= kStages; ++id) {
            auto* element = screen->StageView(id);
            ASSERT_NE(element, nullptr) << id;
            auto* rect = dynamic_cast<engine::RectTransform*>(element->transform());
            // An overlap of zero height, where the edges just touch, does not count as being in
            // view.
            const bool inView = engine::IntersectRects(rect->WorldRect(), viewport->WorldRect()).height > 0;
            const bool shown = element->gameObject()->activeInHierarchy();
            // Checked in one direction: a stage in view must be on, while one just outside may be
            // on as well. The count below limits how many such extras there can be.
            if (inView) {
                EXPECT_TRUE(shown && labelOf(id)->activeInHierarchy()) << "stage " << id << " is in view";
            }
            // The label lives in the shared layer and does not inherit its stage's active flag, so
            // the two have to be switched together. Otherwise the label of a hidden stage would
            // float on its own.
            EXPECT_EQ(labelOf(id)->activeSelf(), element->gameObject()->activeSelf()) << "stage " << id;
            on += shown;
        }
        EXPECT_GT(on, 0);
        // 40 / 3 is 13 in whole numbers, so at most 12 stages may be on.
        EXPECT_LT(on, kStages / 3) << "the stages far from the view are off";
    }
    // back at the foot: the first stages as they were built
    for (auto [id, milestone] : {std::pair{1, "0"}, {2, "3"}}) {
        auto* text = Ext::GetText(screen->StageView(id), TextRole::Stage);
        ASSERT_NE(text, nullptr) << id;
        EXPECT_EQ(text->Value(), milestone) << "stage " << id;
    }
    CloseHost();
}

// The impression of a pass opened from its home entry carries the pass's own level, kept a number.
TEST_F(ProgressEventsGameTest, ThePassOpenedFromItsHomeEntryReportsItsLevelInTheImpression) {
    Boot();
    Prefs::BattlePassLevel.Set(3);
    HomeLiveOpsSlotEntry entry;
    // Fills the entry with the event's slot on the home screen. The click goes through that slot's
    // button and not through Open, because the level is expected in the impression of this path.
    ASSERT_TRUE(Registry()->Get<HomeMonitor>()->TryGetLiveOpsSlot(LiveOps::BattlePass, entry));
    auto* select = StatefulComponentExtensions::GetButton(entry.View, ButtonRole::Select);
    ASSERT_NE(select, nullptr);
    auto& sdk = platform::PublisherSdk::Instance();
    // Events tracked during the boot are left out by starting the scan at this count, so exactly
    // one impression can be demanded from the click.
    size_t before = sdk.Tracked().size();
    select->onClick.Invoke();
    for (int i = 0; i < 60 && !HostOpen(); ++i) Frames(1);
    ASSERT_TRUE(HostOpen());
    std::vector<platform::PublisherSdk::TrackedEvent> impressions;
    for (size_t i = before; i < sdk.Tracked().size(); ++i)
        if (sdk.Tracked()[i].Name == "live_ops_impressions") impressions.push_back(sdk.Tracked()[i]);
    ASSERT_EQ(impressions.size(), 1u);
    const auto& context = impressions[0].Params["context"];
    EXPECT_EQ(context["name"], Extensions::ToAnalyticsName(LiveOps::BattlePass));
    // Compared with the number 3, so a level sent as the text "3" would not match. The value is
    // the level stored above, and the dump prints the whole context when it differs.
    EXPECT_EQ(context["milestone_level"], 3) << context.dump();
    CloseHost();
}

}  // namespace
