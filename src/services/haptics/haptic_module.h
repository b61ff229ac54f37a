/*
 * Passes each haptic request straight to a shared provider, with a null check in every method so
 * that callers need none. No mute state is kept here: SetMute goes to the provider, and a mute
 * sent while there is no provider is lost.
 */
#pragma once
#include <memory>

#include "core/bootstrap/installer_base.h"
#include "services/haptics/haptic_provider.h"

namespace tidewind {
namespace engine {
class IObjectResolver;
}

// Forwards the haptics to the provider; silent when none is registered.
class HapticModule : public ModuleBase {
public:
    // Leaves _provider null, which turns every call into a no-op.
    HapticModule() = default;
    explicit HapticModule(engine::IObjectResolver& resolver);
    explicit HapticModule(std::shared_ptr<IHapticProvider> provider) : _provider(std::move(provider)) {}

    void SetMute(bool mute) {
        if (_provider) _provider->SetMute(mute);
    }
    void PlaySelection() {
        if (_provider) _provider->PlaySelection();
    }
    void PlayLight() {
        if (_provider) _provider->PlayLight();
    }
    void PlayHeavy() {
        if (_provider) _provider->PlayHeavy();
    }
    void PlaySoft() {
        if (_provider) _provider->PlaySoft();
    }
    void PlaySuccess() {
        if (_provider) _provider->PlaySuccess();
    }
    void PlayWarning() {
        if (_provider) _provider->PlayWarning();
    }

private:
    std::shared_ptr<IHapticProvider> _provider;
};

}  // namespace tidewind
