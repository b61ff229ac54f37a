#pragma once
#include "core/bootstrap/installer_base.h"
#include "engine/di/container_builder.h"
#include "liveops/framework/live_ops_base.h"
#include "liveops/ladders/ladder_events.h"
#include "liveops/lavaquest/lava_quest.h"

namespace tidewind {

// The live-ops events in their priority order; the events arrive with their features.
using LiveOpsEvents = engine::TypeList<LavaQuest, GarageSale, LondonTrip>;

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
