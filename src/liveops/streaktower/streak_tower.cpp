/*
 * Counts consecutive wins while the event is joined, keeps them in one saved record, and pays the
 * chests of the stages the streak has reached. Level messages move the streak; the next home
 * action grants unopened chests and then shows the tower screen, or shows it alone after a drop.
 * The record also holds a previous streak, whose gap to the current one is the movement the screen
 * plays; Sync closes it. The scheduler reads the completion data before Complete wipes the record
 * and the claim marks.
 */
#include "liveops/streaktower/streak_tower.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/prefs/prefs.h"
#include "data/remote/remote_config_module.h"
#include "data/sheets/sheet_container.h"
#include "engine/async/loop_awaiters.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "engine/prefs/preference_store.h"
#include "liveops/scheduler/live_ops_module.h"
#include "liveops/streaktower/streak_tower_sub_monitor.h"
#include "screens/liveops/live_ops_monitor.h"
#include "screens/rewards/fulfill_reward_monitor.h"
#include "services/analytics/analytics_module.h"
#include "services/economy/economy_module.h"
#include "services/purchasing/fulfill_purchase_handler.h"
#include "ui/stateful/stateful_component.h"

namespace tidewind {

StreakTower::StreakTower(engine::IObjectResolver& resolver)
    : LiveOpsBase(resolver), LiveOpsEventModules(resolver) {}

void StreakTower::Initialize() {
    LiveOpsBase::Initialize();
    if (auto remote = _resolver.TryResolve<RemoteConfigModule>())
        _config = remote->GetDataClassNew<StreakTowerConfig>();
}

const StreakTowerSheet* StreakTower::Sheet() const {
    return _sheetContainer ? _sheetContainer->StreakTower.get() : nullptr;
}

bool StreakTower::IsJoined() const {
    auto scheduler = _liveOpsModule.lock();
    return scheduler && scheduler->IsJoined(LiveOps::StreakTower);
}

void StreakTower::OnLevelWin(const LevelWinMessage&) {
    if (!IsJoined() || !Sheet()) return;
    auto save = Save();
    // The cap stops the streak at the top of the tower: with a maximum of 15, a win at 15 leaves
    // it at 15. PreviousWinStreak is not touched, so the climb stays to be played.
    save.CurrentWinStreak = std::min(save.CurrentWinStreak + 1, Sheet()->MaxMilestoneCount);
    save.MaxWinStreak = std::max(save.MaxWinStreak, save.CurrentWinStreak);
    Prefs::StreakTowerSave.Set(save);
}

void StreakTower::OnLevelLose(const LevelLoseMessage&) {
    if (!IsJoined()) return;
    // Looked up before the record changes, because the checkpoint depends on the streak being
    // lost. With stage starts at 0, 3 and 7, a loss at 5 saves previous 5 and current 3, which
    // ApplyHomeAction sees as a drop; a loss at exactly 3 saves 3 and 3, which is no drop.
    auto* checkpoint = GetCheckpointStage();
    auto save = Save();
    save.PreviousWinStreak = save.CurrentWinStreak;
    save.CurrentWinStreak = checkpoint ? checkpoint->StageMilestone : 0;
    Prefs::StreakTowerSave.Set(save);
}

const StreakTower::Stage* StreakTower::GetCheckpointStage() const {
    auto* sheet = Sheet();
    if (!sheet) return nullptr;
    int streak = Save().CurrentWinStreak;
    const Stage* checkpoint = nullptr;
    // There is no break on a match: a later stage that still fits replaces the one before, so the
    // sheet has to list its starts in ascending order.
    for (const auto& stage : *sheet)
        if (stage.StageMilestone <= streak) checkpoint = &stage;
    return checkpoint;
}

int StreakTower::GetMilestoneLevel() const {
    auto* checkpoint = GetCheckpointStage();
    return checkpoint ? checkpoint->Id - 1 : 0;
}

std::vector<const StreakTower::Stage*> StreakTower::GetClaimableStages() const {
    std::vector<const Stage*> stages;
    auto* sheet = Sheet();
    if (!sheet) return stages;
    int best = std::max(Save().MaxWinStreak, Save().CurrentWinStreak);
    for (const auto& stage : *sheet) {
        const auto& rewards = stage.GetRewards();
        if (stage.Claim.Value() || stage.StageMilestone > best || !rewards || rewards->empty()) continue;
        // Sheet order is kept, so the last entry is the highest stage; TryGetClaimableStage and
        // ApplyHomeAction rely on that with back().
        stages.push_back(&stage);
    }
    return stages;
}

bool StreakTower::TryGetClaimableStage(const Stage*& stage) const {
    auto stages = GetClaimableStages();
    stage = stages.empty() ? nullptr : stages.back();
    return stage != nullptr;
}

void StreakTower::Sync() {
    auto save = Save();
    save.PreviousWinStreak = save.CurrentWinStreak;
    Prefs::StreakTowerSave.Set(save);
}

std::vector<FulfillPayout> StreakTower::ClaimStages(const std::vector<const Stage*>& stages) {
    std::vector<FulfillPayout> payouts;
    for (const auto* stage : stages) {
        // set first: a stage is paid once even if a grant below fails
        if (stage->Claim.Value()) continue;
        // the stage's claimed mark and its rewards reach the file together
        engine::PreferenceBatch batch;
        stage->Claim.Set(true);
        int milestone = stage->Id - 1;
        for (const auto& reward : stage->GetRewards().value_or(std::vector<SheetRewardInfo>{})) {
            // Updates of this item are held back before the grant, so the counters do not run
            // ahead of the reveal. ApplyHomeAction must end the hold whenever the reward popup
            // does not.
            if (_economyModule) _economyModule->EnableUpdateInterceptor(reward.Type);
            FulfillPayout payout{reward.Type, static_cast<double>(reward.Quantity)};
            payouts.push_back(payout);
            if (_fulfill)
                _fulfill->HandleFreePayout(payout, fmt::format("streak_tower_milestone_{0}", milestone));
            if (_analyticsModule) {
                LiveOpsItemTransactionArgs args;
                args.MilestoneLevel = milestone;
                args.Item = reward.Type;
                args.TransactionType = TransactionType::In;
                args.NbUnits = reward.Quantity;
                _analyticsModule->LiveOpsItemTransaction(LiveOps::StreakTower, args);
            }
        }
        if (_analyticsModule) {
            LiveOpsMilestoneArgs args;
            args.MilestoneLevel = milestone;
            _analyticsModule->LiveOpsMilestoneCompleted(LiveOps::StreakTower, args);
        }
    }
    return payouts;
}

engine::Task<> StreakTower::ApplyHomeAction() {
    auto stages = GetClaimableStages();
    auto monitors = _resolver.TryResolve<Monitors>();
    if (!stages.empty()) {
        // Granted before anything is shown: if the screen fails or the wait is cancelled, the
        // rewards are already paid and just their presentation is lost.
        auto payouts = ClaimStages(stages);
        bool revealed = false;
        try {
            if (auto scheduler = _liveOpsModule.lock()) {
                auto shown = scheduler->Show(LiveOps::StreakTower, LiveOpsImpressionTrigger::Automatic);
                StatefulComponent* view = co_await shown;
                if (auto* screen = view ? view->GetComponent<StreakTowerSubMonitor>() : nullptr)
                    screen->SetClaimableStage(stages.back());
            }
            while (monitors && monitors->IsActive<LiveOpsMonitor>()) co_await engine::NextFrame();
            if (auto* reveal = monitors ? monitors->TryGet<FulfillRewardMonitor>() : nullptr) {
                // the popup releases the held counters as it closes
                reveal->Show(payouts, 0).Forget();
                revealed = true;
            }
        } catch (const engine::OperationCanceledException&) {
            // Rethrowing skips the common release below, so the hold ends here before the
            // exception reaches the scheduler, which skips this action and goes on with its pass.
            if (!revealed && _economyModule) _economyModule->DisableUpdateInterceptor();
            throw;
        } catch (const std::exception& e) {
            engine::Log::Error("[StreakTower] The chest could not be shown: {}", e.what());
        }
        // what the reveal would have released must not stay held
        if (!revealed && _economyModule) _economyModule->DisableUpdateInterceptor();
        co_return;
    }
    auto save = Save();
    // With no chest to open, the tower opens by itself just for a drop. A climb without a chest,
    // say from 3 to 5, waits for the screen's next opening.
    if (auto scheduler = _liveOpsModule.lock(); scheduler && save.CurrentWinStreak < save.PreviousWinStreak) {
        auto shown = scheduler->Show(LiveOps::StreakTower, LiveOpsImpressionTrigger::Automatic);
        co_await shown;
    }
}

// Resets the event for its next window. The claim marks have to go with the record: one left set
// would keep its stage out of GetClaimableStages next time.
void StreakTower::Complete() {
    if (auto* sheet = Sheet())
        for (const auto& stage : *sheet) stage.Claim.DeleteValue();
    Prefs::StreakTowerSave.DeleteValue();
}

std::optional<std::map<std::string, AnalyticsValue>> StreakTower::GetAnalyticsData() const {
    return std::map<std::string, AnalyticsValue>{{"milestone_level", GetMilestoneLevel()},
                                                 {"current_win_streak", Save().CurrentWinStreak}};
}

LiveOpsEventCompletedArgs StreakTower::GetEventCompletedData() const {
    LiveOpsEventCompletedArgs args;
    args.MaxMilestoneLevel = GetMilestoneLevel();
    args.MaxWinStreak = Save().MaxWinStreak;
    return args;
}

}  // namespace tidewind
