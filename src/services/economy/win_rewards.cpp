/*
 * Carries a win's rewards through the preference store as JSON text, from the moment they are
 * earned to the moment they are added to the balances. Keep filters and writes the list, Kept
 * reads it back with checks on every entry, and Grant feeds the result to EconomyModule::Add and
 * deletes the text. The single stored value is the only state, so a new Keep replaces whatever was
 * waiting.
 */
#include "services/economy/win_rewards.h"

#include <nlohmann/json.hpp>

#include "core/prefs/prefs_serializer.h"
#include "engine/log/log.h"
#include "engine/prefs/preference_store.h"
#include "services/economy/economy_module.h"
#include "services/views/game_screens.h"

namespace tidewind {

void PendingWinRewards::Keep(const std::vector<RewardInfo>& rewards) {
    std::vector<RewardInfo> granted = rewards;
    KeepShownWinRewards(granted);
    std::erase_if(granted, [](const RewardInfo& r) { return r.Item == Item::CollectionBarToken; });
    if (granted.empty()) {
        // Removes an earlier win's list, which the next Grant would otherwise add as if it
        // belonged to this win.
        if (Stored.HasValue()) Stored.DeleteValue();
        return;
    }
    auto list = nlohmann::json::array();
    for (const auto& r : granted)
        list.push_back({{"Item", static_cast<int>(r.Item)}, {"Quantity", r.Quantity}});
    Stored.Set(list.dump());
}

// Malformed text loses the whole list, while a well-formed entry with a negative quantity is
// skipped alone.
std::vector<RewardInfo> PendingWinRewards::Kept() {
    std::vector<RewardInfo> rewards;
    std::string text = Stored.Value();
    if (text.empty()) return rewards;
    // With exceptions off, bad text yields a discarded value, which is_array() then rejects.
    auto list = nlohmann::json::parse(text, nullptr, false);
    bool readable = list.is_array();
    for (const auto& entry : readable ? list : nlohmann::json::array()) {
        auto item = entry.is_object() ? entry.find("Item") : entry.end();
        auto quantity = entry.is_object() ? entry.find("Quantity") : entry.end();
        // The end() checks come first because the later ones dereference. Comparing the long long
        // and int readings rejects numbers that do not fit: 4294967297 would otherwise turn into
        // 1.
        if (item == entry.end() || quantity == entry.end() || !item->is_number_integer() ||
            !quantity->is_number_integer() || item->get<long long>() != item->get<int>() ||
            quantity->get<long long>() != quantity->get<int>()) {
            readable = false;
            break;
        }
        if (quantity->get<int>() < 0) {
            // a newer or tampered store: a reward never takes a balance down
            engine::Log::Warning(
                "[PendingWinRewards] A kept reward of {} of item {} is negative; it is not granted.",
                quantity->get<int>(), item->get<int>());
            continue;
        }
        rewards.push_back({static_cast<Item>(item->get<int>()), quantity->get<int>()});
    }
    if (!readable) {
        engine::Log::Warning("[PendingWinRewards] Unreadable kept rewards \"{}\"; nothing is granted.",
                             prefs_detail::LogSafe(text));
        rewards.clear();
    }
    return rewards;
}

int PendingWinRewards::Grant(EconomyModule& economy, const char* placement) {
    if (!Stored.HasValue()) return 0;
    auto rewards = Kept();
    // the balances and the forgetting reach the file together: granted exactly once
    engine::PreferenceBatch batch;
    for (const auto& reward : rewards) {
        EconomyTransaction transaction;
        transaction.Placement = placement;
        transaction.Item = reward.Item;
        transaction.Units = reward.Quantity;
        economy.Add(transaction);
    }
    // Also reached when Kept returned nothing, so unreadable text is dropped after one attempt.
    Stored.DeleteValue();
    return static_cast<int>(rewards.size());
}

}  // namespace tidewind
