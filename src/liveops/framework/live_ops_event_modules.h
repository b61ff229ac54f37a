#pragma once
#include <memory>

namespace tidewind {

namespace engine {
class IObjectResolver;
}
class AnalyticsModule;
class EconomyModule;
class FulfillPurchaseHandler;
class LiveOpsModule;
class SheetContainer;

// The modules a progress event reaches for its sheet, rewards, analytics and schedule, resolved
// once when the event is made.
struct LiveOpsEventModules {
    explicit LiveOpsEventModules(engine::IObjectResolver& resolver);

    std::shared_ptr<SheetContainer> _sheetContainer;
    std::shared_ptr<EconomyModule> _economyModule;
    std::shared_ptr<AnalyticsModule> _analyticsModule;
    // Weak: the scheduler owns the events.
    std::weak_ptr<LiveOpsModule> _liveOpsModule;
    std::shared_ptr<FulfillPurchaseHandler> _fulfill;
};

}  // namespace tidewind
