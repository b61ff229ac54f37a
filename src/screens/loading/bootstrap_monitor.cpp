/*
 * Shows the build version and number on the boot screen and moves its loading bar. The bar's value
 * is kept nowhere but in the fill image's right anchor, which SetFill writes and Fill reads back.
 * OnShown empties the bar, and ApplyLoadingMotion then runs it to full in two tweens.
 */
#include "screens/loading/bootstrap_monitor.h"

#include "core/game/game.h"
#include "engine/async/loop_awaiters.h"
#include "engine/random/random.h"
#include "engine/tween/tween.h"
#include "engine/ui/rect_transform.h"

namespace tidewind {

float BootBarFirstStop() {
    return engine::Random::Range(0.1f, 0.5f);
}

void BootstrapMonitor::OnShown() {
    MonitorBase::OnShown();
    SetText(TextRole::Version, Game::GetBuildVersion());
    SetText(TextRole::Build, Game::GetBuildNumber());
    SetFill(0);
}

float BootstrapMonitor::Fill() const {
    auto* bar = const_cast<BootstrapMonitor*>(this)->GetImage(ImageRole::Fill);
    auto* rect = bar ? bar->rectTransform() : nullptr;
    return rect ? rect->anchorMax().x : 0;
}

void BootstrapMonitor::SetFill(float x) {
    auto* bar = GetImage(ImageRole::Fill);
    if (auto* rect = bar ? bar->rectTransform() : nullptr) rect->SetAnchorMax({x, 1});
}

engine::Task<> BootstrapMonitor::ApplyLoadingMotion() {
    engine::Handle<BootstrapMonitor> self(this);
    // The tweens hold a handle instead of this, so a step that comes after the screen is destroyed
    // does nothing.
    auto fill = [self](float x) {
        if (auto* s = self.Get()) s->SetFill(x);
    };
    // Drawn once for both tweens, so the second starts where the first ended: with 0.3 the bar
    // runs from 0 to 0.3, then from 0.3 to 1.
    float r = BootBarFirstStop();
    co_await engine::Tween::Create(0.0f, r, 0.2f).Bind(fill);
    co_await engine::Tween::Create(r, 1.0f, 0.3f).WithDelay(0.1f).Bind(fill);
}

}  // namespace tidewind
