#pragma once
#include <string>

#include "core/vocabulary/game_enums.h"
#include "engine/async/task.h"
#include "engine/datetime/date_time_offset.h"
#include "services/analytics/analytics_types.h"

namespace tidewind {

class StatefulComponent;

// What the home screens ask of the live-ops scheduler, which sits above them.
class ILiveOpsScheduler {
public:
    virtual ~ILiveOpsScheduler() = default;

    virtual bool IsJoined(LiveOps liveOps) const = 0;
    virtual bool CanComplete(LiveOps liveOps) const = 0;
    virtual bool CanShowInHome(LiveOps liveOps) const = 0;
    // Opens the event's screen in the live-op host; the view once loaded.
    virtual engine::Task<StatefulComponent*> Show(LiveOps liveOps, LiveOpsImpressionTrigger trigger) = 0;
    // The event's own short text for its home entry; empty without the event.
    virtual std::string GetHomeText(LiveOps liveOps) const = 0;
    // True when the event wants a badge on its home entry, with the badge text; false too when
    // the event has no badge at all (then `hasBadge` is false and the badge is left alone).
    virtual bool CanShowNotificationBadge(LiveOps liveOps, std::string& text, bool& hasBadge) const = 0;
    virtual engine::DateTimeOffset UtcNow() const = 0;
};

}  // namespace tidewind
