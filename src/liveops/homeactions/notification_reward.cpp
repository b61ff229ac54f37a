/*
 * Shows the pending notification rewards in the claim monitor and keeps the home action open until
 * they are claimed, when a listener marks them claimed and completes the awaited task.
 */
#include "liveops/homeactions/notification_reward.h"

#include "engine/di/object_resolver.h"
#include "screens/rewards/reward_claim_monitor.h"
#include "services/notifications/notification_module.h"
#include "ui/monitors/monitors.h"

namespace tidewind {

engine::Task<> NotificationReward::ApplyHomeAction() {
    auto notifications = _resolver.TryResolve<NotificationModule>();
    auto monitors = _resolver.TryResolve<Monitors>();
    auto* claim = monitors ? monitors->TryGet<RewardClaimMonitor>() : nullptr;
    std::vector<NotificationModule::RespondRewardArgs> rewards;
    if (!notifications || !claim || !notifications->TryGetRespondRewards(rewards)) co_return;
    RewardClaimMonitor::ShowArgs args{"Welcome back!", "You've earned rewards!", {}, "notification_reward"};
    for (const auto& r : rewards) args.Items.push_back({r.ItemType, r.Quantity});
    engine::TaskCompletionSource<> claimed;
    // Registered before the view is shown, so a claim cannot come before there is something to
    // hear it and the wait below can end.
    claim->AddClaimListener([notifications, claimed]() mutable {
        notifications->SetRespondRewardsClaimed();
        claimed.TrySetResult();
    });
    claim->Show(std::move(args));
    co_await claimed.GetTask();
}

}  // namespace tidewind
