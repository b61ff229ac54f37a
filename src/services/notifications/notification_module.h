#pragma once
#include <optional>
#include <vector>

#include "core/bootstrap/installer_base.h"
#include "core/items/item.h"
#include "engine/di/container_builder.h"
#include "platform/notifications/local_notifications.h"
#include "services/notifications/notifications.h"
#include "services/notifications/provider_initialize.h"

namespace tidewind {

// Local notifications: permission, the reminders of lapsed players and the rewards of the
// notification that opened the game. Started by the bootstrap state, not the container.
class NotificationModule : public ModuleBase, public IProviderInitialize, public INotificationService {
public:
    using Interfaces = engine::TypeList<IProviderInitialize, INotificationService>;

    struct RespondRewardArgs {
        Item ItemType = Item::None;
        int Quantity = 0;
        bool operator==(const RespondRewardArgs&) const = default;
    };

    engine::Task<> InitializeAsync() override { return InitializeSdk(); }
    engine::Task<> InitializeSdk();

    // The five reminders, counted from now (device local time).
    static void ScheduleReminderNotifications();
    // On: the reminders again from now; off: everything scheduled is cancelled.
    void SetActive(bool on);
    bool TryGetRespondRewards(std::vector<RespondRewardArgs>& rewards) const;
    void SetRespondRewardsClaimed() { _respondRewardsClaimed = true; }

    void Schedule(Notifications notification, engine::DateTimeOffset localFireTime) override;
    void Cancel(Notifications notification) override;

    // The rewards of a notification's data ("gold,250:boosters,1").
    static std::vector<RespondRewardArgs> ParseRewards(const std::string& data);

private:
    std::optional<platform::LocalNotifications::Notification> _lastRespondedNotification;
    bool _respondRewardsClaimed = false;
    std::vector<RespondRewardArgs> _respondRewards;
};

}  // namespace tidewind
