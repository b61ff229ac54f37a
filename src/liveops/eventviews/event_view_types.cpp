/*
 * Gathers the type registrations of four event features into one call, so that a caller needs to
 * know only this function.
 */
#include "liveops/eventviews/event_view_types.h"

#include "liveops/battlepass/battle_pass_sub_monitor.h"
#include "liveops/collectionbar/collection_bar_views.h"
#include "liveops/streaktower/streak_tower_sub_monitor.h"
#include "liveops/weeklymissions/weekly_missions_sub_monitor.h"

namespace tidewind {

void RegisterTimedEventViewTypes() {
    RegisterWeeklyMissionsTypes();
    RegisterStreakTowerTypes();
    RegisterBattlePassTypes();
    RegisterCollectionBarTypes();
}

}  // namespace tidewind
