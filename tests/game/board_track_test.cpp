#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/vocabulary/enum_names.h"
#include "engine/object/game_object.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh.h"
#include "engine/render/screen.h"
#include "game/board_player.h"
#include "gameplay/carriers/carrier.h"
#include "gameplay/conveyor/conveyor.h"
#include "level_replay_harness.h"

// Loose blocks roll along the track's deck between its rails; a carrier's box standing on the
// track is a wall across it, and blocks piled behind it never reach a carrier again.
using namespace tidewind;
using namespace tidewind::test;

namespace {
constexpr int kLevelCount = 43;

// The track's collider, built with the level: deck edges and rail tops ring by ring.
const engine::MeshCollider* TrackCollider() {
    for (auto* collider : engine::FindObjectsOfType<engine::MeshCollider>())
        if (collider->gameObject()->name() == "Conveyor Collider" && collider->sharedMesh) return collider;
    return nullptr;
}

// Every carrier of the level, the spares the level build switched off included, whose box (seen
// from above) holds a point of the track: a deck edge, a rail top or the deck's middle.
std::vector<std::string> CarriersOnTheTrack(LevelRun& run, const engine::MeshCollider& track) {
    std::vector<engine::Vector3> points;
    const auto& vertices = track.sharedMesh->vertices();
    for (size_t ring = 0; ring + 3 < vertices.size(); ring += 4) {
        for (size_t i = 0; i < 4; ++i)
            points.push_back(track.transform()->TransformPoint(vertices[ring + i]));
        points.push_back(track.transform()->TransformPoint((vertices[ring + 1] + vertices[ring + 2]) * 0.5f));
    }
    std::vector<std::string> out;
    auto& views = run.World()->GetPool<CarrierView>();
    for (int i = 0; i < views.Count(); ++i) {
        auto* carrier = views.Get(views.EntityAt(i)).Behaviour;
        auto* box = carrier ? carrier->GetComponentInChildren<engine::BoxCollider>(true) : nullptr;
        if (!box) continue;
        for (const auto& p : points) {
            auto local = box->transform()->InverseTransformPoint(p) - box->center;
            if (std::fabs(local.x) < box->size.x / 2 && std::fabs(local.z) < box->size.z / 2) {
                out.push_back(EnumName(carrier->Type));
                break;
            }
        }
    }
    return out;
}
}  // namespace

TEST(BoardTrack, NoCarrierOfAnyShippedLevelStandsOnTheTrack) {
    for (int level = 0; level < kLevelCount; ++level) {
        SCOPED_TRACE(fmt::format("level {}", level + 1));
        LevelRun run(level, std::nullopt);
        const engine::MeshCollider* track = nullptr;
        while (!(track = TrackCollider()) && run.Frame() < 60 * 20) run.Step();
        ASSERT_NE(track, nullptr) << "the level is built with its track";
        run.Step(5);  // the carriers are placed in the frames around the build's end
        auto on = CarriersOnTheTrack(run, *track);
        EXPECT_TRUE(on.empty()) << fmt::format("{} on the track", fmt::join(on, ", "));
    }
}

// The walk that found the wall: level 20, the capacity booster's spare switched on and the shuffle
// booster spent on the first carrier tapped, then the board played by the game's own board player
// with taps at the carriers on screen. With the spare on the track the conveyor stood full and
// still, no carrier ever took a block again and no loss came.
TEST(BoardTrack, Level20WithTheSpareCarrierOnIsPlayedToAWin) {
    constexpr int kLevel20 = 19;
    LevelRun run(kLevel20, std::nullopt);
    BoardPlayer player({.patience = 30});
    int64_t lastTap = 0, lastChange = 0, fullSince = -1;
    int lastOnConveyor = -1, boostersTapped = 0;
    const BoosterType boosters[] = {BoosterType::Capacity, BoosterType::Shuffle};
    while (!run.Won() && !run.Lost() && run.State() != "GameReviveState" && run.Frame() < 60 * 120) {
        run.Step();
        if (!run.Playing() || run.Frame() - lastTap < 12) continue;
        int onConveyor = run.BlocksOnConveyor();
        if (onConveyor != lastOnConveyor) lastChange = run.Frame(), lastOnConveyor = onConveyor;
        auto* conveyor = run.TheConveyor();
        bool full = conveyor && conveyor->GetOccupiedSlotCount(false) >= conveyor->GetTotalSlotCount(true);
        fullSince = full ? (fullSince < 0 ? run.Frame() : fullSince) : -1;
        ASSERT_FALSE(full && run.Frame() - std::max(fullSince, lastChange) > 60 * 10)
            << fmt::format("the conveyor sat full and still with {} blocks from frame {}", onConveyor,
                           std::max(fullSince, lastChange));
        if (boostersTapped < 2) {
            auto type = boosters[boostersTapped];
            if (auto slot = run.BoosterPoint(type); slot && run.CanSelectBooster(type)) {
                run.TapAt(run.Frame() + 1, *slot);
                lastTap = run.Frame() + 1;
                ++boostersTapped;
            }
            continue;
        }
        auto choice = player.Choose(run.Frame() - std::max(lastChange, lastTap));
        if (!choice) continue;
        run.TapAt(run.Frame() + 1,
                  {choice->point.x / engine::Screen::width(), choice->point.y / engine::Screen::height()});
        lastTap = run.Frame() + 1;
    }
    EXPECT_TRUE(run.Won()) << "state " << run.State() << " at frame " << run.Frame();
}
