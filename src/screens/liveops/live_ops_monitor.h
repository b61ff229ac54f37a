#pragma once
#include <memory>

#include "core/util/uni_timer.h"
#include "core/vocabulary/game_enums.h"
#include "engine/async/task.h"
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

// Why an event a deep link asked for cannot be shown: cooling down until a day, or locked
// until a level.
class LiveOpsUnavailableMonitor : public MonitorBase {
public:
    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override;
    void Show(LiveOps liveOps);
    void OnCloseClicked();

private:
    std::shared_ptr<LiveOpsData> _liveOpsData;
    std::shared_ptr<SheetContainer> _sheetContainer;
};

}  // namespace tidewind
