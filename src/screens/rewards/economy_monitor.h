#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/items/item.h"
#include "core/views/fresh_on_copy.h"
#include "engine/bus/message_bus.h"
#include "engine/bus/subscription.h"
#include "engine/object/object.h"
#include "engine/tween/tween.h"
#include "services/economy/economy_types.h"
#include "ui/monitors/monitors.h"

namespace tidewind {

class EconomyModule;
class HapticModule;
class AudioModule;
class Sounds;

// A counter's Select button asks for the shop as a popup at this placement; the shop opens it.
struct ShopPopupRequestMessage {
    std::string Placement;
};

// The registry of item counters: every registered view counts to the new balance on every
// change, and gold that comes from a point on screen flies in as coins first.
class EconomyMonitor : public MonitorBase {
public:
    static constexpr float CountSeconds = 1.0f;
    static constexpr float FlyInCountSeconds = 0.6f;
    static constexpr float CoinSeconds = 0.6f;
    static constexpr int DefaultParticleCount = 50;
    // Coins drawn per fly-in, however many the transaction asks for.
    static constexpr int MaxCoins = 12;

    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override;
    void OnDeactivated() override;

    // Registers a counter of the item (once per view), binds its Select button to the shop popup
    // at the placement, and shows the balance in its Quantity text.
    void AddItemView(Item item, StatefulComponent* view, const std::string& placement);
    void UpdateView(Item item, StatefulComponent* view);
    void UpdateViews(Item item);
    const std::vector<engine::Handle<StatefulComponent>>& ItemViews(Item item) const;

private:
    void OnAdd(const EconomyAddMessage& message);
    void OnCount(Item item, int from, int to);
    void Count(StatefulComponent* view, TextReference* text, int from, int to, float seconds, float delay);
    void FlyIn(StatefulComponent* view, int from, int to, engine::Vector3 worldPosition, float particleCount);
    void SetQuantity(TextReference* text, int value);

    std::shared_ptr<engine::MessageBus> _bus;
    std::shared_ptr<EconomyModule> _economy;
    std::shared_ptr<HapticModule> _haptics;
    std::shared_ptr<AudioModule> _audio;
    std::shared_ptr<Sounds> _sounds;
    FreshOnCopy<engine::DisposableBag> _subscriptions;
    FreshOnCopy<std::map<Item, std::vector<engine::Handle<StatefulComponent>>>> _viewsByItem;
    FreshOnCopy<std::map<const StatefulComponent*, engine::MotionHandle>> _motionByView;
};

}  // namespace tidewind
