#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/prefs/prefs.h"
#include "data/remote/remote_configs.h"
#include "liveops/framework/live_ops_base.h"

namespace tidewind {

class LiveOpsModule;
class SheetContainer;

// The lava quest: win ten levels in a row in a simulated field of a hundred; every result
// thins the field from the bots sheet, a loss ends the run, the survivors share the prize.
class LavaQuest : public LiveOpsBase {
public:
    static constexpr int MaxPlayerElementCount = 12;
    static constexpr int MaxPlayerCount = 100;
    static constexpr int MaxGameLevel = 10;
    static constexpr int MaxEliminateCount = 3;
    static constexpr const char* WinPlacement = "lava_quest_win";
    // A won run's prize, kept until it is paid: the run record is gone by then.
    static inline const PrefInt PendingPrize{"LavaQuestPendingPrize", 0, 0};
    // Draws an int in [min, max); the shared generator unless a test scripts it.
    using Draw = std::function<int(int, int)>;

    explicit LavaQuest(engine::IObjectResolver& resolver);
    LiveOps Type() const override { return LiveOps::LavaQuest; }

    void Initialize() override;
    engine::Task<> ApplyHomeAction() override;
    void Complete() override;
    bool CanJoin() const override;
    bool CanAutoJoin() const override { return false; }
    bool CanShow() const override { return _config.Active; }
    bool CanShowInHome() const override { return _config.Active; }
    bool IsSwitchedOff() const override { return !_config.Active; }
    std::optional<std::map<std::string, AnalyticsValue>> GetAnalyticsData() const override;
    LiveOpsEventCompletedArgs GetEventCompletedData() const override;
    std::string GetHomeText() const override;

    static const PrefValue<LavaQuestGame>& Game() { return Prefs::LavaQuestGame; }
    // A fresh run record with a new seed.
    LavaQuestGame GetNewGame() const;
    void JoinGame();
    void WinGame();
    void LoseGame();
    // The field after the record's latest result: never grows.
    LavaQuestGame DecreasePlayerCount(LavaQuestGame game) const;
    void HandlePrizeClaim(const LavaQuestGame& game);
    // Levels passed: a failed result does not count.
    static int PassedLevels(const std::optional<LavaQuestGame>& game);
    // The console's level, clamped to a level a run can be at.
    static void SetStoredLevel(int level);

    void SetDraw(Draw draw) { _draw = std::move(draw); }
    const std::optional<LavaQuestGame>& ProgressFrom() const { return _progressFromGame; }
    const std::optional<LavaQuestGame>& ProgressTo() const { return _progressToGame; }

protected:
    void OnLevelWin(const LevelWinMessage&) override { WinGame(); }
    void OnLevelLose(const LevelLoseMessage&) override { LoseGame(); }

private:
    std::shared_ptr<LiveOpsModule> Scheduler() const;
    engine::DateTimeOffset Now() const;
    int ConstantOr(int key, int fallback) const;
    void CheckSheets() const;

    std::shared_ptr<SheetContainer> _sheetContainer;
    std::optional<LavaQuestGame> _progressFromGame;
    std::optional<LavaQuestGame> _progressToGame;
    LavaQuestConfig _config;
    Draw _draw;
};

}  // namespace tidewind
