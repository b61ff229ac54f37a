#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/items/fulfill_payout.h"
#include "core/views/fresh_on_copy.h"
#include "engine/async/task.h"
#include "engine/bus/message_bus.h"
#include "engine/bus/subscription.h"
#include "engine/object/object.h"
#include "engine/tween/tween.h"
#include "ui/monitors/monitors.h"

namespace tidewind {

class EconomyModule;
class GameMachine;
class Payouts;
class Shop;

// The reward reveal popup: the items pop in one after another, and Claim flies each to its
// counter on the screen below and releases the balance update the economy held back for it.
//
// A caller switches the economy's update interceptor on for the items, calls Show, and grants
// the items as usual; the counters keep the old balance until each fly-in lands or the popup
// closes.
class FulfillRewardMonitor : public MonitorBase {
public:
    static constexpr float TitleDelay = 0.2f;
    static constexpr float GrowSeconds = 0.5f;
    static constexpr float RevealStep = 0.1f;
    static constexpr float ClaimStep = 0.135f;
    static constexpr float FlyStep = 0.175f;
    static constexpr float AfterFlySeconds = 1.1f;
    static constexpr float AlmostZero = 0.001f;

    // Where a reward flies on a screen: the state it is shown in names the view (the home page in
    // the main menu, the level HUD while playing); boosters may fly to views of their own.
    struct TargetViews {
        StatefulComponent* View = nullptr;
        std::function<engine::Transform*(Item)> BoosterTarget;
    };

    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override;

    // Completes when the popup has closed; an empty list completes at once and shows nothing.
    engine::Task<> Show(std::vector<FulfillPayout> payouts, float delay = 0);
    engine::Transform* GetItemTarget(Item item) const;
    void SetTargetViews(const std::string& stateName, TargetViews views);

    // Boosters spread into their three items; then gold first and a life second.
    static std::vector<FulfillPayout> Arrange(std::vector<FulfillPayout> payouts);
    // The shown elements, in order.
    const std::vector<std::pair<engine::Handle<StatefulComponent>, FulfillPayout>>& Shown() const {
        return *_shown;
    }

private:
    void Reveal(StatefulComponent* element, const FulfillPayout& payout, int index);
    void OnClaim();
    engine::Task<> Close(bool afterFlights);
    bool Fly(size_t index, int moveIndex);
    void Finish();
    void SetAlpha(engine::CanvasGroup* group, float alpha);
    engine::CanvasGroup* BackgroundGroup();

    std::shared_ptr<EconomyModule> _economy;
    std::shared_ptr<GameMachine> _machine;
    std::shared_ptr<Payouts> _payouts;
    std::shared_ptr<engine::MessageBus> _bus;
    FreshOnCopy<engine::DisposableBag> _subscriptions;
    bool _isElementMoveStarted = false;
    FreshOnCopy<engine::MotionGroup> _motions;
    FreshOnCopy<std::vector<std::pair<engine::Handle<StatefulComponent>, FulfillPayout>>> _shown;
    FreshOnCopy<std::map<std::string, TargetViews>> _targets;
    int _generation = 0;
};

}  // namespace tidewind
