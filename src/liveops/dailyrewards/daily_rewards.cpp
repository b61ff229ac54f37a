/*
 * Offers the day's free reward in one of two forms, chosen by the Active flag of the remote
 * config: the boxes entry when it is on, the gold popup when it is off. Both ask DailyRewardDay
 * whether a reward is due, and both rest on one stored timestamp, so taking either closes the day
 * for the other. A boxes reward is drawn by weight from the sheet, then granted and revealed in
 * separate steps. Neither step moves the timestamp, so whoever grants a box's reward must also
 * call MarkTaken.
 */
#include "liveops/dailyrewards/daily_rewards.h"

#include <tuple>

#include "core/prefs/prefs.h"
#include "core/prefs/time_provider.h"
#include "data/remote/remote_config_module.h"
#include "data/sheets/sheet_container.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "engine/random/random.h"
#include "screens/rewards/fulfill_reward_monitor.h"
#include "screens/rewards/reward_claim_monitor.h"
#include "services/analytics/analytics_module.h"
#include "services/economy/economy_module.h"
#include "services/localization/localization.h"
#include "services/purchasing/fulfill_purchase_handler.h"
#include "ui/monitors/monitors.h"

namespace tidewind {

// Two different measures are combined: calendar dates for the last reward, elapsed time for the
// installation. A reward taken at 23:50 on the 4th is followed by a due one at 00:10 on the 5th,
// although 20 minutes have passed.
bool DailyRewardDay::IsDue(std::optional<engine::DateTimeOffset> last, engine::DateTimeOffset localNow,
                           engine::DateTimeOffset utcNow, engine::DateTimeOffset install) {
    // each date on its own clock: the stored marker keeps the offset it was taken in
    auto date = [](const engine::DateTimeOffset& t) { return std::tuple(t.Year(), t.Month(), t.Day()); };
    // The tuples compare year, then month, then day. The comparison is strict, so a stored date
    // equal to today or ahead of it (the clock was set back) is not due.
    bool newDay = !last || date(*last) < date(localNow);
    // Installed on Monday at 20:00, the player gets nothing on Tuesday at 19:59 and is due from
    // 20:00.
    return newDay && (utcNow - install).TotalDays() >= 1.0;
}

bool DailyRewardDay::IsDueNow() {
    std::optional<engine::DateTimeOffset> last;
    if (Prefs::LastDailyRewardTimestamp.HasValue()) last = Prefs::LastDailyRewardTimestamp.Value();
    return IsDue(last, TimeProvider::Now(), TimeProvider::UtcNow(), Prefs::InstallTimestamp.Value());
}

void DailyRewardDay::MarkTaken() {
    Prefs::LastDailyRewardTimestamp.Set(TimeProvider::Now());
}

namespace {
// Without a remote config module the default-constructed config decides which of the two forms is
// active.
DailyRewardsConfig ReadConfig(engine::IObjectResolver& resolver) {
    auto remote = resolver.TryResolve<RemoteConfigModule>();
    return remote ? remote->GetDataClassNew<DailyRewardsConfig>() : DailyRewardsConfig{};
}
}  // namespace

void DailyRewards::Initialize() {
    LiveOpsBase::Initialize();
    // The config is copied here and not read again by this class, so a later remote change waits
    // for the next Initialize.
    _config = ReadConfig(_resolver);
}

bool DailyRewards::CanShowInHome() const {
    return _config.Active && DailyRewardDay::IsDueNow();
}

std::string DailyRewards::GetHomeText() const {
    return Localization::Get("common_ready_upper");
}

// Walks the rows with c as the running sum of the weights before the current one. With weights 50,
// 30 and 20, a draw of 60 misses 0..50, then lands in 50..80, the second row. Both ends of a span
// count, so a draw of exactly 50 goes to the first row.
RewardInfo DailyRewards::RewardAt(const DailyRewardSheet* sheet, float r) {
    if (!sheet) return {};
    float c = 0;
    for (const auto& row : *sheet) {
        if (c <= r && r <= c + row.Percent) {
            try {
                const auto& reward = row.GetReward();
                return {reward.Type, reward.Quantity};
            } catch (const std::exception& e) {
                // a remote sheet may carry a reward text that does not read: no reward, not a crash
                engine::Log::Warning("[DailyRewards] Row {}: {}", row.Id, e.what());
                // The search stops here, so the weight of an unreadable row does not pass to its
                // neighbours.
                return {};
            }
        }
        c += row.Percent;
    }
    // Reached when the sheet has no rows or r lies outside the summed weights.
    return {};
}

RewardInfo DailyRewards::GetRandomReward() const {
    auto sheets = _resolver.TryResolve<SheetContainer>();
    auto* sheet = sheets ? sheets->DailyRewards.get() : nullptr;
    if (!sheet) return {};
    // The draw is scaled to the sheet's own total, so the weights need not add up to 100.
    return RewardAt(sheet, engine::Random::Range(0.0f, sheet->GetTotalPercent()));
}

void DailyRewards::ClaimReward(RewardInfo reward) {
    GrantReward(reward);
    ShowReward(reward);
}

void DailyRewards::GrantReward(RewardInfo reward) {
    if (reward.Item == Item::None || reward.Quantity <= 0) return;
    // This must come before the payout, or the counter would show the new balance ahead of the
    // reveal.
    if (auto economy = _resolver.TryResolve<EconomyModule>()) economy->EnableUpdateInterceptor(reward.Item);
    FulfillPayout payout{reward.Item, static_cast<double>(reward.Quantity)};
    if (auto handler = _resolver.TryResolve<FulfillPurchaseHandler>())
        handler->HandleFreePayout(payout, "daily_rewards");
    if (auto analytics = _resolver.TryResolve<AnalyticsModule>()) {
        LiveOpsItemTransactionArgs args;
        args.Item = reward.Item;
        args.TransactionType = TransactionType::In;
        args.NbUnits = reward.Quantity;
        analytics->LiveOpsItemTransaction(LiveOps::DailyRewards, args);
    }
}

void DailyRewards::ShowReward(RewardInfo reward) {
    if (reward.Item == Item::None || reward.Quantity <= 0) return;
    auto monitors = _resolver.TryResolve<Monitors>();
    FulfillPayout payout{reward.Item, static_cast<double>(reward.Quantity)};
    // The reveal runs on its own; the caller does not wait for it and a missing monitor just means
    // no animation.
    if (auto* reveal = monitors ? monitors->TryGet<FulfillRewardMonitor>() : nullptr)
        reveal->Show({payout}).Forget();
}

void DailyGoldGift::Initialize() {
    LiveOpsBase::Initialize();
    _config = ReadConfig(_resolver);
}

// Shows the claim popup and stays pending until the player claims, so whoever awaits this action
// waits for the claim too.
engine::Task<> DailyGoldGift::ApplyHomeAction() {
    if (_config.Active) co_return;
    auto sheets = _resolver.TryResolve<SheetContainer>();
    int amount = 0;
    try {
        // If the constant cannot be read, amount stays 0 and the check below ends the action
        // without a popup.
        if (sheets && sheets->Constants) amount = sheets->Constants->GetInt(GameConstant::DailyReward);
    } catch (const std::exception& e) {
        engine::Log::Warning("[DailyGoldGift] {}", e.what());
    }
    if (amount <= 0 || !DailyRewardDay::IsDueNow()) co_return;
    auto monitors = _resolver.TryResolve<Monitors>();
    auto* claim = monitors ? monitors->TryGet<RewardClaimMonitor>() : nullptr;
    if (!claim) co_return;
    engine::TaskCompletionSource<> claimed;
    // The listener is added before Show so that no claim can slip past it. The day is marked on
    // the claim and not on showing, so a game closed with the popup still open leaves the gift
    // due.
    claim->AddClaimListener([claimed]() mutable {
        DailyRewardDay::MarkTaken();
        claimed.TrySetResult();
    });
    claim->Show({Localization::Get("daily_bonus_title"),
                 Localization::Get("daily_bonus_desc"),
                 {{Item::Gold, amount}},
                 "daily_reward"});
    co_await claimed.GetTask();
}

}  // namespace tidewind
