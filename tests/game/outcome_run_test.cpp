// Recorded levels played on through the end-of-level screens, tapped as a script taps them.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/prefs/item_prefs.h"
#include "core/prefs/prefs.h"
#include "engine/object/game_object.h"
#include "level_replay_harness.h"
#include "screens/level/playing_monitor.h"
#include "screens/outcome/lose_monitors.h"
#include "screens/outcome/win_monitor.h"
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
