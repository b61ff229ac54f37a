/*
 * Offers one place to query and change the player's switches, and declares the message that
 * announces a color-blind change. Initialize has to run before the color-blind fallback can
 * reflect the remote config.
 */
#pragma once
#include <memory>

#include "core/bootstrap/installer_base.h"
#include "data/remote/remote_configs.h"
#include "engine/bus/message_bus.h"
#include "engine/di/container_builder.h"

namespace tidewind {
namespace engine {
class IObjectResolver;
}
class AudioModule;
class HapticModule;
class NotificationModule;
class RemoteConfigModule;

// Published on a SetColorBlind call even when the value stays the same; Active carries the value
// just stored.
struct ColorBlindUpdateMessage {
    bool Active = false;
};

// The player's five switches, applied to the modules they govern.
class SettingsModule : public ModuleBase, public engine::IInitializable {
public:
    using Interfaces = engine::TypeList<engine::IInitializable>;

    explicit SettingsModule(engine::IObjectResolver& resolver);

    void Initialize() override;

    bool IsSoundActive() const;
    bool IsMusicActive() const;
    bool IsHapticActive() const;
    bool IsNotificationActive() const;
    // The stored flag, else the remote record's default.
    bool IsColorBlindActive() const;

    void SetSound(bool on);
    void SetMusic(bool on);
    void SetHaptic(bool on);
    void SetNotification(bool on);
    void SetColorBlind(bool on);

private:
    // This and the pointers below may be null, so they are checked before use.
    std::shared_ptr<AudioModule> _audioModule;
    std::shared_ptr<HapticModule> _hapticModule;
    std::shared_ptr<NotificationModule> _notificationModule;
    std::shared_ptr<RemoteConfigModule> _remoteConfigModule;
    std::shared_ptr<engine::MessageBus> _bus;
    // Holds its defaults until Initialize; consulted only while no color-blind choice is stored.
    ColorBlindConfig _colorBlindConfig;
};

}  // namespace tidewind
