/*
 * Registers FulfillPurchaseHandler as a singleton under its own type, so those who resolve it from
 * the container share one instance and its grant state.
 */
#pragma once
#include "core/bootstrap/installer_base.h"
#include "engine/di/container_builder.h"
#include "services/purchasing/fulfill_purchase_handler.h"

namespace tidewind {

class PurchasingInstaller : public InstallerBase {
public:
    void Install(engine::ContainerBuilder& builder) override {
        builder.Register<FulfillPurchaseHandler>(engine::Lifetime::Singleton).AsSelf();
    }
    const char* Name() const override { return "PurchasingInstaller"; }
};

}  // namespace tidewind
