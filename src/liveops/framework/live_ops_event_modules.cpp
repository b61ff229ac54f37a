/*
 * Looks up the shared services of an event in one constructor. Each lookup may come back empty, so
 * users must check a pointer before using it, and lock the scheduler's weak one first.
 */
#include "liveops/framework/live_ops_event_modules.h"

#include "data/sheets/sheet_container.h"
#include "engine/di/object_resolver.h"
#include "liveops/scheduler/live_ops_module.h"
#include "services/analytics/analytics_module.h"
#include "services/economy/economy_module.h"
#include "services/purchasing/fulfill_purchase_handler.h"

namespace tidewind {

LiveOpsEventModules::LiveOpsEventModules(engine::IObjectResolver& resolver)
    : _sheetContainer(resolver.TryResolve<SheetContainer>()),
      _economyModule(resolver.TryResolve<EconomyModule>()),
      _analyticsModule(resolver.TryResolve<AnalyticsModule>()),
      _liveOpsModule(resolver.TryResolve<LiveOpsModule>()),
      _fulfill(resolver.TryResolve<FulfillPurchaseHandler>()) {}

}  // namespace tidewind
