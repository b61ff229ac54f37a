#pragma once
#include "liveops/framework/live_ops_base.h"

namespace tidewind {

// Once a run: opens the lava quest's join view when the quest can be joined.
class LavaQuestJoinOffer : public LiveOpsBase {
public:
    using LiveOpsBase::LiveOpsBase;
    LiveOps Type() const override { return LiveOps::LavaQuestJoinOffer; }
    engine::Task<> ApplyHomeAction() override;

private:
    bool _showed = false;
};

}  // namespace tidewind
