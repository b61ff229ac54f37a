// The board's effects in the running game, each at the moment play brings it: a carrier's
// completion, the ice breaking, hidden blocks uncovered, a spare carrier spawned by the capacity
// booster, the trail of the conveyor's growth in the enter animation, and the shine under the board.
#include <gtest/gtest.h>

#include <cstdio>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <optional>
#include <set>
#include <string>

#include "engine/object/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/render_pipeline.h"
#include "engine/render/screen.h"
#include "engine/render/window.h"
#include "game/render_probe.h"
#include "engine/render/particle_system.h"
#include "gameplay/features/hidden_features.h"
#include "level_replay_harness.h"

using namespace tidewind;
using namespace tidewind::test;
namespace fs = std::filesystem;

namespace {

// The effects showing particles now, by template name (a pooled copy is "Name(Clone)").
std::set<std::string> Showing() {
    std::set<std::string> names;
    for (auto* s : engine::ParticleSystem::All()) {
        if (!s->isActiveAndEnabled() || s->particleCount() == 0) continue;
        std::string name = s->gameObject()->name();
        if (auto at = name.find("(Clone)"); at != std::string::npos) name.erase(at);
        names.insert(name);
    }
    return names;
}

struct EffectRun {
    const char* name;
    int level;  // 0-based
    // A recorded win is played to its end; otherwise the level is played for `frames` by the
    // home's Play alone, as the harness presses it.
    bool win;
    int frames;
    bool enterAnimation;
    bool capacityBooster;
    std::set<std::string> expected;
};

const EffectRun kRuns[] = {
    {"third won", 2, true, 60 * 120, false, false, {"CarrierComplete", "ShineSparkles"}},
    {"ice", 7, true, 60 * 120, false, false, {"CarrierIceBreak"}},
    {"hidden blocks", 6, true, 60 * 120, false, false, {"CarrierHiddenReveal"}},
    {"enter and capacity", 2, false, 60 * 12, true, true, {"ConveyorTrailSparks", "CarrierSpawn"}},
};

// Frames an effect has shown before it is looked at: a burst has spread by then.
constexpr int kSpreadFrames = 8;

// Plays the run; `look` is called once per expected effect, `kSpreadFrames` after it first showed
// (or as soon as the run ends). Gives the effects seen.
std::set<std::string> Play(const EffectRun& r, const fs::path& remoteConfig,
                           const std::function<void(LevelRun&, const std::string&)>& look) {
    std::optional<fs::path> script;
    if (r.win) script = WinScriptPath(r.level);
    LevelRun run(r.level, script, std::nullopt,
                 r.enterAnimation ? std::optional<fs::path>(remoteConfig) : std::nullopt);
    std::set<std::string> seen, looked;
    std::map<std::string, int> shownFor;
    bool boosted = false;
    while (!run.Won() && !run.Lost() && run.Frame() < r.frames) {
        run.Step();
        // once the carriers have driven in and the board takes taps
        if (r.capacityBooster && !boosted && run.Playing() && run.Frame() > 60 * 8) {
            run.Play(run.Frame() + 1, "do booster Capacity");
            boosted = true;
        }
        for (auto& name : Showing()) {
            seen.insert(name);
            if (r.expected.count(name) && !looked.count(name) && ++shownFor[name] >= kSpreadFrames) {
                looked.insert(name);
                look(run, name);
            }
        }
    }
    if (r.win) {
        EXPECT_TRUE(run.Won()) << run.State();
    }
    return seen;
}

fs::path RemoteConfigWithEnter() {
    auto dir = fs::path(testing::TempDir()) / "level_effects";
    fs::create_directories(dir);
    auto config = dir / "remote.json";
    std::ofstream(config) << R"({"items": {"LevelAnimationConfig": {"Enter": true}}})";
    return config;
}

bool IsEffect(const engine::ParticleSprite& p, const std::string& name) {
    return p.system && p.system->gameObject()->name().rfind(name, 0) == 0;
}

// Every effect shows where its moment comes and is in the frame the null backend records, on the
// game camera's screen; one-shots go back to their pools when done.
TEST(LevelEffects, EachEffectPlaysWhenItsMomentComes) {
    auto config = RemoteConfigWithEnter();
    for (const auto& r : kRuns) {
        SCOPED_TRACE(r.name);
        auto seen = Play(r, config, [](LevelRun& run, const std::string& effect) {
            engine::RenderFrame frame;
            engine::RenderPipeline::Build(frame);
            engine::NullRenderBackend backend;
            backend.Render(frame);
            const auto& drawn = backend.lastFrame();
            auto* camera = run.Camera();
            ASSERT_NE(camera, nullptr);
            int onScreen = 0;
            for (const auto& pass : drawn.cameras) {
                if (pass.camera != camera) continue;
                for (int i = 0; i < pass.particleCount; ++i) {
                    const auto& p = drawn.particles[pass.firstParticle + i];
                    if (!IsEffect(p, effect)) continue;
                    auto s = camera->WorldToScreenPoint(p.position);
                    onScreen += s.z > 0 && s.x >= 0 && s.y >= 0 && s.x <= drawn.width && s.y <= drawn.height;
                }
            }
            EXPECT_GT(onScreen, 0) << effect << " is not drawn on the game camera's screen";
        });
        for (auto& name : r.expected) EXPECT_TRUE(seen.count(name)) << name << " never showed";
        for (auto* s : engine::ParticleSystem::All()) {
            bool pooledCopy = s->gameObject()->name().find("(Clone)") != std::string::npos;
            if (pooledCopy && s->stopAction == engine::ParticleStopAction::Disable && s->isActiveAndEnabled()) {
                EXPECT_TRUE(s->IsAlive()) << s->gameObject()->name() << " is done but still switched on";
            }
        }
    }
}

// In a window (ctest runs it under a virtual display): each effect drawn by the GL backend, shot
// as build/effect_<Name>.png with its render probe beside it. The probe lists the effect, and the
// pixels around its middle change when its sprites are left out of the same frame.
TEST(EffectsScreenshot, EachEffectIsDrawnWhereTheProbeSaysIt) {
    if (!engine::Window::DisplayAvailable()) GTEST_SKIP() << "no display";
    engine::Window window;
    ASSERT_TRUE(window.Create(540, 960));
    auto config = RemoteConfigWithEnter();
    std::set<std::string> shot;
    for (const auto& r : kRuns) {
        SCOPED_TRACE(r.name);
        Play(r, config, [&](LevelRun&, const std::string& effect) {
            engine::Screen::SetResolution(540, 960);
            engine::RenderFrame frame;
            engine::RenderPipeline::Build(frame);
            window.DrawWhole(frame);
            auto base = fs::path(TIDEWIND_TEST_BINARY_DIR) / ("effect_" + effect);
            ASSERT_TRUE(window.SaveScreenshot(base.string() + ".png"));
            ASSERT_TRUE(WriteRenderProbe(base.string() + ".txt", frame));
            std::ifstream probe(base.string() + ".txt");
            std::string line;
            bool listed = false;
            while (std::getline(probe, line)) {
                std::istringstream in(line);
                std::string kind, name;
                int count = 0;
                listed |= in >> kind >> name >> count && kind == "effect" && name.rfind(effect, 0) == 0 && count > 0;
            }
            EXPECT_TRUE(listed) << "the probe does not list " << effect;
            // Looked at around its most visible sprite.
            float x = -1, y = -1, best = 0;
            for (const auto& pass : frame.cameras)
                for (int i = 0; i < pass.particleCount; ++i) {
                    const auto& p = frame.particles[pass.firstParticle + i];
                    auto sp = pass.camera->WorldToScreenPoint(p.position);
                    bool on = sp.z > 0 && sp.x >= 12 && sp.y >= 12 && sp.x < 528 && sp.y < 948;
                    if (IsEffect(p, effect) && on && p.size * p.color.a > best)
                        best = p.size * p.color.a, x = sp.x, y = sp.y;
                }
            ASSERT_GE(x, 0) << effect << " has no sprite on screen";
            auto patch = [&] {
                std::vector<engine::Color> out;
                for (int dy = -12; dy <= 12; dy += 3)
                    for (int dx = -12; dx <= 12; dx += 3) {
                        engine::Color c;
                        window.ReadPixel(static_cast<int>(x) + dx, static_cast<int>(y) + dy, c);
                        out.push_back(c);
                    }
                return out;
            };
            auto with = patch();
            frame.particles.clear();
            for (auto& pass : frame.cameras) pass.particleCount = 0;
            window.Draw(frame);
            auto without = patch();
            int changed = 0;
            for (size_t i = 0; i < with.size(); ++i)
                changed += std::abs(with[i].r - without[i].r) + std::abs(with[i].g - without[i].g) +
                               std::abs(with[i].b - without[i].b) >
                           0.08f;
            EXPECT_GE(changed, 3) << effect << ": its sprites change nothing around " << x << "," << y;
            shot.insert(effect);
        });
    }
    EXPECT_EQ(shot.size(), 6u);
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
