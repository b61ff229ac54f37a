#include "screens/outcome/gold_counters.h"

#include "engine/bus/message_bus.h"
#include "engine/di/object_resolver.h"
#include "services/economy/economy_module.h"
#include "ui/stateful/stateful_view.h"

namespace tidewind {

void GoldCounters::Inject(engine::IObjectResolver& resolver) {
    _economy = resolver.TryResolve<EconomyModule>();
    _bus = resolver.TryResolve<engine::MessageBus>();
}

void GoldCounters::Add(StatefulComponent* view, const char*) {
    if (!view) return;
    for (auto& v : _views)
        if (v.Get() == view) return;
    if (_views.empty() && _bus) {
        _subscriptions += _bus->Subscribe<EconomyUpdateMessage>([this](const EconomyUpdateMessage& m) {
            if (m.Transaction.Item == Item::Gold) Refresh();
        });
    }
    _views.emplace_back(view);
    Refresh();
}

void GoldCounters::Refresh() {
    if (!_economy) return;
    auto text = std::to_string(_economy->GetAmount(Item::Gold));
    for (auto& v : _views)
        if (auto* view = v.Get()) StatefulComponentExtensions::SetText(view, TextRole::Quantity, text);
}

}  // namespace tidewind
