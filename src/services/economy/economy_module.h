#pragma once
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/bootstrap/installer_base.h"
#include "core/prefs/pref.h"
#include "engine/bus/message_bus.h"
#include "engine/di/container_builder.h"
#include "services/economy/economy_types.h"

namespace tidewind {
namespace engine {
class IObjectResolver;
}
class AnalyticsModule;
class SheetContainer;

// The player's balances of the economy items; every change is announced on the bus.
class EconomyModule : public ModuleBase, public engine::IInitializable {
public:
    using Interfaces = engine::TypeList<engine::IInitializable>;
    using Transaction = EconomyTransaction;

    explicit EconomyModule(engine::IObjectResolver& resolver);

    void Initialize() override;

    int GetAmount(Item item) const;
    bool CanConsume(const Transaction& transaction) const;
    void Add(Transaction transaction);
    bool TryConsume(Transaction transaction);
    void Set(Transaction transaction);
    void TrackItems() const;

    void EnableUpdateInterceptor(Item item);
    void EnableUpdateInterceptor(const std::vector<Item>& items);
    void ContinueUpdateFor(Item item);
    void DisableUpdateInterceptor();
    bool IsUpdateIntercepted(Item item) const;

    const std::map<Item, PrefInt>& Items() const { return _items; }

private:
    const PrefInt& Balance(Item item);
    void FillIn(Transaction& transaction) const;
    void PublishUpdate(const EconomyUpdateMessage& message);

    // Resolved when first needed: the analytics facade itself reads the economy.
    engine::IObjectResolver* _resolver;
    std::shared_ptr<SheetContainer> _sheetContainer;
    engine::Publisher<EconomyAddMessage> _addPub;
    engine::Publisher<EconomyConsumeMessage> _consumePub;
    engine::Publisher<EconomyUpdateMessage> _updatePub;
    engine::Publisher<EconomyConsumeFailMessage> _consumeFailPub;
    bool _updateInterceptorActive = false;
    std::map<Item, PrefInt> _items;
    PrefInt _level;
    // A held update per item; a newer one replaces it unpublished.
    std::map<Item, std::optional<EconomyUpdateMessage>> _updateCompletionByItem;
};

}  // namespace tidewind
