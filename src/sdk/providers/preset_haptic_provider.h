/*
 * Turns each haptic request into a named device preset or a short constant pulse, after checking
 * one mute flag that the play methods share.
 */
#pragma once
#include "engine/di/container_builder.h"
#include "platform/device/haptics.h"
#include "services/haptics/haptic_provider.h"

namespace tidewind {

// The haptics presets over the device's vibration; nothing plays while muted.
class PresetHapticProvider : public IHapticProvider, public engine::IInitializable {
public:
    using Interfaces = engine::TypeList<IHapticProvider, engine::IInitializable>;

    void Initialize() override { platform::Haptics::Initialize(); }
    // Affects later play calls only; a vibration already started is not stopped here.
    void SetMute(bool mute) override { _mute = mute; }
    void PlaySelection() override { Play("Selection"); }
    void PlayLight() override { Play("LightImpact"); }
    void PlayHeavy() override { Play("HeavyImpact"); }
    // Uses a constant pulse instead of a named preset, so it cannot go through Play and must test
    // the mute flag itself.
    void PlaySoft() override {
        if (!_mute) platform::Haptics::PlayConstant(0.1f, 0.1f, 0.02f);
    }
    void PlaySuccess() override { Play("Success"); }
    void PlayWarning() override { Play("Warning"); }

private:
    void Play(const char* preset) {
        if (!_mute) platform::Haptics::PlayPreset(preset);
    }
    bool _mute = false;
};

}  // namespace tidewind
