#pragma once
#include "core/bootstrap/installer_base.h"
#include "engine/di/container_builder.h"
#include "services/notifications/notifications.h"
#include "services/notifications/provider_initialize.h"

namespace tidewind {

// Local notifications; started by the bootstrap state. The reminders arrive
// with the notifications feature.
class NotificationModule : public ModuleBase, public IProviderInitialize, public INotificationService {
public:
    using Interfaces = engine::TypeList<IProviderInitialize, INotificationService>;
    engine::Task<> InitializeAsync() override { return engine::CompletedTask(); }

    void Schedule(Notifications notification, engine::DateTimeOffset localFireTime) override;
    void Cancel(Notifications notification) override;
};

}  // namespace tidewind
