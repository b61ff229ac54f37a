#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/prefs/enum_text.h"

namespace tidewind {

// The economy items. The numbers are persisted (the suffix of each item's quantity key and
// the value in stored records): never renumber.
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

// Every distinct item value in ascending order (the alias N is the same value as None).
inline constexpr std::array<Item, 14> AllItems = {
    Item::None,          Item::Gold,
    Item::Life,          Item::NoAds,
    Item::PiggyBank,     Item::ShuffleBooster,
    Item::UndoBooster,   Item::CapacityBooster,
    Item::Boosters,      Item::Block,
    Item::BattlePassKey, Item::CollectionBarToken,
    Item::IAP,           Item::RV,
};

}  // namespace tidewind

template <>
struct tidewind::engine::EnumText<tidewind::Item> {
    using I = tidewind::Item;
    static constexpr std::pair<I, std::string_view> Members[] = {
        {I::None, "None"},
        {I::N, "N"},
        {I::Gold, "Gold"},
        {I::Life, "Life"},
        {I::NoAds, "NoAds"},
        {I::PiggyBank, "PiggyBank"},
        {I::ShuffleBooster, "ShuffleBooster"},
        {I::UndoBooster, "UndoBooster"},
        {I::CapacityBooster, "CapacityBooster"},
        {I::Boosters, "Boosters"},
        {I::Block, "Block"},
        {I::BattlePassKey, "BattlePassKey"},
        {I::CollectionBarToken, "CollectionBarToken"},
        {I::IAP, "IAP"},
        {I::RV, "RV"},
    };
};

namespace tidewind {

// The member name ("None" for 0); the number in decimal for a value without a member.
inline std::string ToString(Item item) {
    return engine::EnumToString(item);
}

// An item by member name, exactly or ignoring case.
inline std::optional<Item> ParseItem(std::string_view name, bool ignoreCase = false) {
    return engine::EnumFromName<Item>(name, ignoreCase);
}

}  // namespace tidewind
