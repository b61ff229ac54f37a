#pragma once
#include "liveops/framework/live_ops_base.h"

namespace tidewind {

// Offers the rewards of the notification that opened the game, on every home entry of the run
// until the player claims them.
class NotificationReward : public LiveOpsBase {
public:
    using LiveOpsBase::LiveOpsBase;
    LiveOps Type() const override { return LiveOps::NotificationReward; }
    engine::Task<> ApplyHomeAction() override;
};

}  // namespace tidewind
