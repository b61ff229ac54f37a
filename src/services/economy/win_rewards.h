#pragma once
#include <vector>

#include "core/prefs/pref.h"
#include "services/economy/economy_types.h"

namespace tidewind {

class EconomyModule;

// What a won level's win screen grants, from the level advance until it is granted. It is
// kept in the store in the same commit as the advance, so a kill in between cannot lose it;
// what was not granted by the end of a run is granted at the next start.
class PendingWinRewards {
public:
    static inline const PrefString Stored{"PendingWinRewards"};

    // The rewards the win screen will grant out of the level's list: those it shows, except
    // the collection bar's token, which its bar grants.
    static void Keep(const std::vector<RewardInfo>& rewards);
    static std::vector<RewardInfo> Kept();
    // Adds what is kept and forgets it, in one commit; how many rewards were added.
    static int Grant(EconomyModule& economy, const char* placement);
};

}  // namespace tidewind
