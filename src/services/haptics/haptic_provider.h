#pragma once

namespace tidewind {

// The device's haptics, implemented over the publisher SDK.
class IHapticProvider {
public:
    virtual ~IHapticProvider() = default;
    virtual void SetMute(bool mute) = 0;
    virtual void PlaySelection() = 0;
    virtual void PlayLight() = 0;
    virtual void PlayHeavy() = 0;
    virtual void PlaySoft() = 0;
    virtual void PlaySuccess() = 0;
    virtual void PlayWarning() = 0;
};

}  // namespace tidewind
