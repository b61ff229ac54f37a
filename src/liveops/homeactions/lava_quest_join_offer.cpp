/*
 * Makes a single attempt per object to show the lava quest: the flag is set before the checks, so
 * a quest that is absent or cannot be joined at that moment is not tried again by this object.
 */
#include "liveops/homeactions/lava_quest_join_offer.h"

#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "liveops/scheduler/live_ops_module.h"

namespace tidewind {

engine::Task<> LavaQuestJoinOffer::ApplyHomeAction() {
    if (_showed) co_return;
    _showed = true;
    auto scheduler = _resolver.TryResolve<LiveOpsModule>();
    if (!scheduler) co_return;
    if (!scheduler->Instance(LiveOps::LavaQuest)) {
        engine::Log::Info("[LavaQuestJoinOffer] The lava quest is not in this build; nothing to offer");
        co_return;
    }
    if (scheduler->CanJoin(LiveOps::LavaQuest))
        scheduler->Show(LiveOps::LavaQuest, LiveOpsImpressionTrigger::Automatic).Forget();
}

}  // namespace tidewind
