#pragma once
#include <vector>

#include "liveops/framework/live_ops_base.h"

namespace tidewind {

// Once a run, for players past the first levels: opens one of the running welcome offers, taking
// turns across runs.
class WelcomeBackOffer : public LiveOpsBase {
public:
    using LiveOpsBase::LiveOpsBase;
    LiveOps Type() const override { return LiveOps::WelcomeBackOffer; }
    void Initialize() override;
    engine::Task<> ApplyHomeAction() override;

    // The current events of the open slots that are welcome offers, running and showable.
    std::vector<LiveOps> Candidates() const;
    // The pick for a stored index, and the index to store after it.
    static LiveOps Pick(const std::vector<LiveOps>& candidates, int storedIdx, int& nextIdx);

private:
    bool _showed = false;
};

}  // namespace tidewind
