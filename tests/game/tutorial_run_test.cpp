// The first level's tutorial in the whole game, headless: it waits for the guided carrier's tap,
// ignores every other carrier, and the level is won through it; the scene curtain opens on it once.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/bootstrap/bootstrap_scope.h"
#include "core/bootstrap/scope_h.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "gameplay/carriers/carrier.h"
#include "level_replay_harness.h"
#include "screens/overlays/highlight_monitor.h"
#include "screens/overlays/transition_monitor.h"
#include "screens/overlays/tutorial_monitor.h"
#include "ui/monitors/monitors.h"

using namespace tidewind;
using namespace tidewind::test;

namespace {
std::shared_ptr<Monitors> Screens() {
    auto* scope = ScopeH::FindScope<BootstrapScope>();
    return scope && scope->Container() ? scope->Container()->TryResolve<Monitors>() : nullptr;
}

// Steps until the condition holds or the frames run out.
template <class F>
bool StepUntil(LevelRun& run, F done, int frames) {
    for (int i = 0; i < frames && !done(); ++i) run.Step();
    return done();
}
}  // namespace

TEST(FirstLevelTutorialRun, OnlyTheGuidedCarrierTakesATapAndTheLevelIsWonThroughIt) {
    LevelRun run(0, std::nullopt);
    ASSERT_TRUE(StepUntil(
        run, [&] { return run.State() == "GameTutorialState" && run.Playing(); }, 60 * 20))
        << "state " << run.State();
    auto screens = Screens();
    ASSERT_TRUE(screens);
    auto* hand = screens->TryGet<TutorialMonitor>();
    auto* mask = screens->TryGet<HighlightMonitor>();
    ASSERT_TRUE(hand && mask);
    EXPECT_TRUE(hand->IsHandShown());
    EXPECT_TRUE(mask->IsMaskShown());
    // the waiting hand pulses
    auto* handRect = hand->GetImage(ImageRole::Hand)->transform();
    float smallest = 10, largest = -10;
    for (int i = 0; i < 60; ++i) {
        run.Step();
        smallest = std::min(smallest, handRect->localScale().y);
        largest = std::max(largest, handRect->localScale().y);
    }
    EXPECT_GT(largest - smallest, 0.1f);

    auto carriers = run.Carriers();
    ASSERT_GE(carriers.size(), 2u);
    Carrier* guided = carriers[0];
    Carrier* other = carriers[1];
    EXPECT_TRUE(run.Accepts(guided));
    EXPECT_FALSE(run.Accepts(other));
    // only the carrier that takes the tap shows through the mask
    ASSERT_TRUE(guided->Highlight && other->Highlight);
    EXPECT_TRUE(guided->Highlight->activeSelf());
    EXPECT_FALSE(other->Highlight->activeSelf());
    auto otherPoint = run.TapPoint(other), guidedPoint = run.TapPoint(guided);
    ASSERT_TRUE(otherPoint && guidedPoint);

    // a tap on the other carrier sends nothing and the tutorial keeps waiting
    size_t otherBlocks = other->GetBlocks().size();
    run.TapAt(run.Frame() + 1, *otherPoint);
    run.Step(30);
    EXPECT_EQ(run.BlocksOnConveyor(), 0);
    EXPECT_EQ(other->GetBlocks().size(), otherBlocks);
    EXPECT_EQ(run.State(), "GameTutorialState");
    EXPECT_TRUE(hand->IsHandShown());

    // the guided tap starts the run; hand and mask go
    size_t guidedBlocks = guided->GetBlocks().size();
    run.TapAt(run.Frame() + 1, *guidedPoint);
    ASSERT_TRUE(StepUntil(
        run, [&] { return guided->GetBlocks().size() < guidedBlocks; }, 60));
    EXPECT_FALSE(hand->IsHandShown());
    EXPECT_FALSE(mask->IsMaskShown());

    // the tutorial ends once the second carrier is full, and the guided carrier finishes the level
    ASSERT_TRUE(StepUntil(
        run, [&] { return run.State() == "GamePlayingState"; }, 60 * 20))
        << run.State();
    for (int taps = 0; taps < 10 && !run.Won(); ++taps) {
        if (!StepUntil(
                run, [&] { return run.Won() || (run.Playing() && !guided->IsTransferringOrAddingBlocks()); },
                60 * 10))
            break;
        if (run.Won()) break;
        if (auto point = run.TapPoint(guided)) run.TapAt(run.Frame() + 1, *point);
        StepUntil(
            run, [&] { return run.Won() || run.BlocksOnConveyor() == 0; }, 60 * 10);
        run.Step(30);
    }
    EXPECT_TRUE(StepUntil(
        run, [&] { return run.Won(); }, 60 * 20))
        << "state " << run.State();
}

namespace {
// How opaque the scene curtain is drawn: its canvas group as the screen layer's groups combine it;
// 0 while it is off.
float CurtainAlpha() {
    auto screens = Screens();
    auto* curtain = screens ? screens->TryGet<TransitionMonitor>() : nullptr;
    if (!curtain || !curtain->gameObject()->activeInHierarchy()) return 0;
    return engine::CanvasGroup::EffectOn(curtain->gameObject()).alpha;
}
}  // namespace

// On a fresh start the curtain opens on the first level once: from the frame the board is there
// it only grows fainter, however the screens that come up meanwhile fade the screen layer in, and
// after the first tap it is not drawn at all.
TEST(FirstLevelTutorialRun, TheCurtainOpensOnceOverTheBoardAndStaysAwayAfterTheFirstTap) {
    LevelRun run(0, std::nullopt);
    ASSERT_TRUE(StepUntil(
        run, [&] { return !run.Carriers().empty(); }, 60 * 20))
        << "state " << run.State();
    float last = CurtainAlpha();
    int rises = 0;
    std::string seen;
    for (int i = 0; i < 60 * 3 && !(run.State() == "GameTutorialState" && run.Playing() && last == 0); ++i) {
        run.Step();
        float now = CurtainAlpha();
        if (now > last + 1e-4f && ++rises == 1)
            seen = fmt::format("frame {}: {:.3f} after {:.3f}", run.Frame(), now, last);
        last = now;
    }
    EXPECT_EQ(rises, 0) << "the curtain came back over the board; first at " << seen;
    ASSERT_EQ(last, 0) << "the curtain is open when the tutorial waits";

    auto carriers = run.Carriers();
    ASSERT_FALSE(carriers.empty());
    Carrier* guided = carriers[0];
    size_t blocks = guided->GetBlocks().size();
    auto point = run.TapPoint(guided);
    ASSERT_TRUE(point);
    run.TapAt(run.Frame() + 1, *point);
    for (int i = 0; i < 60 * 4; ++i) {
        run.Step();
        ASSERT_EQ(CurtainAlpha(), 0) << "frame " << run.Frame() << " after the first tap, state "
                                     << run.State();
    }
    EXPECT_LT(guided->GetBlocks().size(), blocks) << "the first tap sent the guided carrier's run";
}
