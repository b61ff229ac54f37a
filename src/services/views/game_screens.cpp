/*
 * Filters a reward list in place: three item kinds stay, in their order, the rest are erased.
 */
#include "services/views/game_screens.h"

#include <algorithm>

namespace tidewind {

void KeepShownWinRewards(std::vector<RewardInfo>& rewards) {
    std::erase_if(rewards, [](const RewardInfo& r) {
        return r.Item != Item::Gold && r.Item != Item::BattlePassKey && r.Item != Item::CollectionBarToken;
    });
}

}  // namespace tidewind
