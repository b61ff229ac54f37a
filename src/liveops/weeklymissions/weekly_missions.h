#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/prefs/pref_records.h"
#include "data/sheets/reward_sheets.h"
#include "engine/datetime/date_time_offset.h"
#include "liveops/framework/live_ops_base.h"

namespace tidewind {

class AnalyticsModule;
class FulfillPurchaseHandler;
class LiveOpsModule;
class SheetContainer;

// The week of missions: game messages feed fourteen counters while the event is joined; each
// day of the window unlocks its missions, claimed by hand; blocks among their rewards fill a
// bar whose thresholds each open a gift box.
class WeeklyMissions : public LiveOpsBase, public INotificationPopup {
public:
    using Interfaces = engine::TypeList<engine::IInitializable>;
    using Clock = std::function<engine::DateTimeOffset()>;
    using Elem = WeeklyMissionElem;
    using Threshold = WeeklyMissionProgressSheetRow;

    explicit WeeklyMissions(engine::IObjectResolver& resolver);
    LiveOps Type() const override { return LiveOps::WeeklyMissions; }

    void Initialize() override;
    void Complete() override;
    LiveOpsEventCompletedArgs GetEventCompletedData() const override;
    bool CanShowNotificationBadge(std::string& text) const override;

    bool IsActive() const;
    // 1-based day of the window (0 while not joined), held to the sheet's days.
    int GetCurrentDay() const;
    int GetQuantityOf(MissionType type) const;
    bool IsCompleted(const Elem& mission) const;
    void AddBlock(int quantity);
    int BlockCount() const;
    int GetTotalRequiredBlockCount() const;
    // Blocks over the bar's length; not clamped. 0 for a bar without length.
    float GetProgress01() const;
    // The first reached threshold whose gift was not granted: marks it granted and hands it out.
    bool TryGetProgressRewards(int& id, std::vector<RewardArgs>& rewards);
    // No mission of the week is left to claim: nothing later could carry a reached gift.
    bool AllMissionsClaimed() const;

    // Claims one mission of a day (grants its rewards, counts its blocks); false when it is not
    // complete or was claimed before, so a second tap pays nothing.
    bool Claim(int day, int index);
    struct Gift {
        int Id = -1;
        std::vector<RewardArgs> Rewards;
    };
    // After a claim: grants the gift of one reached threshold (a second one waits for the next
    // claim), or of every reached threshold once no mission is left whose claim could carry it.
    std::vector<Gift> TakeGifts();
    static std::string GiftPlacement(int id);
    void GrantGift(int id, const std::vector<RewardArgs>& rewards);

    const WeeklyMissionsProgress& Progress() const { return _progress; }
    void SaveAllProgress();
    void ClearAllProgress();

    // Local time (logins) and the scheduler's UTC; tests drive their own.
    void SetLocalClock(Clock clock) { _localClock = std::move(clock); }

protected:
    void OnLevelWin(const LevelWinMessage& message) override;
    void OnLevelLose(const LevelLoseMessage& message) override;
    void OnLogin(const LoginMessage& message) override;
    // The start's login arrives before the first home entry joins the window: it is counted then.
    engine::Task<> ApplyHomeAction() override;

private:
    const WeeklyMissionSheet* Sheet() const;
    const WeeklyMissionProgressSheet* ThresholdSheet() const;
    engine::DateTimeOffset UtcNow() const;
    engine::DateTimeOffset LocalNow() const;
    void Change(const std::function<void(WeeklyMissionsProgress&)>& change);
    void CountLogin();

    std::shared_ptr<SheetContainer> _sheetContainer;
    std::shared_ptr<AnalyticsModule> _analyticsModule;
    // Weak: the scheduler owns the events.
    std::weak_ptr<LiveOpsModule> _liveOpsModule;
    std::shared_ptr<FulfillPurchaseHandler> _fulfill;
    WeeklyMissionsProgress _progress;
    Clock _localClock;
    bool _loginPending = false;  // this start's login, not counted yet
};

}  // namespace tidewind
