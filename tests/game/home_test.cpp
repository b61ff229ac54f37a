/*
 * Boots the whole game into its home and uses it as a player would: it reads the counters, drags
 * and flicks the pager, taps tabs and Play, and scrolls the areas list. The tests start from
 * BootHome, which runs frames until HomeReady holds; the helpers that reach the home, the
 * navigation or the pager need that to have happened. Input has two ways in. Calls on the pager or
 * on a button's onClick act at once, while events queued on TouchInput need a frame to be handled.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/bootstrap/bootstrap_scope.h"
#include "core/bootstrap/scope_h.h"
#include "core/prefs/prefs.h"
#include "core/states/game_machine.h"
#include "engine/input/input_script.h"
#include "engine/input/touch_input.h"
#include "engine/log/log.h"
#include "engine/prefs/memory_preference_store.h"
#include "engine/prefs/player_prefs.h"
#include "engine/render/screen.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/rect_transform.h"
#include "game/game_app.h"
#include "platform/sdk/publisher_sdk.h"
#include "screens/home/home_monitor.h"
#include "screens/home/home_navigation_monitor.h"
#include "screens/outcome/win_monitor.h"
#include "screens/overlays/transition_monitor.h"
#include "services/economy/economy_module.h"
#include "services/lives/life_module.h"
#include "support/home_play.h"
#include "ui/monitors/monitors.h"

using namespace tidewind;

namespace {
// The whole game booted in this process into its home.
struct HomeTest : test::WholeGameTest {
    // Home, with the home sequence over and page input on.
    void BootHome(int level) {
        test::StartGame(level);
        for (int i = 0; i < 900 && !HomeReady(); ++i) engine::FrameLoop::Main().Run(1);
        ASSERT_TRUE(HomeReady()) << State();
    }
    // Can be polled while the game is still booting: each part is looked at only after the one
    // before it is known to be there, so a missing registry, monitor or layout gives false instead
    // of a crash.
    bool HomeReady() {
        auto* nav = Registry() ? Registry()->TryGet<HomeNavigationMonitor>() : nullptr;
        return State() == "GameMainMenuState" && nav && nav->gameObject()->activeSelf() && nav->Layout() &&
               nav->Layout()->IsInputActive() &&
               nav->Layout()->CurrentIdx() == HomeNavigationMonitor::HomeIndex && !test::CurtainOn();
    }
    engine::LifetimeScope* Root() {
        auto* scope = ScopeH::FindScope<BootstrapScope>();
        return scope ? scope->Container() : nullptr;
    }
    // The pointer from TryResolve ends with this expression, so the raw one handed out relies on
    // the container keeping the monitors alive.
    Monitors* Registry() { return Root() ? Root()->TryResolve<Monitors>().get() : nullptr; }
    std::string State() { return Root() ? Root()->Resolve<GameMachine>()->ActiveStateName() : ""; }
    HomeMonitor& Home() { return *Registry()->Get<HomeMonitor>(); }
    HomeNavigationMonitor& Nav() { return *Registry()->Get<HomeNavigationMonitor>(); }
    SwipeablePageLayout& Pager() { return *Nav().Layout(); }
    std::string Text(TextRole role) {
        auto* t = Home().GetText(role);
        return t ? t->Value() : "<none>";
    }
    static void Frames(int n) { engine::FrameLoop::Main().Run(n); }

    // A hand-made finger for direct calls to the pager, which is told both where the finger is and
    // where it went down. Giving the same point twice describes a touch that has not moved yet.
    static engine::Finger FingerAt(float x, float y, float startX, float startY, bool swipe = false) {
        engine::Finger f;
        f.Index = 1;
        f.ScreenPosition = {x, y};
        f.StartScreenPosition = {startX, startY};
        f.Swipe = swipe;
        return f;
    }
    // In canvas units, with 0 meaning the page is in its place in view; a page dragged right has a
    // positive value.
    float PageX(int idx) { return Pager().PageObject(idx)->anchoredPosition().x; }
    // Where a widget of a shown screen lies on the screen, in pixels.
    static engine::Rect OnScreen(engine::Component* widget) {
        auto* rect = dynamic_cast<engine::RectTransform*>(widget->transform());
        auto* canvas = widget->gameObject()->GetComponentInParent<engine::Canvas>();
        auto* root = canvas ? canvas->rootCanvas() : nullptr;
        if (!rect || !root) return {};
        engine::CanvasSpace::PlaceOnScreen(*root);
        return engine::CanvasSpace::ScreenRect(*root, *rect);
    }
    static engine::Vector2 Centre(engine::Rect r) { return {r.x + r.width / 2, r.y + r.height / 2}; }
    // One frame is run per event, so a Down is handled before the Move or Up that follows. The
    // fixed finger number 3 ties the events of successive calls into one touch.
    static void Touch(engine::PointerEventType type, engine::Vector2 at) {
        engine::TouchInput::Enqueue({type, 3, at});
        Frames(1);
    }
};
}  // namespace

TEST_F(HomeTest, HomeShowsTheLevelLivesAndGoldAndPlayStartsTheNextLevel) {
    BootHome(4);
    // The stored level counts from 0 and the labels from 1: 4 shows as level 5, with 6 after it.
    EXPECT_EQ(Text(TextRole::CurrentLevel), "Level 5");
    EXPECT_EQ(Text(TextRole::NextLevel), "Then level 6");
    auto economy = Root()->Resolve<EconomyModule>();
    EXPECT_EQ(Text(TextRole::Gold), std::to_string(economy->GetAmount(Item::Gold)));
    EXPECT_EQ(Text(TextRole::Life), "5");
    EXPECT_EQ(Text(TextRole::Time), "Full");
    EXPECT_EQ(Text(TextRole::Multiplier).substr(0, 1), "x");
    // every page is shown beside the pager, home in view
    EXPECT_EQ(Registry()->GetActiveMonitorCount(), Pager().PageCount() + 1);
    EXPECT_FLOAT_EQ(PageX(HomeNavigationMonitor::HomeIndex), 0);

    EconomyTransaction gift;
    gift.Placement = "test";
    gift.Item = Item::Gold;
    gift.Units = 25;
    economy->Add(gift);
    Frames(1);
    EXPECT_EQ(Text(TextRole::Gold), std::to_string(economy->GetAmount(Item::Gold))) << "the counter follows the balance";

    Home().GetButton(ButtonRole::Play)->onClick.Invoke();
    EXPECT_NE(State(), "GameMainMenuState");
    for (int i = 0; i < 600 && State() != "GamePlayingState"; ++i) Frames(1);
    EXPECT_EQ(State(), "GamePlayingState");
    EXPECT_EQ(Prefs::Level.Value(), 4) << "Play starts the level the home showed";
}

TEST_F(HomeTest, WithoutALifePlayStaysHome) {
    BootHome(4);
    auto lives = Root()->Resolve<LifeModule>();
    while (lives->GetCurrentLife() > 0) lives->SpendLife();
    Home().OnPlayClicked();
    Frames(2);
    EXPECT_EQ(State(), "GameMainMenuState");
}

TEST_F(HomeTest, DragsFollowTheFingerWithARubberBandPastTheEndsAndSnapBack) {
    BootHome(4);
    engine::Screen::SetDpi(160);  // dead zone 8 px
    float scale = Pager().PageObject(2)->parent() ? 0 : 0;
    (void)scale;
    int w = engine::Screen::width(), h = engine::Screen::height();
    // Drags are given in pixels but pages sit in canvas units. If the canvas were 1080 units
    // across a 540 px screen, this would be 2, and a 60 px drag would have to move the page by 120
    // units. The cases' moved is a pixel count too until it is multiplied by this.
    float perPixel = Home().UiRect()->rect().width / static_cast<float>(w);
    struct Case {
        int page;
        float dx, dy;
        float moved;  // canvas units of the current page's object
        const char* why;
    };
    // With the 8 px dead zone, 5 px gives no motion while 60 px gives the full 60: the zone is a
    // threshold and is not subtracted. Past either end the page moves a quarter as far, so 80 px
    // gives 20.
    for (auto c : {Case{2, 5, 0, 0, "inside the dead zone"}, Case{2, 60, 0, 60, "a drag right"},
                   Case{2, -60, 0, -60, "a drag left"}, Case{2, 20, 40, 0, "mostly vertical: blocked"},
                   Case{0, 80, 0, 20, "right of the first page: a quarter"},
                   Case{4, -80, 0, -20, "left of the last page: a quarter"}}) {
        Nav().TransitionToIndex(c.page, false);
        // Mid-height keeps the finger clear of the tab bar and the top band, where the pager
        // blocks input.
        float y = h * 0.5f;
        Pager().OnFingerDown(FingerAt(100, y, 100, y));
        Pager().OnFingerUpdate(FingerAt(100 + c.dx, y + c.dy, 100, y));
        EXPECT_NEAR(PageX(c.page), c.moved * perPixel, 0.01f) << c.why;
        Pager().OnFingerUp(FingerAt(100 + c.dx, y + c.dy, 100, y));
        // Finishes the snap back at once, so the resting place can be read without running frames.
        Pager().CompleteMotion();
        EXPECT_EQ(Pager().CurrentIdx(), c.page) << c.why << ": a short drag snaps back";
        EXPECT_FLOAT_EQ(PageX(c.page), 0) << c.why;
    }
    // half the screen or more goes to the page nearest the middle
    Nav().TransitionToIndex(2, false);
    float y = h * 0.5f;
    // The finger travels 0.6 of the width to the left. With pages one width apart, page 2 ends 0.6
    // off the middle and page 3 only 0.4, so page 3 wins. The index is read without finishing the
    // motion, so it must change on the lift itself.
    Pager().OnFingerDown(FingerAt(w * 0.9f, y, w * 0.9f, y));
    Pager().OnFingerUpdate(FingerAt(w * 0.3f, y, w * 0.9f, y));
    Pager().OnFingerUp(FingerAt(w * 0.3f, y, w * 0.9f, y));
    EXPECT_EQ(Pager().CurrentIdx(), 3);
}

TEST_F(HomeTest, TheGateKeepsTheTabBarTheTopBandPopupsAndDisabledInputFromMovingPages) {
    BootHome(4);
    int h = engine::Screen::height();
    struct Case {
        // A fraction of the screen height, measured from the bottom: 0.10 falls on the tab bar and
        // 0.90 on the top band.
        float y;
        bool popup, disabled, blocked;
        const char* why;
    };
    for (auto c : {Case{0.5f, false, false, false, "the middle of the page"},
                   Case{0.10f, false, false, true, "the tab bar"}, Case{0.90f, false, false, true, "the top band"},
                   Case{0.5f, true, false, true, "a popup over the pager"},
                   Case{0.5f, false, true, true, "navigation off"}}) {
        if (c.popup) Registry()->Additive<ProfileEditMonitor>(&NoTransition::Instance);
        if (c.disabled) Nav().DisableNavigation();
        EXPECT_EQ(Pager().IsInputBlocked(FingerAt(100, c.y * h, 100, c.y * h)), c.blocked) << c.why;
        // Both conditions are cleared after every case, also when the case set neither, so one
        // case does not leak into the next.
        Registry()->Deactivate<ProfileEditMonitor>(&NoTransition::Instance);
        Nav().RestoreNavigation();
    }
}

TEST_F(HomeTest, ASwipeAndItsLiftInOneFrameMoveOnePage) {
    BootHome(4);
    int w = engine::Screen::width(), h = engine::Screen::height();
    struct Case {
        float from, to;
        int expected;
    };
    // short and long flicks: the long one passes half the screen as well, still one page
    for (auto c : {Case{0.6f, 0.4f, 3}, Case{0.9f, 0.2f, 3}, Case{0.3f, 0.5f, 1}, Case{0.1f, 0.8f, 1}}) {
        // Back to the middle page, which has neighbours on both sides: a flick to the left must
        // end on 3 and one to the right on 1.
        Nav().TransitionToIndex(2, false);
        float y = h * 0.5f;
        engine::TouchInput::Enqueue({engine::PointerEventType::Down, 7, {c.from * w, y}});
        Frames(1);
        // One Move covers the whole distance in a single frame, which makes it a fast flick. From
        // 0.9 to 0.2 is 0.7 of the width, and still it must not skip to page 4.
        engine::TouchInput::Enqueue({engine::PointerEventType::Move, 7, {c.to * w, y}});
        Frames(1);
        engine::TouchInput::Enqueue({engine::PointerEventType::Up, 7, {c.to * w, y}});
        Frames(1);
        EXPECT_EQ(Pager().CurrentIdx(), c.expected) << c.from << " -> " << c.to;
        Frames(30);
    }
}

TEST_F(HomeTest, TabTapsSelectTheirPageAndTheMarkerFollowsWithoutMotion) {
    BootHome(4);
    Nav().Tab(4)->GetComponent<StatefulComponent>();
    auto* areasTab = Nav().Tab(4);
    ASSERT_NE(areasTab, nullptr);
    StatefulComponentExtensions::GetButton(areasTab, ButtonRole::Select)->onClick.Invoke();
    EXPECT_EQ(Pager().CurrentIdx(), 4);
    Nav().TransitionToIndex(0, false);
    EXPECT_EQ(Pager().CurrentIdx(), 0);
    // No frame has run since the jump, so the index, the tab widths and the page position must all
    // have been set within that call.
    EXPECT_FALSE(Pager().IsPlaying());
    auto* tab = Nav().Tab(0);
    auto* rect = dynamic_cast<engine::RectTransform*>(tab->transform());
    EXPECT_NEAR(rect->sizeDelta().x, Nav().Sizes().selected, 0.01f);
    EXPECT_NEAR(dynamic_cast<engine::RectTransform*>(Nav().Tab(2)->transform())->sizeDelta().x, Nav().Sizes().normal,
                0.01f);
    EXPECT_FLOAT_EQ(PageX(0), 0);
    EXPECT_EQ(Nav().ActiveView(), tab);
}

TEST_F(HomeTest, ATapOnPlayStartsTheLevelAndAWinComesBackHomeOneLevelOn) {
    BootHome(2);
    EXPECT_EQ(Text(TextRole::CurrentLevel), "Level 3");
    int w = engine::Screen::width(), h = engine::Screen::height();
    // the Play button's middle: 400 of 1920 canvas units above the bottom
    engine::Vector2 play{w * 0.5f, h * 400.0f / 1920.0f};
    // On a screen 960 px high the point lies at 960 * 400 / 1920 = 200 px. Down and Up go in
    // separate frames so the press is handled before its release.
    engine::TouchInput::Enqueue({engine::PointerEventType::Down, 1, play});
    Frames(1);
    engine::TouchInput::Enqueue({engine::PointerEventType::Up, 1, play});
    Frames(1);
    for (int i = 0; i < 600 && State() != "GamePlayingState"; ++i) Frames(1);
    ASSERT_EQ(State(), "GamePlayingState");
    Root()->Resolve<GameMachine>()->RequestStateChange(std::string("GameWinState"));
    // the win screen waits for its Continue, which takes taps once its rewards are shown
    auto* win = Root()->Resolve<Monitors>()->Get<WinMonitor>()->GetComponent<WinStandartVariant>();
    for (int i = 0; i < 900 && !win->IsRevealed(); ++i) Frames(1);
    ASSERT_TRUE(win->IsRevealed());
    engine::InputScriptPlayer tap(engine::InputScript::Parse("0 tap button Continue", "test"));
    tap.Start();
    for (int i = 0; i < 900 && !HomeReady(); ++i) Frames(1);
    ASSERT_TRUE(HomeReady()) << State();
    EXPECT_EQ(Prefs::Level.Value(), 3);
    EXPECT_EQ(Text(TextRole::CurrentLevel), "Level 4");
}

// The areas page holds every area of the sheet: a tap on its tab shows the newest ones, and a drag
// down the list brings the first area's row into view.
TEST_F(HomeTest, TheAreasPageScrollsToEveryArea) {
    BootHome(4);
    auto* tab = StatefulComponentExtensions::GetButton(Nav().Tab(4), ButtonRole::Select);
    ASSERT_NE(tab, nullptr);
    Touch(engine::PointerEventType::Down, Centre(OnScreen(tab)));
    Touch(engine::PointerEventType::Up, Centre(OnScreen(tab)));
    // The slide to the areas page has to be over before the list's rectangle is measured, as that
    // is done once and used for the whole drag.
    Frames(40);
    ASSERT_EQ(Pager().CurrentIdx(), 4);
    auto* areas = Registry()->Get<AreasMonitor>();
    auto* list = areas->List();
    ASSERT_NE(list, nullptr);
    engine::Rect view = OnScreen(list);
    // a row is seen when its middle lies inside the list's viewport
    auto seen = [&] {
        std::set<std::string> names;
        for (const auto& [index, cell] : list->Cells()) {
            auto* row = cell.Get() ? cell.Get()->gameObject()->GetComponent<StatefulComponent>() : nullptr;
            auto* name = row ? StatefulComponentExtensions::GetText(row, TextRole::Name) : nullptr;
            if (name && view.Contains(Centre(OnScreen(cell.Get())))) names.insert(name->Value());
        }
        return names;
    };
    std::set<std::string> all = seen();
    EXPECT_FALSE(all.count("New York") && all.count("Rome")) << "the list starts at the current area";
    // the finger moves down the screen in steps, as a drag does (screen y grows upwards)
    engine::Vector2 at = Centre(view);
    // Starts at 0.8 of the viewport's height; twelve steps of 0.05 take the finger down to 0.2, so
    // it stays inside the list all the way.
    at.y = view.y + view.height * 0.8f;
    Touch(engine::PointerEventType::Down, at);
    for (int step = 0; step < 12; ++step) {
        at.y -= view.height * 0.05f;
        Touch(engine::PointerEventType::Move, at);
        auto now = seen();
        all.insert(now.begin(), now.end());
    }
    Touch(engine::PointerEventType::Up, at);
    Frames(10);
    for (const auto& row : seen()) all.insert(row);
    EXPECT_EQ(all, (std::set<std::string>{"New York", "Paris", "London", "Rome"}));
}
