#pragma once
#include <memory>
#include <vector>

#include "core/bootstrap/scope_component.h"
#include "core/bootstrap/startup_sequence.h"

namespace tidewind {

// The root scope, in the bootstrap scene. It does not build its container on
// creation: on its first frame it runs the start-up sequence.
class BootstrapScope : public ScopeComponent {
public:
    // Remote items by name, filled before the bootstrap scene loads.
    static BootstrapArgs& InitializeArgs();
    static bool IsInitialized();
    // The installer classes in their fixed order (the composition root sets them).
    static void SetInstallerTypes(std::vector<InstallerType> types);
    static const std::vector<InstallerType>& InstallerTypes();
    // Back to a fresh run; for tests.
    static void ResetStatics();

    const std::vector<std::unique_ptr<InstallerBase>>& Installers() const;
    engine::Task<> StartupTask() const { return _startup; }

protected:
    void Start() override;
    void OnDestroy() override;

private:
    engine::CancellationTokenSource _lifetime;
    engine::Task<> RunStartup();
    std::unique_ptr<StartupSequence> _sequence;
    engine::Task<> _startup;
};

}  // namespace tidewind
