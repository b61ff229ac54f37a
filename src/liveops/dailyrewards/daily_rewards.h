#pragma once
#include <optional>

#include "data/remote/remote_configs.h"
#include "engine/datetime/date_time_offset.h"
#include "liveops/framework/live_ops_base.h"
#include "services/economy/economy_types.h"

namespace tidewind {

class DailyRewardSheet;

// The one free reward of a local calendar day, from the second day after installation on; the
// daily rewards and the daily gold gift share its marker, so a day brings one of them.
struct DailyRewardDay {
    // Due when nothing was taken on today's local date and a whole day has passed since install.
    static bool IsDue(std::optional<engine::DateTimeOffset> last, engine::DateTimeOffset localNow,
                      engine::DateTimeOffset utcNow, engine::DateTimeOffset install);
    // The same for the game clock and the player's stored marker.
    static bool IsDueNow();
    // Taken now: the marker moves to the local now.
    static void MarkTaken();
};

// The boxes on the home page (remote switch on): the player opens one and wins what it holds.
class DailyRewards : public LiveOpsBase {
public:
    using LiveOpsBase::LiveOpsBase;
    LiveOps Type() const override { return LiveOps::DailyRewards; }
    void Initialize() override;
    bool CanAutoJoin() const override { return false; }
    bool CanShowInHome() const override;
    bool IsSwitchedOff() const override { return !_config.Active; }
    std::string GetHomeText() const override;

    RewardInfo GetRandomReward() const;
    // The reward a draw r in [0, total weight] lands on: the first row whose span holds it.
    static RewardInfo RewardAt(const DailyRewardSheet* sheet, float r);
    // Shows the reward flying in and grants it.
    void ClaimReward(RewardInfo reward);
    // The two halves of a claim: the grant (the counter held back for the reveal) and the reveal.
    void GrantReward(RewardInfo reward);
    void ShowReward(RewardInfo reward);
    bool Active() const { return _config.Active; }

private:
    DailyRewardsConfig _config;
};

// The gold gift of the day (remote switch off), offered by a claim popup on the home entry.
class DailyGoldGift : public LiveOpsBase {
public:
    using LiveOpsBase::LiveOpsBase;
    LiveOps Type() const override { return LiveOps::DailyGoldGift; }
    void Initialize() override;
    engine::Task<> ApplyHomeAction() override;

private:
    DailyRewardsConfig _config;
};

}  // namespace tidewind
