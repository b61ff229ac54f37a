#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/items/fulfill_payout.h"
#include "core/prefs/pref_records.h"
#include "data/remote/remote_configs.h"
#include "data/sheets/reward_sheets.h"
#include "liveops/framework/live_ops_base.h"
#include "liveops/framework/live_ops_event_modules.h"

namespace tidewind {

class AnalyticsModule;
class EconomyModule;
class FulfillPurchaseHandler;
class LiveOpsModule;
class SheetContainer;

// Consecutive wins climb a tower of stages: a win is one step up, a loss drops back to the
// start of the stage reached, and each stage start with rewards opens its chest once.
class StreakTower : public LiveOpsBase, protected LiveOpsEventModules {
public:
    using Interfaces = engine::TypeList<engine::IInitializable>;
    using Stage = StreakTowerSheetStage;

    explicit StreakTower(engine::IObjectResolver& resolver);
    LiveOps Type() const override { return LiveOps::StreakTower; }

    void Initialize() override;
    engine::Task<> ApplyHomeAction() override;
    void Complete() override;
    bool CanJoin() const override { return _config.Active; }
    bool CanShow() const override { return _config.Active; }
    bool CanShowInHome() const override { return _config.Active; }
    bool IsSwitchedOff() const override { return !_config.Active; }
    std::optional<std::map<std::string, AnalyticsValue>> GetAnalyticsData() const override;
    LiveOpsEventCompletedArgs GetEventCompletedData() const override;

    StreakTowerSave Save() const { return Prefs::StreakTowerSave.Value(); }
    // The last stage whose start the streak has reached; none for an empty sheet.
    const Stage* GetCheckpointStage() const;
    int GetMilestoneLevel() const;
    // Every stage with rewards whose chest is not yet opened and whose start the best streak of
    // this window has reached: a streak that ran past a start before a home visit keeps its chest.
    std::vector<const Stage*> GetClaimableStages() const;
    bool TryGetClaimableStage(const Stage*& stage) const;
    // The screen has shown the climb.
    void Sync();
    // Grants the chests of the claimable stages and gives back what they paid.
    std::vector<FulfillPayout> ClaimStages(const std::vector<const Stage*>& stages);

protected:
    void OnLevelWin(const LevelWinMessage& message) override;
    void OnLevelLose(const LevelLoseMessage& message) override;

private:
    const StreakTowerSheet* Sheet() const;
    bool IsJoined() const;

    StreakTowerConfig _config;
};

}  // namespace tidewind
