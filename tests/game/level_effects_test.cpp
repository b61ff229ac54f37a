// The board's effects in the running game, each at the moment a recorded win brings it: a carrier's
// completion, the ice breaking, hidden blocks uncovered, a spare carrier spawned by the capacity
// booster, the trail of the conveyor's growth in the enter animation, and the shine under the board.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "engine/object/game_object.h"
#include "engine/render/particle_system.h"
#include "gameplay/features/hidden_features.h"
#include "level_replay_harness.h"

using namespace tidewind;
using namespace tidewind::test;
namespace fs = std::filesystem;

namespace {

// The names of the effects showing particles now.
std::set<std::string> Showing() {
    std::set<std::string> names;
    for (auto* s : engine::ParticleSystem::All())
        if (s->isActiveAndEnabled() && s->particleCount() > 0) names.insert(s->gameObject()->name());
    return names;
}

struct EffectRun {
    const char* name;
    int level;  // 0-based
    bool enterAnimation;
    bool capacityBooster;
    std::set<std::string> expected;
};

// Every effect is seen at least once on its level's recorded win, and the win still comes.
TEST(LevelEffects, EachEffectPlaysWhenItsMomentComes) {
    const EffectRun runs[] = {
        {"third", 2, true, true, {"CarrierComplete", "CarrierSpawn", "ConveyorTrail", "ShineSparkles"}},
        {"ice", 7, false, false, {"CarrierIceBreak", "CarrierComplete"}},
        {"hidden blocks", 6, false, false, {"CarrierHiddenReveal"}},
    };
    auto dir = fs::path(testing::TempDir()) / "level_effects";
    fs::create_directories(dir);
    auto config = dir / "remote.json";
    std::ofstream(config) << R"({"items": {"LevelAnimationConfig": {"Enter": true}}})";
    for (const auto& r : runs) {
        SCOPED_TRACE(r.name);
        auto script = WinScriptPath(r.level);
        ASSERT_TRUE(fs::exists(script));
        LevelRun run(r.level, script, r.enterAnimation ? std::optional<fs::path>(config) : std::nullopt);
        std::set<std::string> seen;
        bool boosted = false;
        while (!run.Won() && !run.Lost() && run.Frame() < 60 * 120) {
            run.Step();
            if (r.capacityBooster && !boosted && run.Playing() && run.Frame() > 60 * 8) {
                run.Play(run.Frame() + 1, "do booster Capacity");
                boosted = true;
            }
            for (auto& name : Showing())
                if (seen.insert(name).second) std::printf("TMP %s %s %lld\n", r.name, name.c_str(), (long long)run.Frame());
        }
        EXPECT_TRUE(run.Won()) << run.State();
        for (auto& name : r.expected) EXPECT_TRUE(seen.count(name)) << name << " never showed";
        // One-shots go back to their pools when done: none lingers switched on and empty.
        for (auto* s : engine::ParticleSystem::All())
            if (s->stopAction == engine::ParticleStopAction::Disable && s->gameObject()->activeSelf())
                EXPECT_TRUE(s->IsAlive()) << s->gameObject()->name() << " is done but still switched on";
    }
}

// A hidden carrier's cover lifts off through its "Reveal" animation when the colour it waits for
// completes, instead of vanishing at once.
TEST(LevelEffects, AHiddenCarriersCoverLiftsOff) {
    LevelRun run(8, WinScriptPath(8));
    engine::Handle<HiddenCarrier> found;
    bool lifting = false, gone = false;
    while (!run.Won() && !run.Lost() && run.Frame() < 60 * 120) {
        run.Step();
        if (!found.Get()) found = engine::Handle<HiddenCarrier>(engine::FindObjectOfType<HiddenCarrier>());
        auto* hidden = found.Get();
        if (!hidden || !hidden->Model || !hidden->IsRevealed()) continue;
        auto* cover = hidden->Model;
        if (cover->activeSelf() && cover->transform()->localScale().x < 0.95f &&
            cover->transform()->localPosition().y > 0.1f)
            lifting = true;
        if (!cover->activeSelf()) gone = true;
    }
    EXPECT_TRUE(run.Won()) << run.State();
    EXPECT_TRUE(lifting) << "the cover never showed lifting";
    EXPECT_TRUE(gone) << "the cover never went";
}

}  // namespace
