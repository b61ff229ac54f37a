#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/sheets/constant_sheet.h"
#include "data/sheets/level_sheets.h"
#include "data/sheets/liveops_sheets.h"
#include "data/sheets/localization_sheet.h"
#include "data/sheets/progression_sheets.h"
#include "data/sheets/reward_sheets.h"
#include "engine/async/task.h"

namespace tidewind {

class ISheetFileSystem;

// One sheet's text as an importer found it.
struct SheetText {
    std::string Text;
    bool Remote = false;  // a remote replacement, which falls back to the local sheet when it is bad
};

class ISheetImporter {
public:
    virtual ~ISheetImporter() = default;
    virtual SheetText Read(const std::string& sheetName) = 0;
    // The shipped text of the sheet, for when a remote one is rejected.
    virtual std::string ReadLocal(const std::string& sheetName) = 0;
    // Importers of raw tables cache their source and are reset before a reload.
    virtual bool IsRawTable() const { return false; }
    virtual void Reset() {}
};

// Reads "<loadPath>/<Sheet>.json" through a sheet file system.
class JsonSheetImporter : public ISheetImporter {
public:
    JsonSheetImporter(std::string loadPath, std::shared_ptr<ISheetFileSystem> fileSystem)
        : _loadPath(std::move(loadPath)), _fileSystem(std::move(fileSystem)) {}
    SheetText Read(const std::string& sheetName) override;
    std::string ReadLocal(const std::string& sheetName) override;

private:
    std::string PathOf(const std::string& sheetName) const { return _loadPath + "/" + sheetName + ".json"; }
    std::string _loadPath;
    std::shared_ptr<ISheetFileSystem> _fileSystem;
};

class SheetContainer {
public:
    using Importers = std::vector<std::shared_ptr<ISheetImporter>>;

    bool Reloading = false;
    Importers importers;

    std::shared_ptr<ConstantSheet> Constants;
    std::shared_ptr<AreaSheet> Areas;
    std::shared_ptr<BoosterSheet> Boosters;
    std::shared_ptr<FeatureSheet> Features;
    std::shared_ptr<LevelSheet> Levels;
    std::shared_ptr<SplineSheet> Splines;
    std::shared_ptr<CarrierSheet> Carriers;
    std::shared_ptr<LocalizationSheet> Localization;
    std::shared_ptr<LiveOpsSheet> LiveOps;
    std::shared_ptr<HomeLiveOpsSheet> HomeLiveOps;
    std::shared_ptr<HomePopupSheet> HomePopups;
    std::shared_ptr<WeeklyMissionSheet> WeeklyMissions;
    std::shared_ptr<WeeklyMissionProgressSheet> WeeklyMissionProgress;
    std::shared_ptr<BattlePassSheet> BattlePass;
    std::shared_ptr<BattlePassConstantSheet> BattlePassConstants;
    std::shared_ptr<GarageSaleSheet> GarageSale;
    std::shared_ptr<LondonTripSheet> LondonTrip;
    std::shared_ptr<CoinRushSheet> CoinRush;
    std::shared_ptr<CollectionBarSheet> CollectionBar;
    std::shared_ptr<CollectionBarConstantSheet> CollectionBarConstants;
    std::shared_ptr<LavaQuestBotSheet> LavaQuestBots;
    std::shared_ptr<LavaQuestConstantSheet> LavaQuestConstants;
    std::shared_ptr<DailyRewardSheet> DailyRewards;
    std::shared_ptr<StreakTowerSheet> StreakTower;
    std::shared_ptr<AdjustEventSheet> AdjustEvents;
    std::shared_ptr<GridSheet> Grids;

    // The sheet names, in bake order.
    static const std::vector<std::string>& SheetNames();

    // Bakes every sheet. Either all sheets are replaced or none: a failed bake keeps the old ones.
    // A remote sheet that does not read is logged and its local sheet is used instead.
    bool Bake(const Importers& list);
    engine::Task<bool> BakeAsync(const Importers& list) { co_return Bake(list); }

    engine::Task<> Reload();

    template <class T>
    bool IsConverterOfType() const {
        return !importers.empty() && dynamic_cast<T*>(importers.front().get()) != nullptr;
    }
};

}  // namespace tidewind
