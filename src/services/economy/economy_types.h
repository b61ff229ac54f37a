#pragma once
#include <optional>
#include <string>

#include "core/items/item.h"
#include "engine/math/math.h"

namespace tidewind {

class StatefulComponent;

enum class ItemType : int { None = 0, SoftCurrency = 1, Consumable = 2 };

struct RewardInfo {
    tidewind::Item Item = tidewind::Item::None;
    int Quantity = 0;
    bool operator==(const RewardInfo&) const = default;
};

// The argument of every balance change. Passed by value: what the economy fills in stays in its copy.
struct EconomyTransaction {
    std::string Placement;
    std::optional<int> LevelNumber;
    tidewind::Item Item = tidewind::Item::None;
    std::optional<tidewind::Item> ItemUsed;
    std::optional<tidewind::ItemType> ItemType;
    int Units = 0;
    std::optional<int> UnitCost;
    std::optional<engine::Vector3> WorldPosition;
    std::optional<float> ParticleCount;
    StatefulComponent* View = nullptr;
};

struct EconomyAddMessage {
    EconomyTransaction Transaction;
    int PreviousAmount = 0;
    int NewAmount = 0;
};
struct EconomyConsumeMessage {
    EconomyTransaction Transaction;
    int PreviousAmount = 0;
    int NewAmount = 0;
};
// After every change; reward screens may hold it back per item.
struct EconomyUpdateMessage {
    EconomyTransaction Transaction;
    int PreviousAmount = 0;
    int NewAmount = 0;
};
struct EconomyConsumeFailMessage {
    EconomyTransaction Transaction;
    int CurrentAmount = 0;
};

}  // namespace tidewind
