#pragma once
#include "core/bootstrap/installer_base.h"
#include "engine/di/container_builder.h"

namespace tidewind {

// Grants completed purchases; its payouts arrive with the store feature.
class FulfillPurchaseHandler {};

class PurchasingInstaller : public InstallerBase {
public:
    void Install(engine::ContainerBuilder& builder) override {
        builder.Register<FulfillPurchaseHandler>(engine::Lifetime::Singleton).AsSelf();
    }
    const char* Name() const override { return "PurchasingInstaller"; }
};

}  // namespace tidewind
