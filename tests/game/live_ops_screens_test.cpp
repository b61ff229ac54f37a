/*
 * Boots the game inside gtest and opens live-op screens through scheduler calls, deep links,
 * launch links and home entries, then checks which screen shows and what the player was granted.
 * The fixture gives each case a fresh in-memory preference store and a clock pinned to one moment,
 * and tests let time pass by running the main frame loop until a condition holds. Preferences,
 * remote items and launch links are written before the first scene is loaded, while modules and
 * monitors are reached afterwards through the root container. Purchases and rewards are judged by
 * the difference in the economy balance around a tap, often with extra frames so that a late
 * second grant would be seen.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/bootstrap/bootstrap_scope.h"
#include "core/bootstrap/scope_h.h"
#include "core/prefs/prefs.h"
#include "core/prefs/time_provider.h"
#include "core/states/game_machine.h"
#include "data/sheets/sheet_container.h"
#include "engine/bus/message_bus.h"
#include "engine/log/log.h"
#include "engine/prefs/memory_preference_store.h"
#include "engine/prefs/player_prefs.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_manager.h"
#include "engine/skeletal/skeleton_graphic.h"
#include "engine/time/frame_loop.h"
#include "engine/ui/animator.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "game/game_app.h"
#include "gameplay/level/level_messages.h"
#include "liveops/coinrush/coin_rush.h"
#include "liveops/dailyrewards/daily_rewards_sub_monitor.h"
#include "liveops/deeplink/deep_link_module.h"
#include "liveops/deeplink/live_ops_deep_link.h"
#include "liveops/scheduler/live_ops_module.h"
#include "platform/links/deep_links.h"
#include "platform/notifications/local_notifications.h"
#include "platform/sdk/publisher_sdk.h"
#include "platform/store/store.h"
#include "screens/home/home_monitor.h"
#include "screens/home/home_navigation_monitor.h"
#include "screens/liveops/live_ops_monitor.h"
#include "screens/overlays/transition_monitor.h"
#include "screens/rewards/fulfill_reward_monitor.h"
#include "screens/rewards/reward_claim_monitor.h"
#include "services/economy/economy_module.h"
#include "services/localization/localization.h"
#include "services/notifications/notifications.h"
#include "services/purchasing/purchasing_module.h"
#include "ui/monitors/monitors.h"
#include "ui/stateful/container_view.h"
#include "ui/stateful/role_utils.h"

using namespace tidewind;

namespace {

// The whole game booted into its home; the live-op host is opened from there.
struct LiveOpsScreensTest : ::testing::Test {
    // The order matters: the engine is reset first, then the store is replaced, and the clock
    // comes last because the install timestamp is a preference and would otherwise land in the
    // store being thrown away.
    void SetUp() override {
        engine::Log::SetConsoleLevel(engine::LogLevel::Error);
        GameApp::ResetEngine();
        engine::PlayerPrefs::SetStore(std::make_unique<engine::MemoryPreferenceStore>());
        SetClock();
    }
    // The language override is static state outside the preference store, so it is cleared
    // separately; otherwise a case that chose German would pass it on to the next one.
    void TearDown() override {
        GameApp::ResetEngine();
        Localization::UseLanguage(std::nullopt);
    }
    // A Tuesday noon, inside a coin-rush window: the game clock every case of this suite reads,
    // and a player who installed the game at that moment (start-up would stamp the machine's time).
    static inline const engine::DateTimeOffset kNow{2026, 12, 29, 12, 0, 0, engine::TimeSpan()};
    // Stores the distance from the machine's UTC time to kNow. On a machine whose clock reads
    // 10:00 on that same day the offset is two hours.
    static void SetClock() {
        TimeProvider::Offset.Set(kNow - engine::DateTimeOffset::UtcNow());
        Prefs::InstallTimestamp.Set(kNow);
    }

    // The level is written first because the start depends on it: a level 1 player goes straight
    // into the level and never reaches this home. The hook runs after Configure but before the SDK
    // and the scene start, which is the place for remote items, a language or preferences that
    // start-up must find. A failed assertion here leaves only this helper, not the calling test.
    void BootHome(int level, const std::function<void()>& beforeBoot = {}) {
        Prefs::Level.Set(level);
        GameApp::Configure();
        if (beforeBoot) beforeBoot();
        platform::PublisherSdk::Instance().Initialize();
        engine::SceneManager::LoadScene(0);
        RunUntil([this] { return HomeReady(); });
        ASSERT_TRUE(HomeReady()) << State();
    }
    // The state name alone is not enough, since the menu state can be active while the navigation
    // still refuses input or the transition curtain covers the page. The null checks let this be
    // polled from the first boot frame, before the monitors exist.
    bool HomeReady() {
        auto* nav = Registry() ? Registry()->TryGet<HomeNavigationMonitor>() : nullptr;
        auto* curtain = Registry() ? Registry()->TryGet<TransitionMonitor>() : nullptr;
        return State() == "GameMainMenuState" && nav && nav->gameObject()->activeSelf() && nav->Layout() &&
               nav->Layout()->IsInputActive() && curtain && !curtain->gameObject()->activeSelf();
    }
    // The condition is tested before each frame, so one that already holds costs no frame. Running
    // out of frames is silent, which is why callers test the same condition again afterwards.
    static void RunUntil(const std::function<bool()>& done, int maxFrames = 900) {
        for (int i = 0; i < maxFrames && !done(); ++i) engine::FrameLoop::Main().Run(1);
    }
    static void Frames(int n) { engine::FrameLoop::Main().Run(n); }
    // Yields null until the bootstrap scope exists, so the helpers built on it can be polled
    // during the boot.
    engine::LifetimeScope* Root() {
        auto* scope = ScopeH::FindScope<BootstrapScope>();
        return scope ? scope->Container() : nullptr;
    }
    // Null both without a root container and while the monitors are not registered in it.
    Monitors* Registry() { return Root() ? Root()->TryResolve<Monitors>().get() : nullptr; }
    std::string State() { return Root() ? Root()->Resolve<GameMachine>()->ActiveStateName() : ""; }
    LiveOpsModule& Scheduler() { return *Root()->Resolve<LiveOpsModule>(); }
    SheetContainer& sheets() { return *Root()->Resolve<SheetContainer>(); }
    LiveOpsMonitor& Host() { return *Registry()->Get<LiveOpsMonitor>(); }
    // Dereferences the registry unchecked, so tests that poll during the boot put a Registry()
    // check in front of it.
    bool HostOpen() { return Registry()->IsActive<LiveOpsMonitor>(); }
    bool UnavailableOpen() { return Registry()->IsActive<LiveOpsUnavailableMonitor>(); }
    // A faulted show and one that is not done within 120 frames both come back as null, so a
    // single null check in the test covers either failure.
    StatefulComponent* Open(LiveOps e) {
        auto shown = Scheduler().Show(e, LiveOpsImpressionTrigger::Manual);
        RunUntil([&] { return shown.IsCompleted(); }, 120);
        return shown.IsCompleted() && !shown.IsFaulted() ? shown.Result() : nullptr;
    }
    // The two frames after the click let the close take effect before the caller looks at HostOpen
    // again or opens the next event.
    void CloseHost() {
        Frames(40);  // past the host's close guard
        Host().OnCloseClicked();
        Frames(2);
    }
    // Invokes the click event directly rather than sending pointer input, so the tap does not
    // depend on layout, raycasts or blocked input. A null view is reported like a missing button.
    void Tap(StatefulComponent* view, ButtonRole role) {
        auto* button = view ? StatefulComponentExtensions::GetButton(view, role) : nullptr;
        ASSERT_NE(button, nullptr) << static_cast<int>(role);
        button->onClick.Invoke();
    }
    int Amount(Item item) { return Root()->Resolve<EconomyModule>()->GetAmount(item); }
};

// The roles each event's template must carry, as listed with the shipped templates.
void ExpectRoles(StatefulComponent* view, const std::string& path) {
    auto manifest = engine::Resources::LoadJson("UI/views");
    ASSERT_TRUE(manifest && manifest->contains(path)) << path;
    using Has = bool (StatefulComponent::*)(int32_t) const;
    // Ties each kind named in the manifest to the marker that turns a role name into an id and to
    // the member function that asks the view for that id. The function pointers let one loop check
    // six kinds of role.
    const std::map<std::string, std::pair<RoleUtils::Marker, Has>> kinds{
        {"images", {RoleUtils::ImageRoleType(), &StatefulComponent::HasImage}},
        {"texts", {RoleUtils::TextRoleType(), &StatefulComponent::HasText}},
        {"buttons", {RoleUtils::ButtonRoleType(), &StatefulComponent::HasButton}},
        {"objects", {RoleUtils::ObjectRoleType(), &StatefulComponent::HasObject}},
        {"containers", {RoleUtils::ContainerRoleType(), &StatefulComponent::HasContainer}},
        {"states", {RoleUtils::StateRoleType(), &StatefulComponent::HasState}},
    };
    for (auto& [kind, names] : (*manifest)[path].items()) {
        // A kind that the table does not know makes at() throw, so a new section in the manifest
        // fails the test instead of being passed over.
        auto [marker, has] = kinds.at(kind);
        for (const std::string name : names) {
            int32_t id = 0;
            // A name without an id ends the check, because there is nothing to ask the view for. A
            // role the view lacks is only an expectation, so one run lists all that are missing.
            ASSERT_TRUE(RoleUtils::TryGetRoleId(marker, name, id)) << kind << " " << name;
            EXPECT_TRUE((view->*has)(id)) << path << " lacks " << kind << " " << name;
        }
    }
}

}  // namespace

// Shows the events one after another in the same booted game, each through the scheduler with a
// manual trigger. The rows need the host closed in between, or a screen left over from one event
// could pass for the next.
TEST_F(LiveOpsScreensTest, EveryEventOfTheListOpensItsScreenInTheHost) {
    BootHome(20);
    struct Case {
        LiveOps event;
        TextRole shownText;  // a text the screen fills on set-up
    } cases[] = {
        {LiveOps::DailyRewards, TextRole::Title},
        {LiveOps::ChooseOne, TextRole::All},
        {LiveOps::StarterBundleOffer, TextRole::Price},
        {LiveOps::ParisOffer, TextRole::Price},
        {LiveOps::NoAdsOffer, TextRole::Price},
        {LiveOps::PiggyBank, TextRole::Target},
        {LiveOps::CoinRush, TextRole::Desc},
    };
    for (const auto& c : cases) {
        // Created anew for each event and before the screen opens, so the warnings counted below
        // include those of the set-up and belong to this event alone.
        engine::LogCapture log;
        auto* view = Open(c.event);
        ASSERT_NE(view, nullptr) << EnumName(c.event);
        EXPECT_TRUE(HostOpen()) << EnumName(c.event);
        EXPECT_EQ(Host().CurrentType(), c.event);
        ExpectRoles(view, "UI/LiveOps/" + EnumName(c.event));
        // A text role can be present on the template and still be blank; checking its value shows
        // that the screen's own set-up ran.
        auto* text = StatefulComponentExtensions::GetText(view, c.shownText);
        ASSERT_NE(text, nullptr) << EnumName(c.event);
        EXPECT_FALSE(text->Value().empty()) << EnumName(c.event) << " " << static_cast<int>(c.shownText);
        for (const auto& e : log.Entries())
            EXPECT_LT(e.level, engine::LogLevel::Warning) << EnumName(c.event) << ": " << e.text;
        CloseHost();
        EXPECT_FALSE(HostOpen()) << EnumName(c.event);
    }
}

TEST_F(LiveOpsScreensTest, ADeepLinkOpensAJoinedEventAndExplainsTheOthers) {
    BootHome(20);
    auto links = Root()->Resolve<DeepLinkModule>();
    ASSERT_TRUE(Scheduler().IsJoined(LiveOps::CoinRush)) << "its slot is open at level 20";
    // The first link is written in lower case and still opens its event, so case does not matter
    // in the name. A known event that cannot be shown raises the popup, whereas a number, an
    // unknown name or a foreign scheme leaves both the host and the popup closed.
    struct Case {
        const char* link;
        LiveOps opened;  // None: nothing in the host
        bool unavailable;
    } cases[] = {
        {"tidewind://event/coinrush&event/BattlePass", LiveOps::CoinRush,
         false},                                                // the first event part wins
        {"tidewind://event/StreakTower", LiveOps::None, true},  // off unless the remote switch is on
        {"tidewind://event/7", LiveOps::None, false},           // names only
        {"tidewind://event/NoSuchEvent", LiveOps::None, false},
        {"http://event/CoinRush", LiveOps::None, false},
    };
    for (const auto& c : cases) {
        links->Activate(c.link);
        Frames(5);
        // With no screen in the host the current type is None, so the same comparison serves the
        // rows that open something and those that do not.
        EXPECT_EQ(Host().CurrentType(), c.opened) << c.link;
        EXPECT_EQ(UnavailableOpen(), c.unavailable) << c.link;
        // Whatever the link opened is closed before the next one, so each row starts from a bare
        // home and a leftover popup cannot satisfy the next expectation.
        if (HostOpen()) CloseHost();
        if (UnavailableOpen()) Registry()->Get<LiveOpsUnavailableMonitor>()->OnCloseClicked();
        Frames(2);
    }
    // a window that has ended is not shown, even before the scheduler's next pass completes it
    sheets().LiveOps->Find(LiveOps::CoinRush)->RefreshTimestampUtc.Set(Scheduler().UtcNow().AddMinutes(-1));
    links->Activate("tidewind://event/CoinRush");
    Frames(5);
    EXPECT_FALSE(HostOpen());
    EXPECT_TRUE(UnavailableOpen());
}

// The rows run in order within one game per language and their changes to the sheets stay.
// ChooseOne, for example, first has no cooldown set by the test, then one that ends in eight days,
// then one that ended yesterday, which overwrites the former.
TEST_F(LiveOpsScreensTest, TheUnavailablePopupTellsTheTrueReasonInThePlayersLanguage) {
    // The offers' slot shows the starter bundle and the streak tower is switched off remotely.
    const auto at = kNow;
    // An empty hook means the row relies on the state the boot or the earlier rows left behind.
    struct Case {
        const char* link;
        std::function<void(SheetContainer&)> before;
        const char* english;
        const char* german;
    };
    const Case cases[] = {
        {"tidewind://event/ChooseOne",
         {},
         "Choose One is not on the home page now: another event has its turn.",
         "Wähl eins ist gerade nicht auf der Startseite: Ein anderes Event ist an der Reihe."},
        {"tidewind://event/LondonTrip",
         {},
         "London Trip is not on the home page now: another event has its turn.",
         "London-Reise ist gerade nicht auf der Startseite: Ein anderes Event ist an der Reihe."},
        {"tidewind://event/StreakTower",  // its last cooldown ended yesterday: no date in the past
         [&](SheetContainer& s) {
             s.LiveOps->Find(LiveOps::StreakTower)->IntervalTimestampUtc.Set(at.AddDays(-1));
         },
         "Streak Tower is switched off for now.", "Serienturm ist zurzeit abgeschaltet."},
        {"tidewind://event/ChooseOne",
         [&](SheetContainer& s) {
             // Eight days after 29 December is 6 January, the date both texts must name, each in
             // its language's own form.
             s.LiveOps->Find(LiveOps::ChooseOne)->IntervalTimestampUtc.Set(at.AddDays(8));
         },
         "Choose One is back on 6 January.", "Wähl eins ist am 6. Januar wieder da."},
        {"tidewind://event/ChooseOne",  // a cooldown already over is no reason
         [&](SheetContainer& s) {
             s.LiveOps->Find(LiveOps::ChooseOne)->IntervalTimestampUtc.Set(at.AddDays(-1));
         },
         "Choose One is not on the home page now: another event has its turn.",
         "Wähl eins ist gerade nicht auf der Startseite: Ein anderes Event ist an der Reihe."},
        {"tidewind://event/CoinRush",
         [&](SheetContainer& s) {
             s.LiveOps->Find(LiveOps::CoinRush)->RefreshTimestampUtc.Set(at.AddMinutes(-1));
         },
         "Coin Rush has ended for now.", "Münzrausch ist vorerst vorbei."},
    };
    // The game is rebuilt for each language, because the timestamps the rows wrote would otherwise
    // carry over from the English pass into the German one. The steps repeat the fixture's set-up,
    // which ran only once for this test.
    for (const char* language : {"English", "German"}) {
        GameApp::ResetEngine();
        engine::PlayerPrefs::SetStore(std::make_unique<engine::MemoryPreferenceStore>());
        SetClock();
        // The language is chosen in the hook, after Configure and before the scene loads, so the
        // home and its popups are built with it in force.
        BootHome(20, [&] { Localization::UseLanguage(std::string(language)); });
        auto links = Root()->Resolve<DeepLinkModule>();
        for (const auto& c : cases) {
            if (c.before) c.before(sheets());
            links->Activate(c.link);
            Frames(5);
            ASSERT_TRUE(UnavailableOpen()) << language << " " << c.link;
            auto* desc = Registry()->Get<LiveOpsUnavailableMonitor>()->GetText(TextRole::Desc);
            ASSERT_NE(desc, nullptr);
            // The first letter is enough to pick the expected text, as the loop has only English
            // and German.
            EXPECT_EQ(desc->Value(), std::string(language)[0] == 'E' ? c.english : c.german) << c.link;
            Registry()->Get<LiveOpsUnavailableMonitor>()->OnCloseClicked();
            Frames(2);
        }
    }
}

TEST_F(LiveOpsScreensTest, ALaunchLinkOpensItsEventOnTheFirstHomeEntry) {
    Prefs::Level.Set(20);
    GameApp::Configure();
    // The link is handed over before the SDK and the scene start, as it would be when the link
    // itself launched the game. The boot is written out here because the wait is for the event's
    // screen rather than for a ready home.
    platform::DeepLinks::SetLaunchUrl("tidewind://event/CoinRush");
    platform::PublisherSdk::Instance().Initialize();
    engine::SceneManager::LoadScene(0);
    RunUntil([this] { return Registry() && HostOpen(); });
    ASSERT_TRUE(Registry() && HostOpen()) << State();
    EXPECT_EQ(State(), "GameMainMenuState");
    EXPECT_EQ(Host().CurrentType(), LiveOps::CoinRush);
    CloseHost();
    RunUntil([this] { return HomeReady(); });
    EXPECT_TRUE(HomeReady()) << "the home sequence goes on once the event's screen closed";
}

// Covers a payment that completes after its screen is gone. The purchase must still activate the
// rush, and the gold must come from the steps, not from the purchase itself.
TEST_F(LiveOpsScreensTest, ACoinRushBoughtWhileItsScreenClosedStillUnlocksItAndPaysOnlyWhatItPromises) {
    BootHome(20);
    ASSERT_TRUE(Scheduler().IsJoined(LiveOps::CoinRush));
    auto* view = Open(LiveOps::CoinRush);
    ASSERT_NE(view, nullptr);
    const int total = sheets().CoinRush->GetTotalReward();
    EXPECT_NE(StatefulComponentExtensions::GetText(view, TextRole::Desc)->Value().find(std::to_string(total)),
              std::string::npos)
        << "the screen promises the steps' gold";
    // A product may list gold in more than one payout, so the quantities are added up. With
    // payouts of 100 and 50 gold, for instance, 150 is compared with the total of the steps.
    int productGold = 0;
    for (const auto& payout :
         Root()->Resolve<PurchasingModule>()->GetProductMetadata(CoinRush::StoreProductId).Payouts)
        if (payout.Type == Item::Gold) productGold += static_cast<int>(payout.Quantity);
    EXPECT_LE(productGold, total) << "a purchase that finds no rush pays no more than a rush would";
    int gold = Amount(Item::Gold);
    Tap(view, ButtonRole::Buy);
    CloseHost();  // the store's payment sheet is still up
    ASSERT_FALSE(HostOpen());
    // With the host closed there is no screen left to watch, so the preference is what tells that
    // the purchase went through.
    RunUntil([] { return Prefs::CoinRushActive.Value(); }, 300);
    EXPECT_TRUE(Prefs::CoinRushActive.Value());
    // The activation alone would not reveal a gold grant that comes a little later, so the balance
    // is compared only after another 200 frames.
    Frames(200);
    EXPECT_EQ(Amount(Item::Gold), gold) << "bought inside its window, the rush pays through its steps only";
}

// Buys the bundle through its screen, then turns its slot several times to show that the rotation
// does not bring it back.
TEST_F(LiveOpsScreensTest, ABoughtStarterBundleLeavesItsSlotAndDoesNotComeBack) {
    BootHome(20);
    ASSERT_TRUE(Scheduler().IsJoined(LiveOps::StarterBundleOffer));
    auto* view = Open(LiveOps::StarterBundleOffer);
    ASSERT_NE(view, nullptr);
    int gold = Amount(Item::Gold);
    Tap(view, ButtonRole::Buy);
    // Nobody clicks close here: the wait is for the screen to leave by itself after the purchase.
    RunUntil([this] { return !HostOpen(); }, 300);
    EXPECT_FALSE(HostOpen()) << "the offer closes once bought";
    EXPECT_EQ(Amount(Item::Gold), gold + 1000) << "granted once, by the screen";
    auto* slot = sheets().HomeLiveOps->FindSlot(LiveOps::StarterBundleOffer);
    ASSERT_NE(slot, nullptr);
    // Each round acts as a home entry. The scheduler fills the slot, the bundle must not be the
    // one joined, and then whatever is joined gets completed so that the slot can move on.
    for (int entry = 0; entry < 8; ++entry) {
        Scheduler().Update();
        EXPECT_FALSE(Scheduler().IsJoined(LiveOps::StarterBundleOffer)) << "entry " << entry;
        if (Scheduler().IsJoined(slot->GetCurrent())) Scheduler().Complete(slot->GetCurrent());
        // Removes the cooldown of the event the slot shows at this point, so that waiting times do
        // not stop the rotation from going round within the eight rounds. The slot is read again
        // because Complete may have moved it.
        sheets().LiveOps->Find(slot->GetCurrent())->IntervalTimestampUtc.DeleteValue();
    }
    EXPECT_NE(slot->GetCurrent(), LiveOps::StarterBundleOffer) << "the slot passes it by";
}

TEST_F(LiveOpsScreensTest, ADailyBoxIsGrantedAtThePickAndASecondPickIsIgnored) {
    // Both values must be in place before the SDK starts. The hook runs after the fixture's
    // set-up, so this install date two days back replaces the one written there.
    BootHome(20, [] {
        platform::PublisherSdk::Instance().SetRemoteItems({{"DailyRewardsConfig", R"({"Active": true})"}});
        Prefs::InstallTimestamp.Set(kNow.AddDays(-2));
    });
    ASSERT_TRUE(Scheduler().CanShowInHome(LiveOps::DailyRewards));
    ASSERT_NE(Open(LiveOps::DailyRewards), nullptr);
    auto* screen = dynamic_cast<DailyRewardsSubMonitor*>(Host().SubMonitor());
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->Boxes().size(), 3u);
    auto* first = screen->Boxes()[0].Get();
    // The reward is read before the pick, so the expected balance comes from what the box held and
    // not from what the screen shows afterwards.
    RewardInfo reward = screen->RewardOf(first);
    ASSERT_NE(reward.Item, Item::None);
    int before = Amount(reward.Item);
    // The last box is neither picked now nor tried later, which makes it the sample for the
    // dimming.
    auto* other = screen->Boxes()[2].Get();
    auto* quantity = StatefulComponentExtensions::GetText(other, TextRole::Quantity)->Graphic();
    ASSERT_NE(quantity, nullptr);
    // Copied before the pick because the graphic's colour changes in place. The text need not be
    // white, so its expected value is 60% of its own: a channel of 0.5 should end at 0.3, while
    // the picture is expected at 0.6 itself.
    const auto textColour = quantity->color;
    screen->Select(first);
    // No frame has run since the pick, so the grant cannot depend on the reveal animation reaching
    // its end.
    EXPECT_EQ(Amount(reward.Item), before + reward.Quantity) << "granted at the pick";
    Frames(45);  // past the 0.6 s dimming of the boxes not chosen
    auto* picture = StatefulComponentExtensions::GetImage(other, ImageRole::Item);
    ASSERT_NE(picture, nullptr);
    EXPECT_NEAR(picture->color.r, 0.6f, 0.01f);
    EXPECT_NEAR(quantity->color.r, textColour.r * 0.6f, 0.01f) << "the quantity dims with its picture";
    EXPECT_NEAR(quantity->color.b, textColour.b * 0.6f, 0.01f);
    EXPECT_TRUE(Prefs::LastDailyRewardTimestamp.HasValue());
    EXPECT_FALSE(Scheduler().CanShowInHome(LiveOps::DailyRewards)) << "taken for today";
    RewardInfo second = screen->RewardOf(screen->Boxes()[1].Get());
    // Read after the first grant, so the comparison still holds if both boxes carry the same item.
    int secondBefore = Amount(second.Item);
    screen->Select(screen->Boxes()[1].Get());
    EXPECT_EQ(Amount(second.Item), secondBefore) << "one box a day";
    RunUntil([this] { return !HostOpen(); }, 400);
    EXPECT_FALSE(HostOpen()) << "the host closes after the reveal";
    EXPECT_TRUE(Registry()->IsActive<FulfillRewardMonitor>()) << "and the reward flies in";
}

// The claim popup comes up during the home sequence, so the test waits for that popup after the
// scene load and for a ready home only after the claim.
TEST_F(LiveOpsScreensTest, TheDailyGoldGiftIsClaimedOnTheFirstHomeEntryOfTheDay) {
    Prefs::InstallTimestamp.Set(kNow.AddDays(-2));
    Prefs::Level.Set(20);
    GameApp::Configure();
    platform::PublisherSdk::Instance().Initialize();
    engine::SceneManager::LoadScene(0);
    RunUntil([this] { return Registry() && Registry()->IsActive<RewardClaimMonitor>(); });
    ASSERT_TRUE(Registry() && Registry()->IsActive<RewardClaimMonitor>()) << State();
    int gold = Amount(Item::Gold);
    Frames(30);
    Tap(Registry()->Get<RewardClaimMonitor>()->View(), ButtonRole::Claim);
    RunUntil([this] { return HomeReady(); });
    EXPECT_TRUE(HomeReady());
    // The expected gift is taken from the constants sheet, so a change of the balance data does
    // not break this test.
    EXPECT_EQ(Amount(Item::Gold), gold + sheets().Constants->GetInt(GameConstant::DailyReward));
    EXPECT_TRUE(Prefs::LastDailyRewardTimestamp.HasValue());
}

// Starts the game as if from a tapped notification, claims what it carried, then runs the home
// actions a second time to show that the reward is used up.
TEST_F(LiveOpsScreensTest, ANotificationsRewardsAreOfferedUntilClaimedAndGrantedOnce) {
    Prefs::Level.Set(20);
    GameApp::Configure();
    // scheduled in an earlier run, then tapped
    int id = static_cast<int>(Notifications::Reminder48H);
    // The payload joins item and count with a comma and the pairs with colons. An unknown item and
    // a negative count stand beside the valid 100 gold to show that they do not keep it from being
    // offered and paid. The notification is scheduled before it is marked as tapped, since the tap
    // refers to it by id.
    platform::LocalNotifications::Schedule(
        {id, "t", "x", "gold,100:nosuch,5:life,-3", engine::DateTimeOffset::Now()});
    platform::LocalNotifications::SetTapped(id);
    platform::PublisherSdk::Instance().Initialize();
    engine::SceneManager::LoadScene(0);
    RunUntil([this] { return Registry() && Registry()->IsActive<RewardClaimMonitor>(); });
    ASSERT_TRUE(Registry() && Registry()->IsActive<RewardClaimMonitor>()) << State();
    auto* claim = Registry()->Get<RewardClaimMonitor>();
    EXPECT_EQ(claim->Args().Title, "Welcome back!");
    EXPECT_EQ(claim->Args().Placement, "notification_reward");
    int gold = Amount(Item::Gold);
    Frames(30);
    Tap(claim->View(), ButtonRole::Claim);
    RunUntil([this] { return HomeReady(); });
    ASSERT_TRUE(HomeReady());
    EXPECT_EQ(Amount(Item::Gold), gold + 100);
    // the next home entry of the run: nothing is offered again
    auto again = Scheduler().ApplyHomeActions();
    // The balance is compared once this second pass is complete; checking earlier would prove
    // nothing about a popup or grant still to come.
    RunUntil([&] { return again.IsCompleted(); }, 120);
    EXPECT_TRUE(again.IsCompleted());
    EXPECT_FALSE(Registry()->IsActive<RewardClaimMonitor>());
    EXPECT_EQ(Amount(Item::Gold), gold + 100);
}

// Buys from screens that stay open after a sale and compares the balances, so that a product paid
// both by the store and by the event would show up as too much gold.
TEST_F(LiveOpsScreensTest, WhatAnOfferScreenSellsIsGrantedOnceThroughItsEvent) {
    BootHome(20);
    int target = sheets().Constants->GetInt(GameConstant::PiggyBankTargetGold);
    // A piggy value of -1 means that the bank's balance is not checked for that row.
    struct Case {
        LiveOps event;
        ButtonRole buy;
        std::function<void(LiveOpsScreensTest&)> before;
        int gold;   // gold the purchase brings
        int piggy;  // the bank's balance afterwards
    } cases[] = {
        {LiveOps::ChooseOne, ButtonRole::All, {}, 22000, -1},
        {LiveOps::ChooseOne, ButtonRole::Small, {}, 3000, -1},
        {LiveOps::PiggyBank, ButtonRole::Break,
         [target](LiveOpsScreensTest& t) {
             EconomyTransaction fill;
             fill.Placement = "test";
             fill.Item = Item::PiggyBank;
             // Overfills the bank by 40. With a target of 1000, for example, an empty bank would
             // hold 1040, breaking it would pay 1000 and 40 would remain, which is what the row
             // expects.
             fill.Units = target + 40;
             t.Root()->Resolve<EconomyModule>()->Add(fill);
         },
         target, 40},
    };
    for (const auto& c : cases) {
        if (c.before) c.before(*this);
        auto* view = Open(c.event);
        ASSERT_NE(view, nullptr) << EnumName(c.event);
        int gold = Amount(Item::Gold);
        Tap(view, c.buy);
        // A fixed run of frames rather than a wait for the first change, so that a second grant
        // following the first would still be caught.
        Frames(200);
        EXPECT_EQ(Amount(Item::Gold), gold + c.gold)
            << EnumName(c.event) << ": the event's own grant, and only it";
        if (c.piggy >= 0) {
            EXPECT_EQ(Amount(Item::PiggyBank), c.piggy) << "the bank gives its target and keeps the rest";
        }
        EXPECT_TRUE(HostOpen()) << EnumName(c.event) << " stays open for another purchase";
        CloseHost();
        // The reward's flight may outlast the offer screen. Waiting for it to end keeps it from
        // overlapping the next row, which takes its own gold balance before buying.
        RunUntil([this] { return !Registry()->IsActive<FulfillRewardMonitor>(); }, 400);
    }
    EXPECT_EQ(Prefs::PiggyBankBreakCount.Value(), 1);
}

TEST_F(LiveOpsScreensTest, ABoughtCoinRushWithFullStepsOpensOnEntryAndCollectsTheirGold) {
    Prefs::Level.Set(20);
    Prefs::CoinRushActive.Set(true);
    // The wins are spent step by step: 2 and 3 use up five of the seven, and the two that remain
    // do not fill the third step, which needs four.
    Prefs::CoinRushWinCount.Set(7);  // steps of 2, 3 and 4 wins: the first two are full
    GameApp::Configure();
    platform::PublisherSdk::Instance().Initialize();
    engine::SceneManager::LoadScene(0);
    RunUntil([this] { return Registry() && HostOpen(); });
    ASSERT_TRUE(Registry() && HostOpen()) << State();
    ASSERT_EQ(Host().CurrentType(), LiveOps::CoinRush);
    Frames(300);  // the steps fill and their coins fly into the total
    auto* view = Host().CurrentView();
    ASSERT_NE(view, nullptr);
    // The gold of the two full steps together; the third adds nothing yet.
    EXPECT_EQ(StatefulComponentExtensions::GetText(view, TextRole::Reward)->Value(), "150");
    auto* collect = StatefulComponentExtensions::GetButton(view, ButtonRole::Collect);
    ASSERT_NE(collect, nullptr);
    EXPECT_TRUE(collect->gameObject()->activeInHierarchy());
    int gold = Amount(Item::Gold);
    // Both clicks come with no frame between them, so the first must mark the steps as collected
    // at once and cannot leave that to the closing of the screen.
    collect->onClick.Invoke();
    collect->onClick.Invoke();  // a second tap in the same frame takes nothing more
    EXPECT_EQ(Amount(Item::Gold), gold + 150);
    // Counts the steps already collected, which keeps the same two from paying again.
    EXPECT_EQ(Prefs::CoinRushProgress.Value(), 2);
    Frames(2);
    EXPECT_FALSE(HostOpen());
}

TEST_F(LiveOpsScreensTest, ALaunchLinkOfAPlayerStartingInALevelIsDropped) {
    // Capturing starts before the boot because the link is dropped on the way into the level,
    // before the wait below ends.
    engine::LogCapture log;
    Prefs::Level.Set(1);  // the start goes straight into the level
    GameApp::Configure();
    platform::DeepLinks::SetLaunchUrl("tidewind://event/CoinRush");
    platform::PublisherSdk::Instance().Initialize();
    engine::SceneManager::LoadScene(0);
    RunUntil([this] { return State() == "GamePlayingState"; });
    EXPECT_EQ(log.Count("Link to \"CoinRush\" dropped"), 1u);
    auto* link = dynamic_cast<LiveOpsDeepLink*>(Scheduler().Instance(LiveOps::DeepLink));
    ASSERT_NE(link, nullptr);
    // Nothing may stay pending, or the link could still open its event at a later home entry, long
    // after the player followed it.
    EXPECT_FALSE(link->Pending().has_value());
}

// Boots once for each position of the offers' slot and checks which offer, if any, the first home
// entry opens by itself. A second pass of the home actions must then stay quiet.
TEST_F(LiveOpsScreensTest, TheFirstHomeEntryOfARunReOffersTheRunningOfferOnce) {
    struct Case {
        int orderIdx;  // what the offers' slot shows
        LiveOps opened;
    } cases[] = {
        {0, LiveOps::None},  // the starter bundle has its own popup at level 5
        {1, LiveOps::ChooseOne},
        {2, LiveOps::ParisOffer},
        {3, LiveOps::None},  // the garage sale is a ladder, not an offer to re-open
    };
    for (auto c : cases) {
        // Called again by hand because every row needs a first entry of its own: a fresh engine,
        // an empty store and the clock set anew.
        SetUp();
        Prefs::Level.Set(20);
        GameApp::Configure();
        // Puts the slot at the row's position directly in the store, before the scene loads and
        // the slot's state is used.
        engine::PlayerPrefs::SetInt("HomePopup_4_OrderIdx", c.orderIdx);
        platform::PublisherSdk::Instance().Initialize();
        engine::SceneManager::LoadScene(0);
        // Either outcome ends the wait, since the rows that expect None never open the host and
        // would otherwise run through all the frames.
        RunUntil([this] { return HomeReady() || (Registry() && HostOpen()); });
        ASSERT_TRUE(Registry()) << c.orderIdx;
        EXPECT_EQ(HostOpen() ? Host().CurrentType() : LiveOps::None, c.opened) << c.orderIdx;
        // The remaining checks concern an offer that was opened, so the rows without one end here.
        if (!HostOpen()) continue;
        EXPECT_TRUE(Scheduler().IsJoined(c.opened));
        EXPECT_EQ(Prefs::NextPurchaseOfferIdx.Value(), 0) << "the only one offered: the rotation stays";
        CloseHost();
        RunUntil([this] { return HomeReady(); });
        ASSERT_TRUE(HomeReady());
        auto again = Scheduler().ApplyHomeActions();
        RunUntil([&] { return again.IsCompleted(); }, 120);
        EXPECT_TRUE(again.IsCompleted());
        EXPECT_FALSE(HostOpen()) << "once per run";
    }
}

TEST_F(LiveOpsScreensTest, EachOfferOpensFromItsLinkOnceItHasSomethingToSell) {
    BootHome(20);
    auto links = Root()->Resolve<DeepLinkModule>();
    // Follows the link, notes what the host shows and then closes the host and the popup, so that
    // each call starts from a bare home. None is returned both when the popup explains the refusal
    // and when nothing opens.
    auto opened = [&](const std::string& name) {
        links->Activate("tidewind://event/" + name);
        Frames(5);
        LiveOps shown = HostOpen() ? Host().CurrentType() : LiveOps::None;
        if (HostOpen()) CloseHost();
        if (UnavailableOpen()) Registry()->Get<LiveOpsUnavailableMonitor>()->OnCloseClicked();
        Frames(2);
        return shown;
    };
    struct Case {
        LiveOps event;
        std::function<void(LiveOpsScreensTest&)> ready;  // what puts it on sale
    } cases[] = {
        {LiveOps::NoAdsOffer, [](LiveOpsScreensTest&) { Prefs::WatchedInterstitialCount.Set(1); }},
        {LiveOps::ChooseOne,
         [](LiveOpsScreensTest& t) {
             // The starter bundle holds the slot after the boot; completing it makes room for
             // ChooseOne.
             t.Scheduler().Complete(LiveOps::StarterBundleOffer);
         }},  // its slot's turn
    };
    for (const auto& c : cases) {
        // Tried before the condition is met, so that the success below can be credited to the
        // condition and not to a link that worked all along.
        EXPECT_EQ(opened(EnumName(c.event)), LiveOps::None)
            << EnumName(c.event) << " has nothing to sell yet";
        c.ready(*this);
        // The scheduler must run after the condition changed, because this is the pass in which it
        // can take the event up.
        Scheduler().Update();  // the next home entry
        EXPECT_EQ(opened(EnumName(c.event)), c.event) << EnumName(c.event);
    }
    EXPECT_TRUE(Scheduler().IsJoined(LiveOps::ChooseOne));
    // the piggy bank sells from its own popup when it is full, never from a link
    EXPECT_EQ(opened(EnumName(LiveOps::PiggyBank)), LiveOps::None);
}

TEST_F(LiveOpsScreensTest, AWinsBattlePassKeysFlyIntoItsHomeEntry) {
    BootHome(20);
    ASSERT_TRUE(Scheduler().IsJoined(LiveOps::BattlePass));
    auto* home = Registry()->Get<HomeMonitor>();
    HomeLiveOpsSlotEntry entry;
    ASSERT_TRUE(home->TryGetLiveOpsSlot(LiveOps::BattlePass, entry));
    auto* entryAnimator = StatefulComponentExtensions::GetAnimator(entry.View, AnimatorRole::Element);
    ASSERT_TRUE(entryAnimator && entryAnimator->Animator.Get());
    // The gold is there as a decoy: only the five keys belong to this entry, so the peak counted
    // below must be five and not include the other reward.
    auto rewards = std::make_shared<std::vector<RewardInfo>>(
        std::vector<RewardInfo>{{Item::Gold, 10}, {Item::BattlePassKey, 5}});
    // The win is published before the home actions run, so that the pass finds keys to play into
    // the entry.
    Root()->Resolve<engine::MessageBus>()->Publish(LevelWinMessage{ThemeType::Default, 1, rewards});
    auto pass = Scheduler().ApplyHomeActions();
    auto* collect = home->GetContainer(ContainerRole::Collect);
    ASSERT_NE(collect, nullptr);
    // Counts on two levels: effects that are active, and within them the active items. Inactive
    // instances and empty handles are skipped, so views kept for reuse do not raise the number.
    auto activeItems = [&] {
        int n = 0;
        for (auto& view : collect->Instances)
            if (view.Get() && view->activeSelf())
                if (auto* items = StatefulComponentExtensions::GetContainer(
                        view->GetComponent<StatefulComponent>(), ContainerRole::Item))
                    for (auto& item : items->Container->Instances) n += item.Get() && item->activeSelf();
        return n;
    };
    // where the effect stands, in the page's canvas units
    auto onPage = [&](engine::Transform* t) {
        return home->transform()->InverseTransformPoint(t->position());
    };
    // Keys disappear as they land, so the number is followed as a peak over the frames; a single
    // look at the end would find none.
    int most = 0;
    std::optional<engine::Vector3> start;
    // The condition doubles as a probe that runs before each frame. It samples first and asks for
    // completion afterwards, and it keeps only the first position seen, because the effect may
    // move later.
    RunUntil(
        [&] {
            most = std::max(most, activeItems());
            for (auto& view : collect->Instances)
                if (!start && view.Get() && view->activeSelf()) start = onPage(view->transform());
            return pass.IsCompleted();
        },
        600);
    ASSERT_TRUE(start.has_value());
    // Start and target are compared in the home's local space, so the tolerance of 1 means one
    // canvas unit whatever the world scale.
    auto target = onPage(entry.View->transform());
    EXPECT_NEAR(start->x, target.x, 1);
    EXPECT_NEAR(start->y, target.y, 1) << "the keys set off beside their entry";
    ASSERT_TRUE(pass.IsCompleted());
    EXPECT_EQ(most, 5) << "one flying key for each key won";
    EXPECT_EQ(activeItems(), 0) << "every key has landed and the effect is gone";
    EXPECT_TRUE(entryAnimator->Animator->GetTrigger("Collect")) << "the entry takes the keys";
    EXPECT_TRUE(Registry()->IsRaycasterActive()) << "input comes back";
}

// Checks the bank's picture below the target and exactly at it, which shows that reaching the
// target is enough to count as full.
TEST_F(LiveOpsScreensTest, ThePigWearsItsFullSkinOnceTheBankIsFull) {
    BootHome(20);
    int target = sheets().Constants->GetInt(GameConstant::PiggyBankTargetGold);
    struct Case {
        int gold;
        const char* skin;
    } cases[] = {{100, "default"}, {target, "full"}};
    for (auto c : cases) {
        EconomyTransaction fill;
        fill.Placement = "test";
        fill.Item = Item::PiggyBank;
        // Adds only what is missing. The first round brings the bank to 100, so the second adds
        // the target less 100 and lands on the target itself, not 100 above it.
        fill.Units = c.gold - Amount(Item::PiggyBank);
        Root()->Resolve<EconomyModule>()->Add(fill);
        auto* view = Open(LiveOps::PiggyBank);
        ASSERT_NE(view, nullptr);
        auto* piggy = StatefulComponentExtensions::GetObject(view, ObjectRole::Piggy);
        auto* pig =
            piggy && piggy->Object.Get() ? piggy->Object->GetComponent<engine::SkeletonGraphic>() : nullptr;
        ASSERT_NE(pig, nullptr) << "the pig is a skeletal graphic";
        EXPECT_EQ(pig->Skin(), c.skin) << c.gold;
        // Track 0 must exist and loop; an animation played once would leave the pig standing still
        // after it.
        auto track = pig->State().GetCurrent(0);
        EXPECT_TRUE(track && track->Loop()) << "and idles while shown";
        CloseHost();
    }
}
