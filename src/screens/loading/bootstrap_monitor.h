#pragma once
#include "engine/async/task.h"
#include "ui/monitors/monitor_base.h"

namespace tidewind {

// The boot screen: build version and number, and the loading bar that the
// bootstrap state fills. It lives in the bootstrap scene and goes with it.
class BootstrapMonitor : public MonitorBase {
public:
    // The bar's right edge: its anchor max x, 0 to 1.
    float Fill() const;
    engine::Task<> ApplyLoadingMotion();

protected:
    void OnShown() override;

private:
    void SetFill(float x);
};

// Where the bar goes first, before it runs to full.
float BootBarFirstStop();

}  // namespace tidewind
