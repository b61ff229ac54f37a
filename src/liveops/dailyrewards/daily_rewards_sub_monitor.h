#pragma once
#include <map>
#include <memory>
#include <vector>

#include "core/views/fresh_on_copy.h"
#include "services/economy/economy_types.h"
#include "ui/monitors/monitor_base.h"

namespace tidewind {

class DailyRewards;
class Shop;

// Closed boxes, each hiding a reward drawn for this opening; the player opens one.
class DailyRewardsSubMonitor : public SubMonitorBase {
public:
    static constexpr float OthersDelay = 0.9f;
    static constexpr float ClaimDelay = 2.0f;

    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override;
    // Opens a box: its reward is the player's; only the first choice of an opening counts.
    void Select(StatefulComponent* box);

    const std::vector<engine::Handle<StatefulComponent>>& Boxes() const { return *_itemViews; }
    RewardInfo RewardOf(const StatefulComponent* box) const;
    bool Selected() const { return _selected; }

private:
    engine::Task<> Finish(engine::Handle<StatefulComponent> chosen, RewardInfo reward);

    std::shared_ptr<DailyRewards> _controller;
    std::shared_ptr<Shop> _shop;
    FreshOnCopy<std::vector<engine::Handle<StatefulComponent>>> _itemViews;
    FreshOnCopy<std::map<const StatefulComponent*, RewardInfo>> _rewards;
    bool _selected = false;
};

}  // namespace tidewind
