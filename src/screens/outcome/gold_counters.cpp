/*
 * Hands gold counter views to the economy screen and asks that screen to redraw them; it keeps no
 * views or balance of its own.
 */
#include "screens/outcome/gold_counters.h"

#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "screens/rewards/economy_monitor.h"
#include "ui/monitors/monitors.h"

namespace tidewind {

void GoldCounters::Inject(engine::IObjectResolver& resolver) {
    _monitors = resolver.TryResolve<Monitors>();
}

void GoldCounters::Add(StatefulComponent* view, const char* placement) {
    if (!view) return;
    // looked up here: the economy screen may be built after this one
    auto* economy = _monitors ? _monitors->TryGet<EconomyMonitor>() : nullptr;
    if (!economy) {
        engine::Log::Warning("[GoldCounters] No economy screen: the gold counter of {} stays as it is", placement);
        return;
    }
    economy->AddItemView(Item::Gold, view, placement);
}

// Does nothing while there is no economy screen, so it may be called before one is built.
void GoldCounters::Refresh() {
    if (auto* economy = _monitors ? _monitors->TryGet<EconomyMonitor>() : nullptr) economy->UpdateViews(Item::Gold);
}

}  // namespace tidewind
