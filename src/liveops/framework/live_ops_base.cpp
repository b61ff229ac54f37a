/*
 * Connects an event to the message bus by forwarding three messages to virtual handlers. The
 * subscriptions capture this and are kept in the object's own bag. Without a bus, Initialize
 * subscribes to nothing.
 */
#include "liveops/framework/live_ops_base.h"

#include "core/states/game_state_base.h"
#include "engine/di/object_resolver.h"
#include "gameplay/level/level_messages.h"

namespace tidewind {

LiveOpsBase::LiveOpsBase(engine::IObjectResolver& resolver)
    : _resolver(resolver), _bus(resolver.TryResolve<engine::MessageBus>()) {}

void LiveOpsBase::Initialize() {
    if (!_bus) return;
    _subscriptions += _bus->Subscribe<LevelWinMessage>([this](const LevelWinMessage& m) { OnLevelWin(m); });
    _subscriptions +=
        _bus->Subscribe<LevelLoseMessage>([this](const LevelLoseMessage& m) { OnLevelLose(m); });
    _subscriptions += _bus->Subscribe<LoginMessage>([this](const LoginMessage& m) { OnLogin(m); });
}

}  // namespace tidewind
