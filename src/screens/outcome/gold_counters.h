#pragma once
#include <memory>
#include <vector>

#include "engine/bus/subscription.h"
#include "ui/stateful/stateful_component.h"

namespace tidewind {
class EconomyModule;
namespace engine {
class IObjectResolver;
class MessageBus;
}  // namespace engine

// The gold balance shown on an end-of-level screen: the counter text follows every change.
class GoldCounters {
public:
    void Inject(engine::IObjectResolver& resolver);
    void Add(StatefulComponent* view, const char* placement);
    void Refresh();

private:
    std::shared_ptr<EconomyModule> _economy;
    std::shared_ptr<engine::MessageBus> _bus;
    std::vector<engine::Handle<StatefulComponent>> _views;
    engine::DisposableBag _subscriptions;
};

}  // namespace tidewind
