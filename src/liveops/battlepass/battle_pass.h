#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/colors/theme_type.h"
#include "core/prefs/prefs.h"
#include "data/sheets/reward_sheets.h"
#include "liveops/framework/live_ops_base.h"
#include "liveops/framework/live_ops_event_modules.h"

namespace tidewind {

class AnalyticsModule;
class EconomyModule;
class FulfillPurchaseHandler;
class LiveOpsModule;
class SheetContainer;

// Won levels earn keys (the key balance) that fill the current pass level; a full level
// turns into the next. Each level has a free and a paid reward, claimed by hand; buying the
// pass opens the paid track.
class BattlePass : public LiveOpsBase, public INotificationPopup, protected LiveOpsEventModules {
public:
    using Interfaces = engine::TypeList<engine::IInitializable>;
    using Row = BattlePassSheetRow;

    explicit BattlePass(engine::IObjectResolver& resolver);
    LiveOps Type() const override { return LiveOps::BattlePass; }

    void Initialize() override;
    void Complete() override;
    std::optional<std::map<std::string, AnalyticsValue>> GetAnalyticsData() const override;
    LiveOpsEventCompletedArgs GetEventCompletedData() const override;
    bool CanShowNotificationBadge(std::string& text) const override;

    int GetTotalKeyCount() const;
    // Turns full levels into the next (and reads a stored cumulative key count once).
    void RefreshProgress() const;
    int GetCurrentLevel() const;
    const Row* GetCurrentLevelData() const;
    int GetCurrentKeyCount() const;
    const Row* GetLastProgressData() const;
    int GetHighestClaimedId() const;
    bool IsProgressComplete() const;
    bool IsTutorialRequired() const;
    void MigrateLegacyProgress() const;
    // The pass was bought: the paid track opens and advertisements stop, whether or not its
    // screen is still open when the store answers.
    void OnPremiumPurchased();
    // Claims one track of one row: false when the row is not yet reached, the track is locked,
    // pays nothing or was claimed before, so a second tap pays nothing.
    bool Claim(int rowId, bool paid);
    // True when the track of the row pays something; an empty track is never claimable nor counted.
    static bool HasRewards(const Row& row, bool paid);
    static constexpr const char* Placement = "battle_pass";
    // Keys a won level of the theme is worth.
    int KeysFor(ThemeType theme) const;

    const PrefBool& Premium = Prefs::BattlePassPremium;
    const PrefBool& Tutorial = Prefs::BattlePassTutorial;
    const PrefInt& Level = Prefs::BattlePassLevel;

protected:
    void OnLevelWin(const LevelWinMessage& message) override;

private:
    const BattlePassSheet* Sheet() const;
    void SetKeys(int keys) const;
};

}  // namespace tidewind
