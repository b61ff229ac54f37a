#pragma once
#include "core/bootstrap/installer_base.h"
#include "engine/di/container_builder.h"
#include "liveops/battlepass/battle_pass.h"
#include "liveops/collectionbar/collection_bar.h"
#include "liveops/framework/live_ops_base.h"
#include "liveops/streaktower/streak_tower.h"
#include "liveops/weeklymissions/weekly_missions.h"

namespace tidewind {

// The live-ops events in their priority order; the events arrive with their features.
using LiveOpsEvents = engine::TypeList<CollectionBar, StreakTower, WeeklyMissions, BattlePass>;

// Registers every live-ops event as itself, as LiveOpsBase and as its interfaces.
class LiveOpsInstaller : public InstallerBase {
public:
    void Install(engine::ContainerBuilder& builder) override { Register(builder, LiveOpsEvents{}); }
    const char* Name() const override { return "LiveOpsInstaller"; }

private:
    template <class... T>
    static void Register(engine::ContainerBuilder& builder, engine::TypeList<T...>) {
        (builder.Register<T>(engine::Lifetime::Singleton)
             .AsSelf()
             .template As<LiveOpsBase>()
             .AsImplementedInterfaces(),
         ...);
        (void)builder;
    }
};

}  // namespace tidewind
