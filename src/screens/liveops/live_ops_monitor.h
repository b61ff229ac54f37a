#pragma once
#include <memory>

#include "core/util/uni_timer.h"
#include "core/vocabulary/game_enums.h"
#include "engine/async/task.h"
#include "engine/datetime/date_time_offset.h"
#include "ui/monitors/monitors.h"

namespace tidewind {

class LiveOpsData;
class SheetContainer;

// The one popup that hosts every live-op's screen: the event's template is loaded into it
// as a sub-screen and released when it closes. A second Show while one is loaded or loading
// changes nothing.
class LiveOpsMonitor : public MonitorBase {
public:
    static constexpr float CloseGuardSeconds = 0.5f;

    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override;
    void OnActivated() override;
    void OnDeactivated() override;

    engine::Task<StatefulComponent*> Show(LiveOps liveOps);
    // Ignored within the guard after the host opened.
    void OnCloseClicked();

    LiveOps CurrentType() const { return _currentType; }
    StatefulComponent* CurrentView() const { return _currentView.Get(); }

private:
    std::shared_ptr<LiveOpsData> _liveOpsData;
    Util::UniTimer _activateTimer;
    LiveOps _currentType = LiveOps::None;
    engine::Handle<StatefulComponent> _currentView;
};

// What keeps a linked event off the screen, as the scheduler finds it.
enum class LiveOpsUnavailableReason {
    NoEntry,      // no home slot lists it
    Locked,       // its slot opens at a later level
    CoolingDown,  // back on a later day
    SwitchedOff,  // the remote configuration keeps it off
    NotItsTurn,   // its slot shows another event now
    NotStarted,   // its turn, but no window is running
    Ended,        // its window is over, or it has nothing left to show
};

// Why an event a deep link asked for cannot be shown, in the player's language.
class LiveOpsUnavailableMonitor : public MonitorBase {
public:
    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override;
    // A cooldown names its day; a date already past is never shown, the level lock is the
    // reason when nothing else is given.
    void Show(LiveOps liveOps, LiveOpsUnavailableReason reason = LiveOpsUnavailableReason::Locked);
    // The day of a timestamp as the current language writes it ("27 December", "27. Dezember").
    static std::string FormatDay(const engine::DateTimeOffset& utc);
    void OnCloseClicked();

private:
    std::shared_ptr<LiveOpsData> _liveOpsData;
    std::shared_ptr<SheetContainer> _sheetContainer;
};

}  // namespace tidewind
