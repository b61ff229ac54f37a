/*
 * Pairs the Item values with their text names through TIDEWIND_ENUM_NAMES, so this table and the
 * enum have to change together.
 */
#pragma once
#include "core/items/item.h"
#include "core/vocabulary/enum_names.h"

namespace tidewind {

// Item::None is listed under two texts, "None" and "N"; the other items have one each.
TIDEWIND_ENUM_NAMES(Item, {Item::None, "None"}, {Item::None, "N"}, {Item::Gold, "Gold"}, {Item::Life, "Life"},
                    {Item::NoAds, "NoAds"}, {Item::PiggyBank, "PiggyBank"},
                    {Item::ShuffleBooster, "ShuffleBooster"}, {Item::UndoBooster, "UndoBooster"},
                    {Item::CapacityBooster, "CapacityBooster"}, {Item::Boosters, "Boosters"},
                    {Item::Block, "Block"}, {Item::BattlePassKey, "BattlePassKey"},
                    {Item::CollectionBarToken, "CollectionBarToken"}, {Item::IAP, "IAP"}, {Item::RV, "RV"})

}  // namespace tidewind
