#pragma once
#include "data/remote/remote_config_module.h"

namespace tidewind {

// The remote-configuration records over the publisher SDK's remote items.
class DialoraProvider : public IRemoteConfigProvider {
public:
    engine::Task<> Fetch() override { return engine::CompletedTask(); }
    std::optional<std::string> GetItem(const std::string& name) override;
    std::vector<std::string> GetActiveCohortNames() override;
};

}  // namespace tidewind
