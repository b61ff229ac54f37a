#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/colors/theme_type.h"
#include "data/remote/remote_configs.h"
#include "data/sheets/reward_sheets.h"
#include "liveops/framework/live_ops_base.h"

namespace tidewind {

class EconomyModule;
class LiveOpsModule;
class SheetContainer;

// Published by the bar's home action; the home widget plays its claim flow, and the
// scheduler waits for it.
struct CollectionBarUpdateMessage {};

// Won levels earn tokens (the token balance, never spent) that fill one long bar of
// milestones; each milestone pays its rewards once. The home widget earns and claims.
class CollectionBar : public LiveOpsBase {
public:
    using Interfaces = engine::TypeList<engine::IInitializable>;
    using Row = CollectionBarSheetRow;

    explicit CollectionBar(engine::IObjectResolver& resolver);
    LiveOps Type() const override { return LiveOps::CollectionBar; }

    void Initialize() override;
    engine::Task<> ApplyHomeAction() override;
    void Complete() override;
    bool CanJoin() const override { return _config.Active; }
    bool CanShow() const override { return _config.Active; }
    bool IsSwitchedOff() const override { return !_config.Active; }
    std::optional<std::map<std::string, AnalyticsValue>> GetAnalyticsData() const override;
    LiveOpsEventCompletedArgs GetEventCompletedData() const override;

    bool IsLocked() const;
    int GetTotalTokenCount() const;
    int GetCurrentProgress() const;
    const Row* GetCurrentProgressData() const;
    int GetCurrentTokenCount() const;
    const Row* GetLastProgressData() const;
    bool IsProgressComplete() const;
    std::vector<const Row*> GetClaimableProgresses() const;
    // Tokens a won level of the theme is worth.
    int TokensFor(ThemeType theme) const;

private:
    const CollectionBarSheet* Sheet() const;

    std::shared_ptr<SheetContainer> _sheetContainer;
    std::shared_ptr<EconomyModule> _economyModule;
    // Weak: the scheduler owns the events.
    std::weak_ptr<LiveOpsModule> _liveOpsModule;
    CollectionBarConfig _config;
};

}  // namespace tidewind
