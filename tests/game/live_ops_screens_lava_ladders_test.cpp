/*
 * Plays the lava quest and the two pack ladders, the garage sale and the London trip, and checks
 * what a player would see and own. A screen test boots the game to its home, opens an event in the
 * live-op host, clicks buttons by role and runs frames itself to let animations and payments
 * finish. It then compares state histories, positions, preferences and item balances. The engine,
 * the preferences and the store are process-wide, so the fixture resets them around its tests. The
 * crowd layout, the count of fallen figures and the ladder arithmetic are also checked directly
 * through static functions.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/bootstrap/bootstrap_scope.h"
#include "core/bootstrap/scope_h.h"
#include "core/prefs/prefs.h"
#include "core/states/game_machine.h"
#include "core/vocabulary/enum_names.h"
#include "data/sheet_test_support.h"
#include "data/sheets/sheet_container.h"
#include "engine/bus/message_bus.h"
#include "engine/log/log.h"
#include "engine/prefs/memory_preference_store.h"
#include "engine/prefs/player_prefs.h"
#include "engine/random/random.h"
#include "engine/scene/scene_manager.h"
#include "engine/skeletal/skeleton_graphic.h"
#include "engine/time/frame_loop.h"
#include "engine/ui/rect_transform.h"
#include "game/game_app.h"
#include "gameplay/level/level_messages.h"
#include "liveops/ladders/ladder_events.h"
#include "liveops/ladders/ladder_sub_monitors.h"
#include "liveops/lavaquest/lava_quest.h"
#include "liveops/lavaquest/lava_quest_sub_monitor.h"
#include "liveops/scheduler/live_ops_module.h"
#include "platform/sdk/publisher_sdk.h"
#include "platform/store/store.h"
#include "screens/home/home_navigation_monitor.h"
#include "screens/liveops/live_ops_monitor.h"
#include "screens/outcome/gift_box_element.h"
#include "screens/overlays/transition_monitor.h"
#include "screens/rewards/fulfill_reward_monitor.h"
#include "services/economy/economy_module.h"
#include "services/purchasing/products.h"
#include "support/home_play.h"
#include "ui/monitors/monitors.h"

using namespace tidewind;
namespace Ext = StatefulComponentExtensions;

namespace {

// The whole game booted in this process into its home, with the lava quest's and the ladders'
// screens opened in the live-op host.
struct LavaLadderScreensTest : ::testing::Test {
    // The new in-memory store goes in after the engine reset and before any test body runs, so a
    // test can write its starting progress first and boot the game on top of it.
    void SetUp() override {
        engine::Log::SetConsoleLevel(engine::LogLevel::Error);
        GameApp::ResetEngine();
        engine::PlayerPrefs::SetStore(std::make_unique<engine::MemoryPreferenceStore>());
    }
    void TearDown() override {
        // The store is a singleton, so a payment outcome set by one test would otherwise still
        // apply in the next one.
        platform::Store::Instance().Purchases() = {};
        GameApp::ResetEngine();
    }
    // Leaves the game at an idle home. The level is written before Configure and the first scene
    // load, so the boot starts with it in place. Preferences that a test wants the boot to see
    // must likewise be set before this call.
    void BootHome(int level = 20) {
        Prefs::Level.Set(level);
        GameApp::Configure();
        platform::PublisherSdk::Instance().Initialize();
        engine::SceneManager::LoadScene(0);
        // Up to 900 frames, 15 s at 60 frames a second, but the wait ends at the first frame on
        // which the home is ready.
        for (int i = 0; i < 900 && !HomeReady(); ++i) {
            test::ClaimHomePopup();  // the daily gold gift, claimed as a player would
            Frames(1);
        }
        // A failed ASSERT returns from this helper only; the calling test carries on after it.
        ASSERT_TRUE(HomeReady());
    }
    // Safe to poll from the first frame: a missing scope or monitor registry gives false instead
    // of a null access. The home counts as ready once its state is active, its layout takes input
    // and no transition curtain is showing; a curtain that was never registered counts as not
    // showing.
    bool HomeReady() {
        auto* nav = Registry() ? Registry()->TryGet<HomeNavigationMonitor>() : nullptr;
        auto* curtain = Registry() ? Registry()->TryGet<TransitionMonitor>() : nullptr;
        return Root() && Root()->Resolve<GameMachine>()->ActiveStateName() == "GameMainMenuState" && nav &&
               nav->Layout() && nav->Layout()->IsInputActive() &&
               !(curtain && curtain->gameObject()->activeSelf());
    }
    // Null until the bootstrap scope exists. Registry passes that null on, while Host, Gold and
    // Items dereference it and so need a completed BootHome.
    engine::LifetimeScope* Root() {
        auto* scope = ScopeH::FindScope<BootstrapScope>();
        return scope ? scope->Container() : nullptr;
    }
    Monitors* Registry() { return Root() ? Root()->TryResolve<Monitors>().get() : nullptr; }
    LiveOpsMonitor* Host() { return Registry()->Get<LiveOpsMonitor>(); }
    static void Frames(int n) { engine::FrameLoop::Main().Run(n); }
    // Assumes 60 frames a second. The cast drops any fraction and the extra frame makes up for it,
    // so the wait never falls short: 2.5 s runs 151 frames.
    void Seconds(float s) { Frames(static_cast<int>(s * 60) + 1); }
    int Gold() { return Root()->Resolve<EconomyModule>()->GetAmount(Item::Gold); }
    int Items(Item item) { return Root()->Resolve<EconomyModule>()->GetAmount(item); }

    // Show runs as a detached task, so the view is awaited for up to 30 frames. T may be a base
    // class such as SubMonitorBase. The result is null when no view came or it lacks that
    // component. If a view is already current, the wait ends at once with that one, so CloseHost
    // has to come between two opens.
    template <class T>
    T* Open(LiveOps e) {
        Root()->Resolve<LiveOpsModule>()->Show(e, LiveOpsImpressionTrigger::Manual).Forget();
        for (int i = 0; i < 30 && !Host()->CurrentView(); ++i) Frames(1);
        auto* view = Host()->CurrentView();
        return view ? view->gameObject()->GetComponent<T>() : nullptr;
    }
    // Fires the click event itself instead of sending pointer input, so a repeated tap goes
    // straight to the handler. As in BootHome, a failed ASSERT ends only this helper.
    static void Tap(StatefulComponent* view, ButtonRole role) {
        auto* b = Ext::GetButton(view, role);
        ASSERT_NE(b, nullptr);
        b->onClick.Invoke();
    }
    // The ids shown on a ladder, top first, read from the items of each pack.
    static std::string StateOf(StatefulComponent* v) {
        return v->StateHistory.empty() ? "" : std::to_string(v->StateHistory.back());
    }
    // Runs 37 frames before the close and two after it, so the checks that follow see the host
    // once the close has been handled.
    void CloseHost() {
        Seconds(0.6f);
        Host()->OnCloseClicked();
        Frames(2);
    }
};

// StateHistory holds plain integers, so an expected role is converted before it is compared.
int32_t Role(StateRole r) {
    return RoleValue(r);
}

}  // namespace

TEST_F(LavaLadderScreensTest, EachEventOpensItsScreenInTheHostAndItsCloseButtonClosesIt) {
    BootHome();
    struct Case {
        LiveOps event;
        const char* type;
    };
    for (auto c :
         {Case{LiveOps::LavaQuest, "LavaQuestSubMonitor"}, Case{LiveOps::GarageSale, "GarageSaleSubMonitor"},
          Case{LiveOps::LondonTrip, "LondonTripSubMonitor"}}) {
        // Created before the open and once per event, so it catches messages logged while the
        // screen is built and mixes no two events.
        engine::LogCapture log;
        auto* sub = Open<SubMonitorBase>(c.event);
        ASSERT_NE(sub, nullptr) << c.type;
        EXPECT_TRUE(Registry()->IsActive<LiveOpsMonitor>()) << c.type;
        // A substring match, because the object's name may hold more than the type name.
        EXPECT_NE(sub->gameObject()->name().find(c.type), std::string::npos) << sub->gameObject()->name();
        Frames(5);
        for (const auto& e : log.Entries())
            EXPECT_LT(e.level, engine::LogLevel::Warning) << c.type << ": " << e.text;
        CloseHost();
        EXPECT_FALSE(Registry()->IsActive<LiveOpsMonitor>()) << c.type;
    }
}

// The grid spans x from -2.2 to 2.2 and y from 0 to 1.6, filled row by row. Jitter is at most a
// fifth of the spacing: with 12 figures in 4 columns and 3 rows the columns are 1.467 apart,
// giving 0.293 in x, and the rows 0.8 apart, giving 0.16 in y. A lone figure stands exactly at (0,
// 0.8), and a count of zero gives an empty list.
TEST_F(LavaLadderScreensTest, TheCrowdIsAJitteredGridOfAtMostTwelve) {
    struct Case {
        int count, columns, rows;
    };
    for (auto c : {Case{12, 4, 3}, Case{5, 3, 2}, Case{1, 1, 1}, Case{0, 0, 0}}) {
        engine::RandomGenerator random(7);
        auto offsets = LavaQuestSubMonitor::BuildPlayerOffsets(c.count, random);
        ASSERT_EQ(static_cast<int>(offsets.size()), c.count);
        if (c.count == 0) continue;
        // each offset lies within its jitter of a grid node
        float jx = c.columns > 1 ? 4.4f / (c.columns - 1) * 0.2f : 0,
              jy = c.rows > 1 ? 1.6f / (c.rows - 1) * 0.2f : 0;
        for (int i = 0; i < c.count; ++i) {
            // With 5 figures in 3 columns, index 4 falls in row 1, column 1, so its node is (0,
            // 1.6).
            int r = i / c.columns, col = i % c.columns;
            float x = c.columns == 1 ? 0 : -2.2f + 4.4f * col / (c.columns - 1);
            float y = c.rows == 1 ? 0.8f : 1.6f * r / (c.rows - 1);
            EXPECT_LE(std::abs(offsets[i].x - x), jx + 1e-4f) << c.count << " #" << i;
            EXPECT_LE(std::abs(offsets[i].y - y), jy + 1e-4f) << c.count << " #" << i;
        }
    }
    engine::RandomGenerator a(42), b(42);
    auto first = LavaQuestSubMonitor::BuildPlayerOffsets(12, a);
    auto second = LavaQuestSubMonitor::BuildPlayerOffsets(12, b);
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], second[i]) << "one seed, one layout";
}

TEST_F(LavaLadderScreensTest, AtLeastThreeFallWhenThreeDroppedOutAndEveryFigureWithoutAPlaceFalls) {
    struct Case {
        int fromFigures, toFigures, fromPlayers, toPlayers, fallen;
    };
    // The cases fit one rule: the larger of the figures lost and the players lost, the latter
    // capped at 3. From 30 to 25 players with 12 figures kept, max(0, min(5, 3)) is 3; from 12 to
    // 7 figures it is max(5, 3), so 5.
    for (auto c : {Case{12, 12, 30, 25, 3}, Case{12, 7, 12, 7, 5}, Case{12, 12, 40, 40, 0},
                   Case{12, 12, 30, 29, 1}, Case{3, 1, 3, 1, 2}}) {
        EXPECT_EQ(
            LavaQuestSubMonitor::EliminatedCount(c.fromFigures, c.toFigures, c.fromPlayers, c.toPlayers),
            c.fallen)
            << c.fromPlayers << " -> " << c.toPlayers;
    }
}

TEST_F(LavaLadderScreensTest, TheSameRunShownTwiceLooksTheSame) {
    BootHome();
    auto quest = Root()->Resolve<LavaQuest>();
    // Joining first gives the preference a run to edit. The value is a local copy, so the changed
    // player count and level take effect only through Set.
    quest->JoinGame();
    auto game = Prefs::LavaQuestGame.Value();
    game.PlayerCount = 40;
    game.CurrentLevel = 3;
    Prefs::LavaQuestGame.Set(game);
    std::vector<std::pair<engine::Vector3, engine::SpritePtr>> looks[2];
    for (auto& look : looks) {
        // the shared generator in another state each time: the run's seed alone decides
        engine::Random::Range(0, 10);
        auto* lava = Open<LavaQuestSubMonitor>(LiveOps::LavaQuest);
        ASSERT_NE(lava, nullptr);
        // Forty players are in the run, but the crowd shows no more than twelve figures.
        ASSERT_EQ(lava->Players().size(), 12u);
        for (auto& p : lava->Players())
            look.push_back(
                {p.Get()->transform()->position(), Ext::GetImage(p.Get(), ImageRole::Avatar)->sprite});
        CloseHost();
    }
    EXPECT_EQ(looks[0], looks[1]);
    // A 4 by 3 grid has only four column centres, so twelve different x values show that the
    // jitter moved the figures within each column too.
    std::set<float> xs;
    for (auto& [pos, sprite] : looks[0]) xs.insert(pos.x);
    EXPECT_EQ(xs.size(), 12u) << "the figures stand apart";
}

TEST_F(LavaLadderScreensTest, AScriptedRunJoinsWinsTenLevelsAndIsPaidTheGrandPrize) {
    BootHome();
    auto quest = Root()->Resolve<LavaQuest>();
    auto scheduler = Root()->Resolve<LiveOpsModule>();
    auto* lava = Open<LavaQuestSubMonitor>(LiveOps::LavaQuest);
    ASSERT_NE(lava, nullptr);
    auto* view = Host()->CurrentView();
    EXPECT_EQ(view->StateHistory.back(), Role(StateRole::Join));
    // The button belongs to the inner component of the current state, not to the view itself, so
    // the component is looked up first.
    Tap(Ext::GetInnerComponent(view, InnerComponentRole::Join), ButtonRole::Join);
    EXPECT_TRUE(scheduler->IsJoined(LiveOps::LavaQuest));
    EXPECT_EQ(view->StateHistory.back(), Role(StateRole::Search));
    Tap(Ext::GetInnerComponent(view, InnerComponentRole::Search), ButtonRole::Continue);
    EXPECT_EQ(view->StateHistory.back(), Role(StateRole::Game));
    EXPECT_EQ(lava->Players().size(), 12u);
    CloseHost();

    auto bus = Root()->Resolve<engine::MessageBus>();
    // the middle of every row's range: a field of 10 at the top
    quest->SetDraw([](int lo, int hi) { return (lo + hi) / 2; });
    // Read before the wins, because the tenth one clears the saved run. That is also why the loop
    // checks the saved level only up to 9.
    int grandPrize = Prefs::LavaQuestGame.Value().GrandPrize;
    for (int level = 1; level <= 10; ++level) {
        bus->Publish(LevelWinMessage{});
        if (level < 10) {
            EXPECT_EQ(Prefs::LavaQuestGame.Value().CurrentLevel, level);
        }
    }
    ASSERT_TRUE(quest->ProgressTo());
    // Copied now, so the expected prize stays at hand after the home actions have run.
    auto won = *quest->ProgressTo();
    EXPECT_EQ(won.Status, LavaQuestStatus::Win);
    EXPECT_EQ(won.PlayerCount, 10);
    // The grand prize is shared by the players still standing, here ten, in whole-number division.
    EXPECT_EQ(won.EarnedPrize, grandPrize / 10);
    EXPECT_FALSE(Prefs::LavaQuestGame.HasValue());

    // back home: the result plays, and the prize comes once the host closes
    bool done = false;
    // A lambda coroutine reaches its captures through the closure object, so the closure is kept
    // in a named local. Starting it from a temporary would leave the captures dangling at the
    // first suspension.
    auto pass = [&]() -> engine::Task<> {
        auto actions = scheduler->ApplyHomeActions();
        co_await actions;
        done = true;
    };
    pass().Forget();
    // the home actions ahead of it in priority go first (a reward popup is claimed, and its
    // rewards fly to the home's counters)
    for (int i = 0; i < 600 && !Host()->CurrentView(); ++i) {
        test::ClaimHomePopup();
        Frames(1);
    }
    std::string shown;
    for (auto* m : Registry()->ActiveMonitors()) shown += " " + m->gameObject()->name();
    ASSERT_NE(Host()->CurrentView(), nullptr) << shown << " done " << done;
    int before = Gold();  // after what the earlier home actions paid
    Seconds(6);
    // Fetched again because the host was closed and reopened since the first view was taken.
    view = Host()->CurrentView();
    EXPECT_EQ(view->StateHistory.back(), Role(StateRole::Win));
    EXPECT_EQ(Gold(), before) << "paid after the show";
    Tap(Ext::GetInnerComponent(view, InnerComponentRole::Win), ButtonRole::Continue);
    Frames(3);
    EXPECT_EQ(Gold(), before + won.EarnedPrize);
    EXPECT_TRUE(Registry()->IsActive<FulfillRewardMonitor>()) << "the prize is revealed";
    // The pending amount must be gone once paid, since a later home entry pays out whatever is
    // still stored there.
    EXPECT_FALSE(LavaQuest::PendingPrize.HasValue());
    (void)done;
}

TEST_F(LavaLadderScreensTest, AWonPrizeWhoseShowNeverCameIsPaidAtTheNextHomeEntry) {
    BootHome();
    // Set after the boot and before the balance is read, so the rise of 250 comes from the home
    // actions started below.
    LavaQuest::PendingPrize.Set(250);
    int before = Gold();
    Root()->Resolve<LiveOpsModule>()->ApplyHomeActions().Forget();
    Frames(3);
    EXPECT_EQ(Gold(), before + 250);
    EXPECT_FALSE(LavaQuest::PendingPrize.HasValue());
}

TEST_F(LavaLadderScreensTest, TheGarageSaleShowsThePacksLeftTheCurrentOneUnlocked) {
    // Progress counts the packs already taken, so a value of 2 makes pack 3 the first one shown.
    Prefs::GarageSaleProgress.Set(2);
    BootHome();
    auto* sale = Open<GarageSaleSubMonitor>(LiveOps::GarageSale);
    ASSERT_NE(sale, nullptr);
    Frames(2);
    auto packs = sale->PackElements();
    ASSERT_EQ(packs.size(), 3u) << "rows 3, 4 and 5 of five";
    for (size_t i = 0; i < packs.size(); ++i) {
        EXPECT_EQ(packs[i]->StateHistory.back(), Role(i == 0 ? StateRole::Unlock : StateRole::Lock)) << i;
        EXPECT_EQ(packs[i]->transform()->position(), sale->Containers[i].Get()->position()) << i;
        EXPECT_EQ(Ext::GetButton(packs[i], ButtonRole::Buy)->interactable, i == 0) << i;
    }
    // Slots beyond the three remaining packs are switched off.
    for (size_t s = 0; s < sale->Containers.size(); ++s)
        EXPECT_EQ(sale->Containers[s].Get()->gameObject()->activeSelf(), s < 3) << "slot " << s;
}

TEST_F(LavaLadderScreensTest, AFreePackIsTakenOnceAndAPaidOneOnlyByItsOwnPurchase) {
    BootHome();
    auto* sale = Open<GarageSaleSubMonitor>(LiveOps::GarageSale);
    ASSERT_NE(sale, nullptr);
    int gold = Gold();
    // row 1 is free: two quick taps take it once
    auto* first = sale->PackElements().front();
    Tap(first, ButtonRole::Buy);
    Tap(first, ButtonRole::Buy);
    EXPECT_EQ(Prefs::GarageSaleProgress.Value(), 1);
    EXPECT_EQ(Gold(), gold + 100);
    Seconds(1);
    ASSERT_EQ(sale->PackElements().size(), 4u);
    EXPECT_EQ(sale->PackElements().front()->StateHistory.back(), Role(StateRole::Unlock)) << "row 2 slid up";

    // a delivery of the same product from elsewhere, or with nothing pending, takes nothing
    sale->OnPurchase({Products::Pack1, {{Item::Gold, 1}}, "", "shop"});
    EXPECT_EQ(Prefs::GarageSaleProgress.Value(), 1);

    // row 2 costs tier 1: a failed payment leaves nothing pending
    platform::Store::Instance().Purchases().Outcome = platform::StoreOutcome::Failed;
    Tap(sale->PackElements().front(), ButtonRole::Buy);
    // TargetId names the pack whose payment is under way. It is set as soon as the button is
    // tapped and is empty again once the outcome arrives, whether that is a failure or a success.
    EXPECT_EQ(sale->TargetId(), 2);
    Seconds(2);
    EXPECT_FALSE(sale->TargetId());
    EXPECT_EQ(Prefs::GarageSaleProgress.Value(), 1);

    platform::Store::Instance().Purchases().Outcome = platform::StoreOutcome::Completed;
    int shuffles = Items(Item::ShuffleBooster);
    // The balance is taken anew, because the free pack has already added 100 gold since the first
    // reading.
    gold = Gold();
    Tap(sale->PackElements().front(), ButtonRole::Buy);
    Seconds(2.5f);
    EXPECT_EQ(Prefs::GarageSaleProgress.Value(), 2);
    EXPECT_EQ(Gold(), gold + 500) << "the pack's items, not the store product's";
    EXPECT_EQ(Items(Item::ShuffleBooster), shuffles + 2);
    EXPECT_FALSE(sale->TargetId());
}

TEST_F(LavaLadderScreensTest, TheLondonTripFillsItsThreeSlotsAndAddsTheNextPackAtTheBottom) {
    BootHome();
    auto* trip = Open<LondonTripSubMonitor>(LiveOps::LondonTrip);
    ASSERT_NE(trip, nullptr);
    ASSERT_EQ(trip->Containers.size(), 3u);
    EXPECT_EQ(trip->PackElements().size(), 3u) << "rows 1 to 3 of ten";
    // The bar's length is the x of the fill's upper anchor, from 0 for empty to 1 for full.
    auto* fill = dynamic_cast<engine::RectTransform*>(trip->GetImage(ImageRole::Progress)->transform());
    EXPECT_FLOAT_EQ(fill->anchorMax().x, 0);

    Tap(trip->PackElements().front(), ButtonRole::Buy);
    Frames(1);
    auto packs = trip->PackElements();
    ASSERT_EQ(packs.size(), 3u);
    EXPECT_EQ(packs[2]->transform()->position(), trip->Containers[2].Get()->position())
        << "row 4 appears in place";
    Seconds(0.3f);
    // One pack of ten taken gives 0.1.
    EXPECT_NEAR(fill->anchorMax().x, 0.1f, 1e-4f);
    Seconds(0.5f);
    EXPECT_EQ(trip->PackElements().front()->StateHistory.back(), Role(StateRole::Unlock));
}

TEST_F(LavaLadderScreensTest, ALondonTripGiftIsGrantedAtOnceAndItsPointCompletesAfterTheOpening) {
    // With two packs taken, row 3 is at the front and can be tapped straight away.
    Prefs::LondonTripProgress.Set(2);
    BootHome();
    auto* trip = Open<LondonTripSubMonitor>(LiveOps::LondonTrip);
    ASSERT_NE(trip, nullptr);
    int capacity = Items(Item::CapacityBooster);
    Tap(trip->PackElements().front(), ButtonRole::Buy);  // row 3: free, with a capacity booster as its gift
    Frames(1);
    // Checked one frame after the tap, while the gift show is still running, so the grant does not
    // depend on the show finishing.
    EXPECT_EQ(Items(Item::CapacityBooster), capacity + 1);
    auto* view = Host()->CurrentView();
    EXPECT_EQ(view->StateHistory.back(), Role(StateRole::Gift));
    auto* gift = Ext::GetInnerComponent(view, InnerComponentRole::Gift);
    ASSERT_NE(gift, nullptr);
    ASSERT_NE(gift->GetComponent<GiftBoxElement>(), nullptr) << "the gift opens in the shared gift box";
    auto* skeleton =
        Ext::GetObject(gift, ObjectRole::Skeleton)->Object->GetComponent<engine::SkeletonGraphic>();
    ASSERT_NE(skeleton, nullptr);
    ASSERT_GE(gift->StateHistory.size(), 2u);
    // The reset state is applied before the colour, so the last two entries are checked in that
    // order.
    EXPECT_EQ(gift->StateHistory[gift->StateHistory.size() - 2], Role(StateRole::Reset));
    EXPECT_EQ(gift->StateHistory.back(), Role(StateRole::Red)) << "the colour of the first gift point's icon";
    EXPECT_EQ(skeleton->Skin(), "red");
    EXPECT_NEAR(gift->transform()->localScale().x, 0.2f, 1e-4f) << "small on its point";

    Seconds(2.2f);  // flown in 1.2 s, opened: the box's animation ends 1.2 s later
    EXPECT_TRUE(skeleton->gameObject()->activeSelf());
    auto* items = Ext::GetContainer(gift, ContainerRole::Item)->Container.Get();
    std::vector<std::string> counts;
    // Inactive children are skipped, so only the items actually on show are counted.
    for (auto* child : items->Root()->children())
        if (child->gameObject()->activeSelf())
            counts.push_back(
                Ext::GetText(child->GetComponent<StatefulComponent>(), TextRole::Count)->Value());
    EXPECT_EQ(counts, std::vector<std::string>{"x1"}) << "the capacity booster of the gift";
    EXPECT_EQ(view->StateHistory.back(), Role(StateRole::Gift)) << "the opened gift stays up 2 s";
    EXPECT_NEAR(gift->transform()->localScale().x, 1.f, 1e-4f);
    // Flight, box animation and display take 1.2 + 1.2 + 2 = 4.4 s; together with the 2.2 s above,
    // this wait reaches about 4.7 s, just past the end.
    Seconds(2.5f);
    EXPECT_EQ(view->StateHistory.back(), Role(StateRole::Collect));
    Tap(view, ButtonRole::Collect);
    EXPECT_EQ(view->StateHistory.back(), Role(StateRole::Reset));
}

TEST(LadderRules, TiersVisibleRowsAndTheNextPack) {
    struct Visible {
        int progress, rows, slots;
        bool limit;
        std::vector<int> ids;
    };
    // Visible ids run from progress + 1 to the last row. With the limit on they stop after as many
    // as there are slots; with it off the slot count is ignored, so 7 rows over 5 slots still give
    // all 7. A finished ladder gives none.
    for (const auto& c : {Visible{2, 5, 5, false, {3, 4, 5}}, Visible{0, 10, 3, true, {1, 2, 3}},
                          Visible{8, 10, 3, true, {9, 10}}, Visible{5, 5, 5, false, {}},
                          Visible{0, 7, 5, false, {1, 2, 3, 4, 5, 6, 7}}})
        EXPECT_EQ(LadderSubMonitorBase::VisibleIds(c.progress, c.rows, c.slots, c.limit), c.ids)
            << c.progress;
    struct Next {
        int progress, slots, rows;
        std::optional<int> id;
    };
    // The pack entering at the bottom is progress + slots: 1 + 3 gives 4 and 7 + 3 gives 10, while
    // 8 + 3 passes the tenth row and gives nothing.
    for (auto c : {Next{1, 3, 10, 4}, Next{7, 3, 10, 10}, Next{8, 3, 10, std::nullopt}})
        EXPECT_EQ(LondonTripSubMonitor::NextPackId(c.progress, c.slots, c.rows), c.id) << c.progress;
    EXPECT_FLOAT_EQ(LondonTripSubMonitor::BarFill(1, 10), 0.1f);
    // Progress beyond the row count is held at a full bar.
    EXPECT_FLOAT_EQ(LondonTripSubMonitor::BarFill(12, 10), 1.0f);
}

TEST_F(LavaLadderScreensTest, APriceTierNamesAProductOfItsLadderAndAnUnknownOneSellsNothing) {
    BootHome();
    struct Case {
        LiveOps event;
        int tier;
        std::string product;
    };
    std::string b = Products::Bundle;
    // A product id is the bundle prefix, "pack" and the tier number. Each ladder has its own set
    // of tiers: tier 6 sells on the London trip but not in the garage sale. Free, negative and
    // unlisted tiers give an empty id.
    for (const auto& c :
         {Case{LiveOps::GarageSale, 0, ""}, Case{LiveOps::GarageSale, 1, b + "pack1"},
          Case{LiveOps::GarageSale, 4, b + "pack4"}, Case{LiveOps::GarageSale, 6, ""},
          Case{LiveOps::LondonTrip, 3, b + "pack3"}, Case{LiveOps::LondonTrip, 6, b + "pack6"},
          Case{LiveOps::LondonTrip, 15, b + "pack15"}, Case{LiveOps::LondonTrip, 5, ""},
          Case{LiveOps::LondonTrip, -1, ""}}) {
        auto* ladder = Open<LadderSubMonitorBase>(c.event);
        ASSERT_NE(ladder, nullptr);
        EXPECT_EQ(ladder->ProductIdOf(c.tier), c.product) << EnumName(c.event) << " " << c.tier;
        CloseHost();
    }
    EXPECT_EQ(Open<LadderSubMonitorBase>(LiveOps::LondonTrip)->ProductIdByTier().size(), 8u);
}

TEST_F(LavaLadderScreensTest, ALadderLongerThanItsSlotsAndAnUnknownTierAreToldOnceAndPlayOn) {
    BootHome();
    auto sheets = Root()->Resolve<SheetContainer>();
    // Replaced after the boot but before the screen opens, so the screen is built from these rows:
    // seven packs for five slots, with a price tier on row 2 that has no product.
    sheets->GarageSale = test::LoadSheet<GarageSaleSheet>(R"([
      {"Id": 1, "Items": [{"Type": "Gold", "Quantity": 10}], "Price": 0},
      {"Id": 2, "Items": [{"Type": "Gold", "Quantity": 20}], "Price": 9},
      {"Id": 3, "Items": [{"Type": "Gold", "Quantity": 30}], "Price": 0},
      {"Id": 4, "Items": [{"Type": "Gold", "Quantity": 40}], "Price": 0},
      {"Id": 5, "Items": [{"Type": "Gold", "Quantity": 50}], "Price": 0},
      {"Id": 6, "Items": [{"Type": "Gold", "Quantity": 60}], "Price": 0},
      {"Id": 7, "Items": [{"Type": "Gold", "Quantity": 70}], "Price": 0}])");
    engine::LogCapture log;
    auto* sale = Open<GarageSaleSubMonitor>(LiveOps::GarageSale);
    ASSERT_NE(sale, nullptr);
    Frames(2);
    EXPECT_TRUE(log.Contains("[GarageSale] 7 packs left but 5 slots"));
    EXPECT_TRUE(log.Contains("[GarageSale] Pack 2 has price tier 9, which no product sells"));
    auto packs = sale->PackElements();
    ASSERT_EQ(packs.size(), 7u);
    // All seven elements exist from the start; the two without a slot are only hidden.
    for (size_t i = 0; i < packs.size(); ++i) EXPECT_EQ(packs[i]->gameObject()->activeSelf(), i < 5) << i;

    Tap(packs[0], ButtonRole::Buy);
    Seconds(1);
    EXPECT_TRUE(sale->PackElements()[4]->gameObject()->activeSelf()) << "row 6 moved into the last slot";
    // After pack 1 is taken the list starts at pack 2, so index 5 is now row 7, which still has no
    // slot.
    EXPECT_FALSE(sale->PackElements()[5]->gameObject()->activeSelf());

    Tap(sale->PackElements()[0], ButtonRole::Buy);
    EXPECT_FALSE(sale->TargetId()) << "nothing sells tier 9";
    EXPECT_TRUE(log.Contains("[GarageSale] Pack 2 has no product for price tier 9"));
    // The refused tap leaves progress at 1, the free pack taken before it.
    EXPECT_EQ(Prefs::GarageSaleProgress.Value(), 1);
}

TEST_F(LavaLadderScreensTest, TheShippedLavaTemplateHasItsElevenStagesAndEnoughLava) {
    BootHome();
    engine::LogCapture log;
    auto* lava = Open<LavaQuestSubMonitor>(LiveOps::LavaQuest);
    ASSERT_NE(lava, nullptr);
    EXPECT_EQ(lava->Stages.size(), 11u);
    // Matches only the start of the message, so any complaint beginning this way fails the test,
    // whatever details follow.
    EXPECT_FALSE(log.Contains("[LavaQuestSubMonitor] The template has"));
}
