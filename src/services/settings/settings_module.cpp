/*
 * Keeps the player's switches in Prefs and passes changes on. Getters read the stored value each
 * time; a setter stores first, then tells its module or publishes a message.
 */
#include "services/settings/settings_module.h"

#include "core/prefs/prefs.h"
#include "data/remote/remote_config_module.h"
#include "engine/di/object_resolver.h"
#include "services/audio/audio_module.h"
#include "services/haptics/haptic_module.h"
#include "services/notifications/notification_module.h"

namespace tidewind {

// Each dependency is optional: without it a setter still stores the preference and skips the
// forwarding.
SettingsModule::SettingsModule(engine::IObjectResolver& resolver)
    : _audioModule(resolver.TryResolve<AudioModule>()),
      _hapticModule(resolver.TryResolve<HapticModule>()),
      _notificationModule(resolver.TryResolve<NotificationModule>()),
      _remoteConfigModule(resolver.TryResolve<RemoteConfigModule>()),
      _bus(resolver.TryResolve<engine::MessageBus>()) {}

void SettingsModule::Initialize() {
    // Going through the setters brings the mutes in line with the stored values, which are written
    // back unchanged.
    SetSound(Prefs::Sound.Value());
    SetMusic(Prefs::Music.Value());
    SetHaptic(Prefs::Haptic.Value());
    _colorBlindConfig =
        _remoteConfigModule ? _remoteConfigModule->GetDataClassNew<ColorBlindConfig>() : ColorBlindConfig{};
}

bool SettingsModule::IsSoundActive() const {
    return Prefs::Sound.Value();
}
bool SettingsModule::IsMusicActive() const {
    return Prefs::Music.Value();
}
bool SettingsModule::IsHapticActive() const {
    return Prefs::Haptic.Value();
}
bool SettingsModule::IsNotificationActive() const {
    return Prefs::Notification.Value();
}
bool SettingsModule::IsColorBlindActive() const {
    // A stored choice wins even when it is off: stored false with a remote Active of true gives
    // false.
    return Prefs::ColorBlind.HasValue() ? Prefs::ColorBlind.Value() : _colorBlindConfig.Active;
}

void SettingsModule::SetSound(bool on) {
    Prefs::Sound.Set(on);
    // The audio module takes a mute flag, hence the inversion: on = true calls
    // SetAudioMute(false).
    if (_audioModule) _audioModule->SetAudioMute(!on);
}
void SettingsModule::SetMusic(bool on) {
    Prefs::Music.Set(on);
    if (_audioModule) _audioModule->SetMusicMute(!on);
}
void SettingsModule::SetHaptic(bool on) {
    Prefs::Haptic.Set(on);
    if (_hapticModule) _hapticModule->SetMute(!on);
}
void SettingsModule::SetNotification(bool on) {
    Prefs::Notification.Set(on);
    if (_notificationModule) _notificationModule->SetActive(on);
}
void SettingsModule::SetColorBlind(bool on) {
    Prefs::ColorBlind.Set(on);
    // Sent after the store, so a handler that asks IsColorBlindActive reads the new value.
    if (_bus) _bus->Publish(ColorBlindUpdateMessage{on});
}

}  // namespace tidewind
