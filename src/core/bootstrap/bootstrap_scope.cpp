/*
 * Runs the start-up of the root scope: Start keeps the object across scene loads and launches
 * RunStartup, which awaits a StartupSequence. The sequence calls back into the scope to build the
 * container, and a run that fails or is cancelled leaves the initialized flag false. The
 * arguments, that flag and the installer list live in one function-local static, so they outlast a
 * scope object; the list must be set before Start.
 */
#include "core/bootstrap/bootstrap_scope.h"

#include "engine/app/fatal_error.h"
#include "engine/di/container_builder.h"
#include "engine/log/log.h"
#include "engine/object/game_object.h"

namespace tidewind {
using engine::Log;

namespace {
struct Statics {
    BootstrapArgs args;
    bool initialized = false;
    std::vector<InstallerType> types;
};
Statics& S() {
    static Statics s;
    return s;
}
}  // namespace

BootstrapArgs& BootstrapScope::InitializeArgs() { return S().args; }
bool BootstrapScope::IsInitialized() { return S().initialized; }
void BootstrapScope::SetInstallerTypes(std::vector<InstallerType> types) { S().types = std::move(types); }
const std::vector<InstallerType>& BootstrapScope::InstallerTypes() { return S().types; }
// Assigns over the same object, so references handed out by InitializeArgs and InstallerTypes stay
// valid and show the emptied values.
void BootstrapScope::ResetStatics() { S() = Statics{}; }

const std::vector<std::unique_ptr<InstallerBase>>& BootstrapScope::Installers() const {
    static const std::vector<std::unique_ptr<InstallerBase>> none;
    return _sequence ? _sequence->Installers() : none;
}

void BootstrapScope::Start() {
    engine::Object::DontDestroyOnLoad(gameObject());
    _startup = RunStartup();
    _startup.Forget();
}

void BootstrapScope::OnDestroy() {
    _lifetime.Cancel();  // a start-up still running ends before its scope goes
    ScopeComponent::OnDestroy();
}

engine::Task<> BootstrapScope::RunStartup() {
    // The sequence takes its own copy of the list, so a later SetInstallerTypes does not reach
    // this run.
    _sequence = std::make_unique<StartupSequence>(
        S().types, [this](const std::vector<InstallerBase*>& installers) {
            engine::ContainerBuilder builder;
            for (auto* installer : installers) {
                try {
                    installer->Install(builder);
                } catch (const std::exception& e) {
                    // Logged here because this loop still knows which installer threw; the rethrow
                    // skips Build, and _container stays as it was.
                    Log::Error(StartupSequence::ErrorText(installer->Name(), "Install", e));
                    throw;
                }
            }
            _container = builder.Build();
        });
    try {
        co_await _sequence->Run(S().args, _lifetime.Token());
    } catch (const engine::OperationCanceledException&) {
        co_return;  // the scope went first
    } catch (const std::exception& e) {
        // The failing step has logged its error; the run ends on it.
        engine::FatalError::Raise(e.what());
        co_return;
    }
    S().initialized = true;
    Log::Info(_sequence->Report());
}

}  // namespace tidewind
