#pragma once
#include <optional>
#include <string>

#include "liveops/framework/live_ops_base.h"

namespace tidewind {

class HomeLiveOpsSheet;

// After a won level: opens the event the home-popup sheet assigns to the player's new level.
class HomeReturnOffer : public LiveOpsBase {
public:
    using LiveOpsBase::LiveOpsBase;
    LiveOps Type() const override { return LiveOps::HomeReturnOffer; }
    engine::Task<> ApplyHomeAction() override;

    // The event a row's type names: "home_<slot id>" (what that slot shows now) or an event name.
    static std::optional<LiveOps> ResolveType(const std::string& type, const HomeLiveOpsSheet* slots);
    bool PendingCheck() const { return _checkHomeAction; }

protected:
    void OnLevelWin(const LevelWinMessage&) override { _checkHomeAction = true; }

private:
    bool _checkHomeAction = false;
};

}  // namespace tidewind
