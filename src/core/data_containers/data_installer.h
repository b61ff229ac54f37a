#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/bootstrap/installer_base.h"
#include "core/data_containers/data.h"

namespace tidewind {

// Loads the chain of data containers (the remote override list, the debug
// list, then the base container) and registers the first data asset of each
// type the chain offers, with the flags of every container.
class DataInstaller : public InstallerBase {
public:
    static constexpr const char* BaseContainerPath = "Data Containers/Data Container Base";
    // Override containers past this many non-empty paths are not loaded (one line says so).
    static constexpr size_t MaxOverrideContainers = 16;

    engine::Task<> Initialize(const BootstrapArgs& args) override;
    void Install(engine::ContainerBuilder& builder) override;
    const char* Name() const override { return "DataInstaller"; }

    const std::vector<std::shared_ptr<DataContainer>>& Containers() const { return _containers; }
    // The override paths in chain order, before loading; exposed for the debug surfaces.
    static std::vector<std::string> OverridePaths(const BootstrapArgs& args);

private:
    std::vector<std::shared_ptr<DataContainer>> _containers;
};

}  // namespace tidewind
