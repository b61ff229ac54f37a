#pragma once
#include "core/views/fresh_on_copy.h"
#include "engine/tween/tween.h"
#include "ui/monitors/monitor_base.h"

namespace tidewind {

// The dark mask with holes over screen parts or world objects, for tutorials and
// the shuffle booster. Always on; only its parts show and hide.
class HighlightMonitor : public MonitorBase {
public:
    static constexpr float DefaultAlpha = 0.8f;
    static constexpr float FadeSeconds = 0.5f;

    void CreateUIMask(engine::Vector3 worldPoint, engine::Vector2 size, engine::Vector2 offset);
    void CreateWorldMask(engine::Vector3 worldPoint, engine::Vector2 size);
    void ShowMask(float alpha = DefaultAlpha);
    void ClearMask();
    void HideMask();
    bool IsMaskShown() const;

protected:
    void Awake() override;

private:
    engine::Handle<engine::Image> _mask;
    engine::Handle<ContainerView> _uiHoles;
    engine::Handle<ContainerView> _worldHoles;
    FreshOnCopy<engine::MotionGroup> _motions;
};

}  // namespace tidewind
