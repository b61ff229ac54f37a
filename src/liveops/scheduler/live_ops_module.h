#pragma once
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/bootstrap/installer_base.h"
#include "core/vocabulary/game_enums.h"
#include "engine/async/task.h"
#include "engine/datetime/date_time_offset.h"
#include "engine/di/container_builder.h"
#include "engine/di/entry_points.h"
#include "services/ads/ads_provider.h"
#include "services/analytics/analytics_provider.h"
#include "services/analytics/analytics_types.h"
#include "services/views/live_ops_scheduler.h"

namespace tidewind {
namespace engine {
class IObjectResolver;
}
class AnalyticsModule;
class LiveOpsBase;
class Monitors;
class SheetContainer;
class StatefulComponent;
struct LiveOpsSheetRow;

// The live-ops scheduler: when each event's window opens, ends and may open again, from its
// sheet row, its home slot and its saved timestamps. Everything happens on a home entry or an
// explicit call; nothing runs on a timer.
class LiveOpsModule : public ModuleBase,
                      public engine::IInitializable,
                      public ILiveOpsScheduler,
                      public ILiveOpsPresenter,
                      public ILiveOpsAnalyticsSource {
public:
    using Interfaces =
        engine::TypeList<engine::IInitializable, ILiveOpsScheduler, ILiveOpsPresenter, ILiveOpsAnalyticsSource>;
    using Clock = std::function<engine::DateTimeOffset()>;

    explicit LiveOpsModule(engine::IObjectResolver& resolver);

    // Builds the scheduler order and takes the events that are registered.
    void Initialize() override;

    // Completes, reschedules and joins the events, in three passes.
    void Update();
    // Every event's home action in scheduler order, one popup at a time.
    engine::Task<> ApplyHomeActions();
    // Opens the event's screen in the live-op host; the view once loaded.
    engine::Task<StatefulComponent*> Show(LiveOps liveOps, LiveOpsImpressionTrigger trigger) override;

    // The live-op host screen is up.
    bool IsHostActive() const override;
    // The event's own analytics values; none without the event.
    std::optional<std::map<std::string, AnalyticsValue>> GetAnalyticsData(LiveOps liveOps) override;

    bool IsJoined(LiveOps liveOps) const override;
    bool CanShow(LiveOps liveOps) const;
    bool CanComplete(LiveOps liveOps) const override;
    bool CanShowInHome(LiveOps liveOps) const override;
    std::string GetHomeText(LiveOps liveOps) const override;
    bool CanShowNotificationBadge(LiveOps liveOps, std::string& text, bool& hasBadge) const override;
    bool CanJoin(LiveOps liveOps) const;
    bool CanAutoJoin(LiveOps liveOps) const;
    void Join(LiveOps liveOps);
    void Complete(LiveOps liveOps);
    void UpdateSchedule(LiveOps liveOps);

    // Every event with a class, by descending priority, ties in the fixed order.
    const std::vector<LiveOps>& Order() const { return _order; }
    static int Priority(LiveOps liveOps);
    // The event's instance; none while its class has not been registered.
    LiveOpsBase* Instance(LiveOps liveOps) const;

    // The game clock (UTC) by default; tests drive their own.
    void SetClock(Clock clock) { _clock = std::move(clock); }
    engine::DateTimeOffset UtcNow() const override;

private:
    const LiveOpsSheetRow* Row(LiveOps liveOps) const;

    engine::IObjectResolver& _resolver;
    std::shared_ptr<AnalyticsModule> _analyticsModule;
    std::shared_ptr<SheetContainer> _sheetContainer;
    std::vector<LiveOps> _order;
    std::map<LiveOps, std::shared_ptr<LiveOpsBase>> _events;
    Clock _clock;
};

}  // namespace tidewind
