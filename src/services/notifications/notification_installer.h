/*
 * Initialises the platform's local notifications with one channel description as a side effect of
 * the container's install pass; the builder argument stays unused.
 */
#pragma once
#include "core/bootstrap/installer_base.h"
#include "platform/notifications/local_notifications.h"

namespace tidewind {

// Registers nothing; opens the notification channel.
class NotificationInstaller : public InstallerBase {
public:
    void Install(engine::ContainerBuilder&) override {
        platform::LocalNotifications::Initialize({"default", "Notifications", "Main notifications"});
    }
    const char* Name() const override { return "NotificationInstaller"; }
};

}  // namespace tidewind
