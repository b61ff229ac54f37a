#pragma once
#include <map>
#include <string>

#include "engine/async/task.h"

namespace tidewind::engine {
class ContainerBuilder;
}

namespace tidewind {

using BootstrapArgs = std::map<std::string, std::string>;

// One unit of start-up registration. The start-up sequence creates each
// installer itself, awaits Initialize, calls Install while the root container
// builds, then awaits PostBuild.
class InstallerBase {
public:
    virtual ~InstallerBase() = default;
    virtual engine::Task<> Initialize(const BootstrapArgs& args) {
        (void)args;
        return engine::CompletedTask();
    }
    virtual engine::Task<> PostBuild() { return engine::CompletedTask(); }
    virtual void Install(engine::ContainerBuilder& builder) { (void)builder; }
    // The class name, as the installer report and error lines show it.
    virtual const char* Name() const = 0;
};

// Base of every service module; modules are registered from one ordered list.
class ModuleBase {
public:
    virtual ~ModuleBase() = default;
};

}  // namespace tidewind
