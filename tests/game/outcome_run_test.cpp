// Recorded levels played on through the end-of-level screens, tapped as a script taps them.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "core/prefs/item_prefs.h"
#include "core/prefs/prefs.h"
#include "engine/input/touch_input.h"
#include "engine/object/game_object.h"
#include "engine/time/frame_loop.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "level_replay_harness.h"
#include "screens/level/playing_monitor.h"
#include "screens/meta/rate_us_monitor.h"
#include "screens/outcome/lose_monitors.h"
#include "screens/outcome/win_monitor.h"
#include "support/drawn_texts.h"
#include "ui/monitors/monitors.h"

using namespace tidewind;
using namespace tidewind::test;

namespace {
int Gold() {
    return Extensions::GetPrefs(Item::Gold, 0).Value();
}

bool StepUntil(LevelRun& run, const std::function<bool()>& done, int frames) {
    for (int i = 0; i < frames && !done(); ++i) run.Step();
    return done();
}

Monitors* Layer() {
    return engine::FindObjectOfType<Monitors>();
}

// A finger down and up at the middle of the button, as a click on it is.
void TapCentre(MonitorBase& screen, engine::Selectable& button) {
    auto* root = screen.GetCanvas()->rootCanvas();
    engine::CanvasSpace::PlaceOnScreen(*root);
    auto area =
        engine::CanvasSpace::ScreenRect(*root, *dynamic_cast<engine::RectTransform*>(button.transform()));
    engine::Vector2 at{area.x + area.width * 0.5f, area.y + area.height * 0.5f};
    engine::TouchInput::Enqueue({engine::PointerEventType::Down, 1, at});
    engine::FrameLoop::Main().Run(1);
    engine::TouchInput::Enqueue({engine::PointerEventType::Up, 1, at});
    engine::FrameLoop::Main().Run(1);
}
}  // namespace

TEST(OutcomeRun, LevelThreeIsWonAndContinueOnTheWinScreenGoesHome) {
    LevelRun run(2, WinScriptPath(2));
    ASSERT_TRUE(StepUntil(
        run, [&] { return run.Won(); }, 60 * 120))
        << run.State();
    auto* variant = Layer()->Get<WinMonitor>()->GetComponent<WinStandartVariant>();
    ASSERT_TRUE(StepUntil(
        run, [&] { return variant->IsRevealed(); }, 60 * 15))
        << run.State();
    EXPECT_EQ(run.State(), "GameWinState") << "the screen waits for the player";
    int gold = Gold();
    int reward = Layer()->Get<WinMonitor>()->Results().Rewards->at(0).Quantity;
    run.Play(run.Frame() + 1, "tap button Continue");
    // no main-menu offset: every win goes home
    EXPECT_TRUE(StepUntil(
        run, [&] { return run.State() == "GameMainMenuState"; }, 60 * 6))
        << run.State();
    EXPECT_EQ(Gold(), gold + reward);
    EXPECT_EQ(Prefs::Level.Value(), 3);
}

TEST(OutcomeRun, ALossIsRevivedForGoldAndPlayGoesOn) {
    // the eighth level keeps a spare carrier for a revive to switch on
    LevelRun run(7, LevelScriptDir() / "level_08_lose.txt");
    Extensions::GetPrefs(Item::Gold, 0).Set(2000);
    // the HUD first offers the capacity booster; the player gives up there
    auto panelUp = [&] {
        auto* hud = Layer() ? Layer()->TryGet<PlayingMonitor>() : nullptr;
        return hud && hud->GiveUpPanel() && hud->GiveUpPanel()->gameObject()->activeInHierarchy();
    };
    ASSERT_TRUE(StepUntil(
        run, [&] { return panelUp() || (Layer() && Layer()->IsActive<ReviveMonitor>()); }, 60 * 90))
        << run.State();
    if (panelUp()) run.Play(run.Frame() + 1, "tap button GiveUp");
    ASSERT_TRUE(StepUntil(
        run, [&] { return Layer() && Layer()->IsActive<ReviveMonitor>(); }, 60 * 5))
        << run.State();
    EXPECT_EQ(Prefs::Life.Value(), 5) << "no life is spent while a revive is offered";
    run.Play(run.Frame() + 1, "tap button Revive");
    ASSERT_TRUE(StepUntil(
        run, [&] { return run.State() == "GamePlayingState"; }, 60))
        << run.State();
    EXPECT_EQ(Gold(), 2000 - 900);
    EXPECT_FALSE(Layer()->IsActive<ReviveMonitor>());
}

// A lost level's screens read in the player's language, reached by a player's taps: the HUD's
// give-up panel, the revive pages and the lose screen with its level's number.
TEST(OutcomeRun, ALostLevelsScreensReadInThePlayersLanguage) {
    struct Case {
        const char* language;
        const char* outOfSpace;
    };
    for (Case c : {Case{"English", "Out of space!"}, Case{"German", "Kein Platz mehr!"}}) {
        SCOPED_TRACE(c.language);
        bool german = std::string(c.language) == "German";
        LevelRun run(7, LevelScriptDir() / "level_08_lose.txt", c.language);
        auto contains = [](const std::vector<std::string>& texts, const std::string& text) {
            return std::find(texts.begin(), texts.end(), text) != texts.end();
        };
        auto hud = [] { return Layer() ? Layer()->TryGet<PlayingMonitor>() : nullptr; };
        auto panelUp = [&] {
            return hud() && hud()->GiveUpPanel() && hud()->GiveUpPanel()->gameObject()->activeInHierarchy();
        };
        auto reviveUp = [] { return Layer() && Layer()->IsActive<ReviveMonitor>(); };
        auto loseUp = [] { return Layer() && Layer()->IsActive<LoseMonitor>(); };
        ASSERT_TRUE(StepUntil(
            run, [&] { return panelUp() || reviveUp(); }, 60 * 90))
            << run.State();
        if (panelUp()) {
            run.Step(60);
            auto* panel = hud()->GiveUpPanel()->gameObject();
            EXPECT_TRUE(contains(DrawnTexts(panel), c.outOfSpace));
            EXPECT_EQ(UnreadableTexts(panel, german), "");
            run.Play(run.Frame() + 1, "tap button GiveUp");
        }
        ASSERT_TRUE(StepUntil(
            run, [&] { return reviveUp(); }, 60 * 5))
            << run.State();
        run.Step(60);
        auto* revive = Layer()->Get<ReviveMonitor>()->gameObject();
        EXPECT_TRUE(contains(DrawnTexts(revive), c.outOfSpace));
        EXPECT_EQ(UnreadableTexts(revive, german), "");
        run.Play(run.Frame() + 1, "tap button GiveUp");
        run.Step(60);
        if (!loseUp()) {
            // the page that asks again before the life is spent
            EXPECT_EQ(UnreadableTexts(revive, german), "");
            run.Play(run.Frame() + 1, "tap button Close");
        }
        ASSERT_TRUE(StepUntil(
            run, [&] { return loseUp(); }, 60 * 5))
            << run.State();
        run.Step(60);
        auto* lose = Layer()->Get<LoseMonitor>()->gameObject();
        EXPECT_TRUE(contains(DrawnTexts(lose), "Level 8"));
        EXPECT_EQ(UnreadableTexts(lose, german), "");
    }
}

// A tap on an owned booster's slot shows its description over the bar, in the player's language.
TEST(OutcomeRun, ASelectedBoosterShowsItsDescription) {
    LevelRun run(9, std::nullopt, std::string("German"));
    Extensions::GetPrefs(Item::ShuffleBooster, 0).Set(1);
    for (int i = 0; i < 60 * 30 && !(run.Playing() && run.BoosterPoint(BoosterType::Shuffle)); ++i) {
        if (auto claim = run.ClaimPoint(); claim && i % 30 == 0) run.TapAt(run.Frame() + 1, *claim);
        run.Step();
    }
    auto slot = run.BoosterPoint(BoosterType::Shuffle);
    ASSERT_TRUE(slot) << run.State();
    ASSERT_TRUE(run.CanSelectBooster(BoosterType::Shuffle));
    run.TapAt(run.Frame() + 1, *slot);
    run.Step(30);
    auto* hud = Layer()->Get<PlayingMonitor>()->gameObject();
    auto texts = DrawnTexts(hud);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Mischt die Blöcke der Träger."), texts.end());
    EXPECT_EQ(UnreadableTexts(hud, true), "");
}

// Before the capacity booster unlocks (level 6) the give-up panel of level 4 offers Continue for
// gold: its small booster picture shows the booster, never the bar's lock tile over the label.
TEST(OutcomeRun, TheGiveUpContinueShowsNoLockTileBeforeTheBoosterUnlocks) {
    LevelRun run(3, LevelScriptDir() / "level_04_lose.txt");
    auto panelUp = [&] {
        auto* hud = Layer() ? Layer()->TryGet<PlayingMonitor>() : nullptr;
        return hud && hud->GiveUpPanel() && hud->GiveUpPanel()->gameObject()->activeInHierarchy();
    };
    ASSERT_TRUE(StepUntil(run, panelUp, 60 * 90)) << run.State();
    run.Step(30);
    auto* panel = Layer()->Get<PlayingMonitor>()->GiveUpPanel()->transform();
    for (const char* part : {"Panel/Continue/Coin", "Panel/RV/Ad"}) {
        auto* picture = panel->Find(part);
        ASSERT_TRUE(picture) << part;
        auto* lock = picture->Find("Lock");
        auto* icon = picture->Find("Icon");
        ASSERT_TRUE(lock && icon) << part;
        EXPECT_FALSE(lock->gameObject()->activeSelf()) << part;
        EXPECT_TRUE(icon->gameObject()->activeSelf()) << part;
    }
}

// Level 15's win asks for a rating after Continue, as the game asks it; a low rating without a
// comment is a rating too: the popup goes, the game goes home and never asks again.
TEST(OutcomeRun, ALowRatingWithoutACommentAfterLevelFifteenCountsAsRated) {
    for (int stars : {1, 3}) {
        SCOPED_TRACE(fmt::format("{} stars", stars));
        LevelRun run(14, WinScriptPath(14));
        ASSERT_TRUE(StepUntil(
            run, [&] { return run.Won(); }, 60 * 120))
            << run.State();
        auto* variant = Layer()->Get<WinMonitor>()->GetComponent<WinStandartVariant>();
        ASSERT_TRUE(StepUntil(
            run, [&] { return variant->IsRevealed(); }, 60 * 15));
        run.Play(run.Frame() + 1, "tap button Continue");
        ASSERT_TRUE(StepUntil(
            run, [&] { return Layer()->IsActive<RateUsMonitor>(); }, 60 * 6))
            << "the rating prompt after Continue; " << run.State();
        auto* popup = Layer()->Get<RateUsMonitor>();
        auto buttons = popup->GetObject(ObjectRole::Stars)->GetComponentsInChildren<engine::Button>(true);
        ASSERT_EQ(buttons.size(), 5u);
        run.Step(30);  // the popup shows
        TapCentre(*popup, *buttons[static_cast<size_t>(stars - 1)]);
        run.Step(2);
        run.Play(run.Frame() + 1, "tap button Rate");
        EXPECT_TRUE(StepUntil(
            run, [&] { return !Layer()->IsActive<RateUsMonitor>(); }, 60 * 2))
            << "a rating closes the popup";
        EXPECT_TRUE(Prefs::RateUsCompleted.Value()) << "rated: never asked again";
        EXPECT_TRUE(StepUntil(
            run, [&] { return run.State() == "GameMainMenuState"; }, 60 * 6))
            << run.State();
    }
}
