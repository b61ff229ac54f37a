#pragma once
#include "core/bootstrap/installer_base.h"
#include "engine/di/container_builder.h"
#include "services/notifications/provider_initialize.h"

namespace tidewind {

// Local notifications; started by the bootstrap state. Scheduling arrives with
// the notifications feature.
class NotificationModule : public ModuleBase, public IProviderInitialize {
public:
    using Interfaces = engine::TypeList<IProviderInitialize>;
    engine::Task<> InitializeAsync() override { return engine::CompletedTask(); }
};

}  // namespace tidewind
