#include "screens/rewards/reward_claim_monitor.h"

#include "engine/di/object_resolver.h"
#include "engine/prefs/preference_store.h"
#include "services/purchasing/fulfill_purchase_handler.h"
#include "ui/assets/screen_data_assets.h"

namespace tidewind {
namespace Ext = StatefulComponentExtensions;

void RewardClaimMonitor::Inject(engine::IObjectResolver& resolver) {
    MonitorBase::Inject(resolver);
    _fulfillPurchaseHandler = resolver.TryResolve<FulfillPurchaseHandler>();
    _shop = resolver.TryResolve<Shop>();
}

void RewardClaimMonitor::Setup() {
    MonitorBase::Setup();
    SetButtonListener(ButtonRole::Claim, [this] { OnClaim(); });
}

void RewardClaimMonitor::Show(ShowArgs args) {
    *_args = std::move(args);
    _claimed = false;
    if (_monitors) _monitors->Additive<RewardClaimMonitor>(nullptr, true);
    SetText(TextRole::Title, _args->Title);
    SetText(TextRole::Desc, _args->Description);
    if (auto* items = GetContainer(ContainerRole::Item))
        items->FillWithItems<ItemArgs>(_args->Items, [this](StatefulComponent* view, const ItemArgs& item) {
            if (_shop)
                if (auto it = _shop->Icons.find(item.ItemType); it != _shop->Icons.end())
                    Ext::SetImage(view, ImageRole::Icon, it->second.Sprite);
            Ext::SetText(view, TextRole::Quantity, Shop::FormatItemQuantity(item.ItemType, item.Quantity));
        });
}

void RewardClaimMonitor::AddClaimListener(std::function<void()> listener) {
    if (listener) _claimListeners->push_back(std::move(listener));
}

void RewardClaimMonitor::OnClaim() {
    // A second tap in the same frame, or a stray one after closing, must not grant again.
    if (_claimed) return;
    _claimed = true;
    // The reward and what the listeners mark (a day's gift taken) reach the file together: a kill
    // leaves both or neither, never a gift paid twice or marked taken unpaid.
    engine::PreferenceBatch batch;
    if (_fulfillPurchaseHandler)
        for (auto& item : _args->Items)
            _fulfillPurchaseHandler->HandleFreePayout({item.ItemType, static_cast<double>(item.Quantity)},
                                                      _args->Placement);
    if (_monitors) _monitors->Deactivate(this);
    auto listeners = std::move(*_claimListeners);
    _claimListeners->clear();
    for (auto& listener : listeners) listener();
}

}  // namespace tidewind
