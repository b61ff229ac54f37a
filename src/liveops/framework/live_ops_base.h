#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/vocabulary/game_enums.h"
#include "engine/async/task.h"
#include "engine/bus/message_bus.h"
#include "engine/bus/subscription.h"
#include "engine/di/container_builder.h"
#include "engine/di/entry_points.h"
#include "services/analytics/analytics_types.h"

namespace tidewind {
namespace engine {
class IObjectResolver;
}
struct LevelWinMessage;
struct LevelLoseMessage;
struct LoginMessage;

// Base of every live-ops event; one class per event, registered from one ordered list.
// The base hears the win, the loss and the login for every event, so an event only
// overrides the handler it cares about; the win handler may append to the shared rewards.
class LiveOpsBase : public engine::IInitializable {
public:
    using Interfaces = engine::TypeList<engine::IInitializable>;

    explicit LiveOpsBase(engine::IObjectResolver& resolver);
    virtual ~LiveOpsBase() = default;

    // The event this class is.
    virtual LiveOps Type() const = 0;

    // Subscribes the three handlers; overrides call the base first.
    void Initialize() override;
    // What the event does on a home entry (a popup, a reward); the scheduler awaits it.
    virtual engine::Task<> ApplyHomeAction() { return engine::CompletedTask(); }
    // Clears the event's own saved state as its window ends.
    virtual void Complete() {}
    virtual bool CanJoin() const { return true; }
    virtual bool CanAutoJoin() const { return true; }
    virtual bool CanShow() const { return true; }
    virtual bool CanShowInHome() const { return true; }
    // True while the remote configuration keeps the event off; tells a player why it is missing.
    virtual bool IsSwitchedOff() const { return false; }
    // Extra analytics values of the event; none by default.
    virtual std::optional<std::map<std::string, AnalyticsValue>> GetAnalyticsData() const {
        return std::nullopt;
    }
    virtual LiveOpsEventCompletedArgs GetEventCompletedData() const { return {}; }
    // The short text of the event's home entry while it is not joined.
    virtual std::string GetHomeText() const { return {}; }

protected:
    virtual void OnLevelWin(const LevelWinMessage&) {}
    virtual void OnLevelLose(const LevelLoseMessage&) {}
    virtual void OnLogin(const LoginMessage&) {}

    engine::IObjectResolver& _resolver;
    std::shared_ptr<engine::MessageBus> _bus;
    engine::DisposableBag _subscriptions;
};

// The home page's badge on an event's entry.
class INotificationPopup {
public:
    virtual ~INotificationPopup() = default;
    virtual bool CanShowNotificationBadge(std::string& text) const = 0;
};

}  // namespace tidewind
