#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/bootstrap/installer_base.h"
#include "core/util/class_list.h"
#include "engine/async/task.h"

namespace tidewind {

// One installer class in the fixed start-up order.
using InstallerType = Util::ClassList<InstallerBase>::Entry;

// The timed start-up of the root scope: 4 frames, then each installer's
// Initialize with a frame after each, the container build (every Install), each
// PostBuild, and the installer report.
class StartupSequence {
public:
    // Runs every listed installer's Install and builds the container.
    using BuildContainer = std::function<void(const std::vector<InstallerBase*>& installers)>;

    StartupSequence(std::vector<InstallerType> types, BuildContainer build)
        : _types(std::move(types)), _build(std::move(build)) {}

    // `token` ends the sequence quietly, for an owner that goes away mid-way.
    engine::Task<> Run(const BootstrapArgs& args, engine::CancellationToken token = {});

    const std::vector<std::unique_ptr<InstallerBase>>& Installers() const { return _installers; }
    bool Finished() const { return _finished; }
    const std::string& Report() const { return _report; }

    // "  • <i>{0}</i> {1}ms"-style whole milliseconds, rounded up.
    static long CeilMilliseconds(double seconds);
    static std::string ErrorText(const std::string& installer, const char* step, const std::exception& e);

private:
    std::vector<InstallerType> _types;
    BuildContainer _build;
    std::vector<std::unique_ptr<InstallerBase>> _installers;
    std::string _report;
    bool _finished = false;
};

}  // namespace tidewind
