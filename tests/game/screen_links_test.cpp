// The links between screens as a player walks them: every step is a tap on a shown button,
// through the same event system a click goes through.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/prefs/item_prefs.h"
#include "core/prefs/prefs.h"
#include "core/prefs/time_provider.h"
#include "engine/datetime/date_time_offset.h"
#include "engine/input/input_script.h"
#include "engine/input/touch_input.h"
#include "engine/log/log.h"
#include "engine/render/graphics_device.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "screens/home/home_navigation_monitor.h"
#include "screens/home/swipeable_page_layout.h"
#include "screens/level/level_popups.h"
#include "screens/level/playing_monitor.h"
#include "screens/loading/system_monitors.h"
#include "screens/meta/settings_page_monitor.h"
#include "screens/meta/support_monitor.h"
#include "screens/outcome/lose_monitors.h"
#include "screens/shop/shop_monitor.h"
#include "services/economy/economy_module.h"
#include "services/lives/life_module.h"
#include "support/form_server.h"
#include "support/home_play.h"
#include "ui/stateful/references.h"
#include "ui/stateful/stateful_view.h"

using namespace tidewind;

namespace {
// Noon of an ordinary day: no daily reset or event edge near the walk.
const engine::DateTimeOffset At = engine::DateTimeOffset::FromUnixTimeSeconds(1'780'000'000);

struct ScreenLinksTest : test::WholeGameTest {
    std::vector<std::unique_ptr<engine::InputScriptPlayer>> taps;

    void SetUp() override {
        WholeGameTest::SetUp();
        TimeProvider::Offset.Set(At - engine::DateTimeOffset::UtcNow());
    }
    // A new game on an empty store for the next case, at the walk's instant.
    static void StartOver() {
        GameApp::ResetEngine();
        engine::PlayerPrefs::SetStore(std::make_unique<engine::MemoryPreferenceStore>());
        TimeProvider::Offset.Set(At - engine::DateTimeOffset::UtcNow());
    }
    void TearDown() override {
        taps.clear();
        WholeGameTest::TearDown();
    }
    // Stored before the game starts: the balance and the lives the player has.
    static void Save(int gold, int lives) {
        Extensions::GetPrefs(Item::Gold, 0).Set(gold);
        Prefs::Life.Set(lives);
    }
    engine::LifetimeScope* Root() { return ScopeH::FindScope<BootstrapScope>()->Container(); }
    Monitors& Layer() { return *Root()->Resolve<Monitors>(); }
    GameMachine& Machine() { return *Root()->Resolve<GameMachine>(); }
    int Gold() { return Root()->Resolve<EconomyModule>()->GetAmount(Item::Gold); }
    static void Frames(int n) { engine::FrameLoop::Main().Run(n); }
    static bool RunUntil(const std::function<bool()>& done, int frames = 900) {
        for (int i = 0; i < frames && !done(); ++i) Frames(1);
        return done();
    }
    bool HomeReady() {
        auto* scope = ScopeH::FindScope<BootstrapScope>();
        auto monitors = scope && scope->Container() ? scope->Container()->TryResolve<Monitors>() : nullptr;
        auto* nav = monitors ? monitors->TryGet<HomeNavigationMonitor>() : nullptr;
        return test::ActiveGameState() == "GameMainMenuState" && !test::CurtainOn() && nav &&
               nav->gameObject()->activeSelf() && nav->Layout() && nav->Layout()->IsInputActive();
    }
    // The home page, ready for taps, with what the start showed claimed.
    void BootHome(int level) {
        test::StartGame(level);
        ASSERT_TRUE(RunUntil([this] { return HomeReady(); })) << test::ActiveGameState();
        for (int i = 0; i < 5 && test::ClaimHomePopup(); ++i) RunUntil([this] { return HomeReady(); }, 120);
    }
    // A tap on the shown button of the role, as an input script's `tap button` line makes it;
    // false when none is on screen.
    bool Tap(const std::string& role) {
        engine::LogCapture capture;
        taps.push_back(std::make_unique<engine::InputScriptPlayer>(
            engine::InputScript::Parse("0 tap button " + role, "test")));
        taps.back()->Start();
        Frames(2);
        return !capture.Contains("is shown");
    }
    // Script lines (`tap field Desc`, `type "..."`) played as an input script plays them.
    void Play(const std::string& lines) {
        taps.push_back(
            std::make_unique<engine::InputScriptPlayer>(engine::InputScript::Parse(lines, "test")));
        taps.back()->Start();
        for (int i = 0; i < 10 && !taps.back()->Finished(); ++i) Frames(1);
        Frames(1);
    }
    // A tap at the middle of a button of a shown screen, for a role several of its buttons share.
    void TapAt(MonitorBase* screen, engine::Selectable* button) {
        ASSERT_TRUE(screen && button);
        auto* root = screen->GetCanvas()->rootCanvas();
        engine::CanvasSpace::PlaceOnScreen(*root);
        auto area = engine::CanvasSpace::ScreenRect(
            *root, *dynamic_cast<engine::RectTransform*>(button->transform()));
        engine::Vector2 at{area.x + area.width * 0.5f, area.y + area.height * 0.5f};
        engine::TouchInput::Enqueue({engine::PointerEventType::Down, 1, at});
        Frames(1);
        engine::TouchInput::Enqueue({engine::PointerEventType::Up, 1, at});
        Frames(1);
    }
    bool ShopPopupShown() {
        auto* shop = Layer().TryGet<ShopMonitor>();
        return shop && Layer().IsActive<ShopMonitor>() && shop->IsPopup();
    }
    // A loss on the board: the revive offer comes after its pause (the HUD's panel first, when
    // it offers the capacity booster).
    void ReachRevive() {
        Machine().RequestStateChange(std::string("GameReviveState"));
        Frames(120);
        auto* hud = Layer().TryGet<PlayingMonitor>();
        if (hud && hud->GiveUpPanel() && hud->GiveUpPanel()->gameObject()->activeInHierarchy()) {
            ASSERT_TRUE(Tap("GiveUp"));
            Frames(120);
        }
        ASSERT_TRUE(Layer().IsActive<ReviveMonitor>()) << test::ActiveGameState();
    }
};
}  // namespace

TEST_F(ScreenLinksTest, TheHomeGearOpensTheSettingsPageAndItsSupportOpensTheFormAbove) {
    Save(100, 5);
    BootHome(3);
    ASSERT_TRUE(Tap("Settings"));
    ASSERT_TRUE(Layer().IsActive<SettingsPageMonitor>());
    ASSERT_TRUE(Tap("Support"));
    EXPECT_TRUE(Layer().IsActive<SupportMonitor>());
    EXPECT_TRUE(Layer().IsActive<SettingsPageMonitor>()) << "the page stays below the form";
}

TEST_F(ScreenLinksTest, ThePauseScreensSupportOpensTheForm) {
    Save(100, 5);
    ASSERT_TRUE(test::BootIntoLevel(3));
    ASSERT_TRUE(Tap("Settings"));
    ASSERT_TRUE(RunUntil([this] { return Layer().IsActive<SettingsPopupMonitor>(); }, 60));
    ASSERT_TRUE(Tap("Support"));
    EXPECT_TRUE(Layer().IsActive<SupportMonitor>());
}

// Each way into the shop popup that a lack of gold or a gold counter offers, walked by taps.
TEST_F(ScreenLinksTest, GoldCountersAndShortPaymentsOpenTheShopPopup) {
    struct Case {
        const char* name;
        std::function<void(ScreenLinksTest&)> reach;  // taps up to the screen that asks
        std::function<void(ScreenLinksTest&)> tap;
        std::function<bool(ScreenLinksTest&)> staysBelow;
    };
    const std::vector<Case> cases = {
        {"the HUD's gold counter", [](ScreenLinksTest&) { ASSERT_TRUE(test::BootIntoLevel(3)); },
         [](ScreenLinksTest& t) {
             auto* hud = t.Layer().Get<PlayingMonitor>();
             auto* gold = hud->GetInnerComponent(InnerComponentRole::Gold);
             t.TapAt(hud, StatefulComponentExtensions::GetButton(gold, ButtonRole::Select));
         },
         [](ScreenLinksTest& t) { return t.Layer().IsActive<PlayingMonitor>(); }},
        {"the refill's gold, short",
         [](ScreenLinksTest& t) {
             t.BootHome(3);
             ASSERT_TRUE(t.Tap("Refill"));
             ASSERT_TRUE(t.Layer().IsActive<RefillLivesMonitor>());
         },
         [](ScreenLinksTest& t) { ASSERT_TRUE(t.Tap("Gold")); },
         [](ScreenLinksTest& t) { return t.Layer().IsActive<RefillLivesMonitor>(); }},
        {"the revive, short",
         [](ScreenLinksTest& t) {
             ASSERT_TRUE(test::BootIntoLevel(3));
             t.ReachRevive();
         },
         [](ScreenLinksTest& t) { ASSERT_TRUE(t.Tap("Revive")); },
         [](ScreenLinksTest& t) { return t.Layer().IsActive<ReviveMonitor>(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartOver();
        Save(10, 2);
        c.reach(*this);
        if (HasFatalFailure()) return;
        c.tap(*this);
        if (HasFatalFailure()) return;
        EXPECT_TRUE(ShopPopupShown());
        EXPECT_TRUE(c.staysBelow(*this)) << "the asking screen stays open";
        EXPECT_EQ(Gold(), 10) << "nothing paid";
        ASSERT_TRUE(Tap("Close"));
        EXPECT_FALSE(Layer().IsActive<ShopMonitor>() && Layer().Get<ShopMonitor>()->IsPopup());
        EXPECT_TRUE(c.staysBelow(*this));
    }
}

TEST_F(ScreenLinksTest, AfterTheLastLifeIsLostTryAgainOffersTheRefillAndARefillGoesHome) {
    Save(5000, 1);
    ASSERT_TRUE(test::BootIntoLevel(3));
    Machine().RequestStateChange(std::string("GameLoseState"));
    ASSERT_TRUE(RunUntil([this] { return Layer().IsActive<LoseMonitor>(); }, 120));
    ASSERT_EQ(Prefs::Life.Value(), 0);
    ASSERT_TRUE(Tap("TryAgain"));
    ASSERT_TRUE(Layer().IsActive<RefillLivesMonitor>()) << test::ActiveGameState();
    EXPECT_EQ(test::ActiveGameState(), "GameLoseState") << "the offer waits for an answer";
    ASSERT_TRUE(Tap("Gold"));
    EXPECT_EQ(Prefs::Life.Value(), 5);
    EXPECT_LT(Gold(), 5000);
    EXPECT_TRUE(RunUntil([this] { return HomeReady(); }));
}

TEST_F(ScreenLinksTest, PlayWithoutALifeOffersTheRefillAndAPaidRefillStartsTheLevel) {
    Save(5000, 0);
    BootHome(3);
    ASSERT_TRUE(Tap("Play"));
    ASSERT_TRUE(Layer().IsActive<RefillLivesMonitor>());
    EXPECT_EQ(test::ActiveGameState(), "GameMainMenuState");
    ASSERT_TRUE(Tap("Gold"));
    EXPECT_EQ(Prefs::Life.Value(), 5);
    EXPECT_TRUE(RunUntil([] { return test::ActiveGameState() == "GamePlayingState"; }));
}

// A buy on the shop page: the pager slides home, the reveal plays there and its Claim flies the
// gold into the home's counter, which counts up only as it lands.
TEST_F(ScreenLinksTest, AShopPagePurchaseRevealsAtHomeAndClaimFliesTheGoldToItsCounter) {
    Save(100, 5);
    BootHome(3);
    auto* nav = Layer().Get<HomeNavigationMonitor>();
    ASSERT_TRUE(Tap("Shop"));
    ASSERT_TRUE(RunUntil([nav] { return nav->Layout()->CurrentIdx() == 0; }, 120));
    Frames(60);  // the page slides in
    ASSERT_TRUE(Tap("Buy"));
    ASSERT_TRUE(RunUntil([this] { return Layer().IsActive<FulfillRewardMonitor>(); }, 600));
    RunUntil([nav] { return nav->Layout()->IsInputActive(); }, 120);
    EXPECT_EQ(nav->Layout()->CurrentIdx(), HomeNavigationMonitor::HomeIndex)
        << "the reveal plays over the home";
    int granted = Gold();
    ASSERT_GT(granted, 100);
    auto* home = Layer().Get<HomeMonitor>();
    auto goldText = [home] {
        return StatefulComponentExtensions::GetText(home->View(), TextRole::Gold)->Value();
    };
    EXPECT_EQ(goldText(), "100") << "held back for the reveal";
    auto* claim = Layer().Get<FulfillRewardMonitor>()->GetButton(ButtonRole::Claim);
    ASSERT_TRUE(RunUntil(
        [claim] { return claim->gameObject()->activeInHierarchy() && claim->IsInteractable(); }, 600));
    ASSERT_TRUE(Tap("Claim"));
    Frames(6);
    EXPECT_TRUE(Layer().IsActive<FulfillRewardMonitor>()) << "the rewards are flying";
    EXPECT_EQ(goldText(), "100") << "before the coins land";
    ASSERT_TRUE(RunUntil([this] { return !Layer().IsActive<FulfillRewardMonitor>(); }, 600));
    EXPECT_TRUE(RunUntil([&] { return goldText() == std::to_string(granted); }, 180)) << goldText();
}

// Out of lives, Play offers the refill; its video plays on the stand-in video screen, counting
// down over a still game, and only a video played to its end brings the life (and starts the
// level, as a paid refill does); Close forfeits it and leaves the offer up.
TEST_F(ScreenLinksTest, TheRefillsVideoPlaysOnTheVideoScreenAndItsEndGrantsALife) {
    struct Case {
        const char* name;
        bool close;
        int lives;  // after the video
        const char* state;
    };
    for (auto c :
         {Case{"watched", false, 1, "GamePlayingState"}, Case{"closed", true, 0, "GameMainMenuState"}}) {
        SCOPED_TRACE(c.name);
        StartOver();
        Save(0, 0);
        BootHome(3);
        ASSERT_TRUE(Tap("Play"));
        ASSERT_TRUE(Layer().IsActive<RefillLivesMonitor>());
        auto* video = Layer().Get<FakeAdMonitor>();
        ASSERT_FALSE(video->gameObject()->activeSelf());
        ASSERT_TRUE(Tap("RV"));
        ASSERT_TRUE(RunUntil([video] { return video->gameObject()->activeInHierarchy(); }, 30))
            << "the video is on screen";
        EXPECT_EQ(engine::Time::timeScale(), 0) << "the game waits under the video";
        Frames(1);
        EXPECT_EQ(video->GetText(TextRole::Time)->Value(), "1") << "its seconds left";
        EXPECT_EQ(Prefs::Life.Value(), 0);
        if (c.close) {
            ASSERT_TRUE(Tap("Close"));
        }
        int played = 0;
        ASSERT_TRUE(RunUntil([&] { return ++played, !video->gameObject()->activeSelf(); }, 180));
        EXPECT_TRUE(c.close || played >= 55) << "the video plays its second: " << played;
        Frames(10);
        EXPECT_EQ(Prefs::Life.Value(), c.lives);
        EXPECT_EQ(Layer().IsActive<RefillLivesMonitor>(), c.close) << "a refilled popup closes";
        EXPECT_TRUE(RunUntil([&] { return test::ActiveGameState() == c.state; }));
        EXPECT_EQ(engine::Time::timeScale(), 1);
    }
}

// The support form as a player reaches it, home -> gear -> settings -> Support: a message that
// does not go says so and keeps the text for another try; the one that goes carries the device as
// the renderer and the system tell it.
TEST_F(ScreenLinksTest, TheSupportFormFromTheGearSaysWhenASendFailedAndPostsTheRenderersDevice) {
    Save(100, 5);
    BootHome(3);
    ASSERT_TRUE(Tap("Settings"));
    ASSERT_TRUE(Tap("Support"));
    ASSERT_TRUE(Layer().IsActive<SupportMonitor>());
    auto& form = *Layer().Get<SupportMonitor>();
    auto* failed = form.gameObject()->transform()->Find("Panel/Failed");
    ASSERT_TRUE(failed);
    EXPECT_FALSE(failed->gameObject()->activeInHierarchy());
    Play("0 tap field Desc\n0 type \"my gold is gone\"\n");
    auto send = [&](const std::string& url) {
        form.URL = url;  // the one seam: where the form posts
        EXPECT_TRUE(Tap("Send"));
        for (int i = 0; i < 3000 && form.IsSending(); ++i) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_FALSE(form.IsSending());
    };
    test::FormServer down(500), up;
    send(down.Url());
    EXPECT_TRUE(failed->gameObject()->activeInHierarchy()) << "the form says the message did not go";
    auto* typed = form.GetTextInput(TextInputRole::Desc)->Field();
    EXPECT_EQ(typed->text(), "my gold is gone");
    EXPECT_TRUE(typed->interactable) << "kept for another try";

    send(up.Url());
    ASSERT_EQ(up.Bodies().size(), 1u);
    auto fields = test::DecodeForm(up.Bodies()[0]);
    ASSERT_GT(fields.size(), 4u);
    EXPECT_EQ(fields[1].second, "my gold is gone");
    const auto& gpu = engine::GraphicsDevice::Current();
    const auto& device = fields[4].second;
    EXPECT_NE(device.find("GPU: " + gpu.DeviceName.value_or("?") + "\n"), std::string::npos) << device;
    EXPECT_NE(device.find("GPU Type: " + gpu.Api + "\n"), std::string::npos) << device;
    EXPECT_EQ(device.find(" 0MB"), std::string::npos) << "nothing made up: " << device;
    EXPECT_FALSE(failed->gameObject()->activeInHierarchy()) << "the sent form shows its thanks";
}
