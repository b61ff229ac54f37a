#pragma once
#include <cstdint>

namespace tidewind {

// The economy items. The numbers are persisted: never renumber.
enum class Item : int32_t {
    None = 0,
    N = 0,
    Gold = 1,
    Life = 2,
    NoAds = 3,
    PiggyBank = 4,
    ShuffleBooster = 10,
    UndoBooster = 11,
    CapacityBooster = 12,
    Boosters = 19,
    Block = 30,
    BattlePassKey = 40,
    CollectionBarToken = 50,
    IAP = 100,
    RV = 101,
};

}  // namespace tidewind
