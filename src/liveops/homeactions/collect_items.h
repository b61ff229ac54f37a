#pragma once
#include <memory>
#include <vector>

#include "engine/object/object.h"
#include "liveops/framework/live_ops_base.h"
#include "services/economy/economy_types.h"

namespace tidewind {

class HomeMonitor;
class StatefulComponent;
struct HomeLiveOpsSlotEntry;

// After a won level: flies the battle-pass keys of that win into the battle pass's home entry.
class CollectItems : public LiveOpsBase {
public:
    using LiveOpsBase::LiveOpsBase;
    LiveOps Type() const override { return LiveOps::CollectItems; }
    engine::Task<> ApplyHomeAction() override;

    // Milliseconds between two flying items: 150 up to 3 items, 25 from 40 on.
    static int CollectInterval(int count);
    // What the last won level brought; empty after a loss or once collected.
    const std::vector<RewardInfo>& LastRewards() const;

protected:
    void OnLevelWin(const LevelWinMessage& message) override;
    void OnLevelLose(const LevelLoseMessage&) override { _lastRewards.reset(); }

private:
    engine::Task<> CollectEffect(engine::Handle<HomeMonitor> home, StatefulComponent* entry, bool fromRight,
                                 int count);

    static inline const std::vector<LiveOps> _collectItemLiveOps = {LiveOps::BattlePass};
    std::shared_ptr<std::vector<RewardInfo>> _lastRewards;
    int _collectViews = 0;
};

}  // namespace tidewind
