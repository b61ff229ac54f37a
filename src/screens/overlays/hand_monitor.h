#pragma once
#include "core/views/fresh_on_copy.h"
#include "engine/tween/tween.h"
#include "ui/monitors/monitor_base.h"

namespace tidewind {

// A debug overlay: a hand cursor that follows the mouse, for recording the game. Space shows and
// hides it; a press squeezes and tilts it. Always on; only its root shows and hides.
class HandMonitor : public MonitorBase {
public:
    static constexpr float PressedScale = 0.85f;
    static constexpr float PressedDegrees = 12.5f;
    static constexpr float PressSeconds = 0.1f;
    static constexpr float FollowRate = 10;

    void Render() override;
    bool IsHandShown() const;
    engine::Vector3 SmoothedPosition() const { return _smoothed; }

protected:
    void Awake() override;

private:
    void Press(bool pressed);

    engine::Vector3 _smoothed{};
    FreshOnCopy<engine::MotionGroup> _motions;
};

}  // namespace tidewind
