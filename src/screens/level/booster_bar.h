#pragma once
// The booster bar of the level HUD and the booster purchase popup.
#include <map>
#include <memory>
#include <optional>

#include "core/items/item.h"
#include "core/views/fresh_on_copy.h"
#include "data/sheets/progression_sheets.h"
#include "engine/bus/message_bus.h"
#include "engine/di/object_resolver.h"
#include "engine/tween/tween.h"
#include "services/economy/economy_types.h"
#include "ui/monitors/monitor_base.h"

namespace tidewind {

class AdsModule;
class BoosterSystem;
class Boosters;
class EconomyModule;
class HapticModule;
class Payouts;
class RemoteConfigModule;
class SceneModule;
class SheetContainer;

// One element per booster row: locked, unlocked with its free gift, then selectable when
// owned and bought (for gold or through the purchase popup) when not.
class BoosterContainer : public ContainerBase, public engine::IInjectable {
public:
    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override;
    void Render() override;

    void RefreshElements();
    void OnRefreshElement(StatefulComponent* view, const BoosterSheet::Booster& row);
    void OnUpdateElement(StatefulComponent* view, const BoosterSheet::Booster& row);
    // The element of the type; none (after one line) for a type the bar has not built.
    StatefulComponent* GetBoosterView(BoosterType type) const;
    void OnSelectClicked(const BoosterSheet::Booster& row, StateRole lastState);

    // The state an element shows; the unlock gift goes with Unlock.
    static StateRole ElementState(bool unlocked, bool atUnlockLevel, bool selectable, int count);

private:
    bool CanSelect(BoosterType type) const;
    void Warn() const;

    std::shared_ptr<SceneModule> _sceneModule;
    std::shared_ptr<SheetContainer> _sheets;
    std::shared_ptr<Boosters> _boosters;
    std::shared_ptr<HapticModule> _hapticModule;
    std::shared_ptr<EconomyModule> _economyModule;
    std::shared_ptr<RemoteConfigModule> _remoteConfig;
    std::shared_ptr<engine::MessageBus> _bus;
    engine::IObjectResolver* _resolver = nullptr;
    std::shared_ptr<BoosterSystem> _boosterSystem;
    // The scene the bar was built for: another one means a rebuild.
    const void* _sceneContainer = nullptr;
    bool _rewardedBooster = false;
    int _rewardedBoosterStartLevel = 0;
    std::map<BoosterType, StatefulComponent*> _boosterViews;
    std::map<BoosterType, StateRole> _stateByBoosterType;
    FreshOnCopy<engine::DisposableBag> _subscriptions;
    engine::MotionHandle _descFade;
};

// Buys one booster's pack for gold or for a rewarded video; it never selects the booster.
class BoosterBuyMonitor : public MonitorBase {
public:
    struct ShowPopupArgs {
        const BoosterSheet::Booster* Booster = nullptr;
        EconomyTransaction ConsumeTransaction;
        EconomyTransaction AddTransaction;
    };

    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override;
    void ShowPopup(const ShowPopupArgs& args);
    const ShowPopupArgs& Args() const { return _args; }

private:
    void Buy();
    void WatchRewarded();
    void Close();

    std::shared_ptr<Payouts> _payouts;
    std::shared_ptr<EconomyModule> _economyModule;
    std::shared_ptr<HapticModule> _hapticModule;
    std::shared_ptr<AdsModule> _adsModule;
    ShowPopupArgs _args;
};

// The economy item of a booster type; none (after one line) for a type that has none.
std::optional<Item> BoosterItem(BoosterType type);

}  // namespace tidewind
