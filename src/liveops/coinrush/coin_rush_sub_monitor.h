#pragma once
#include <memory>
#include <vector>

#include "core/views/fresh_on_copy.h"
#include "engine/math/math.h"
#include "liveops/offers/offer_sub_monitors.h"

namespace tidewind {

class CoinRush;
struct CoinRushSheetRow;

// The coin rush's ladder: every step with its wins, the buy button until the rush is bought,
// then the gold of the full steps flying into one total that Collect takes.
class CoinRushSubMonitor : public OfferSubMonitorBase {
public:
    struct ProgressElement {
        engine::Handle<StatefulComponent> View;
        const CoinRushSheetRow* Data = nullptr;
    };

    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override;
    void Render() override;
    void Collect();

    const std::vector<ProgressElement>& CompletedElements() const { return *_completedProgressElements; }
    int CompletedReward() const;

private:
    void SetUpStep(StatefulComponent* view, const CoinRushSheetRow& row);
    void OnPurchased();
    engine::Task<> AnimateStep(engine::Handle<StatefulComponent> view, int need);
    // The step's coin flies into the running total.
    engine::Task<> RewardFlight(engine::Handle<StatefulComponent> step);

    std::shared_ptr<CoinRush> _controller;
    FreshOnCopy<std::vector<ProgressElement>> _completedProgressElements;
    int _flights = 0;
    engine::Vector3 _rewardHome;
};

}  // namespace tidewind
