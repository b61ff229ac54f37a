#pragma once
// Steps, prices and rewards of the timed events. Reward lists are lines of "Item:Quantity".
#include <optional>
#include <string>
#include <vector>

#include "core/items/item.h"
#include "core/prefs/prefs.h"
#include "core/vocabulary/game_enums.h"
#include "data/sheets/sheet.h"

namespace tidewind {

struct RewardArgs {
    Item Type = Item::None;
    int Quantity = 0;
    bool operator==(const RewardArgs&) const = default;
};
// The economy's item with a quantity; the same shape as a parsed reward line.
using SheetRewardInfo = RewardArgs;

// Lines "Item:Quantity" (item by name, any case, or number). skipDashLines drops lines that begin
// with '-'. Raises SheetError for a line that does not read.
std::vector<RewardArgs> ParseRewardList(const std::string& text, bool skipDashLines);
RewardArgs ParseReward(const std::string& line);

struct ItemArgs {
    Item Type = Item::None;
    float Quantity = 0;
};
void ReadValue(const SheetJson& j, ItemArgs& out);

// Row {"Id", "Free", "Paid", "KeyCount"}.
struct BattlePassSheetRow : SheetRowBase<int> {
    std::string Free, Paid;
    int KeyCount = 0;
    std::vector<RewardArgs> FreeRewards, PaidRewards;
    PrefBool FreeClaim{""}, PaidClaim{""};
    void Read(const SheetJson& j);
    void OnLoaded();
};
class BattlePassSheet : public Sheet<int, BattlePassSheetRow> {
public:
    using Row = BattlePassSheetRow;
    using RewardArgs = tidewind::RewardArgs;
};

// Row {"Id", "WinCount", "Reward"}.
struct CoinRushSheetRow : SheetRowBase<int> {
    int WinCount = 0;
    int Reward = 0;
    void Read(const SheetJson& j);
};
class CoinRushSheet : public Sheet<int, CoinRushSheetRow> {
public:
    using Row = CoinRushSheetRow;
    int GetTotalReward() const;
    int GetWinCountOffset(const Row& row) const;
};

// Row {"Id", "Reward", "Token"}.
struct CollectionBarSheetRow : SheetRowBase<int> {
    std::string Reward;
    int Token = 0;
    std::vector<RewardArgs> Rewards;
    PrefBool Claim{""};
    void Read(const SheetJson& j);
    void OnLoaded();
};
class CollectionBarSheet : public Sheet<int, CollectionBarSheetRow> {
public:
    using Row = CollectionBarSheetRow;
    using RewardArgs = tidewind::RewardArgs;
};

// Row {"Id": text, "Reward": "Item:Quantity", "Percent"}.
struct DailyRewardSheetRow : SheetRowBase<std::string> {
    std::string Reward;
    float Percent = 0;
    void Read(const SheetJson& j);
    // Parsed on first use and kept; raises for a text that does not read.
    const SheetRewardInfo& GetReward() const;

private:
    mutable std::optional<SheetRewardInfo> _reward;
};
class DailyRewardSheet : public Sheet<std::string, DailyRewardSheetRow> {
public:
    using Row = DailyRewardSheetRow;
    float GetTotalPercent() const;
};

// Row {"Id", "Items": [{"Type", "Quantity"}], "Price"}.
struct GarageSaleSheetRow : SheetRowBase<int> {
    std::vector<ItemArgs> Items;
    int Price = 0;
    void Read(const SheetJson& j);
};
class GarageSaleSheet : public Sheet<int, GarageSaleSheetRow> {
public:
    using Row = GarageSaleSheetRow;
    using ItemArgs = tidewind::ItemArgs;
};

// Row {"Id", "Items": [...], "Gift": [...], "Price"}.
struct LondonTripSheetRow : SheetRowBase<int> {
    std::vector<ItemArgs> Items;
    std::vector<ItemArgs> Gift;
    int Price = 0;
    void Read(const SheetJson& j);
};
class LondonTripSheet : public Sheet<int, LondonTripSheetRow> {
public:
    using Row = LondonTripSheetRow;
    using ItemArgs = tidewind::ItemArgs;
    std::vector<int> GiftedIds;

protected:
    void OnLoaded() override;
};

// Row {"Id": stage number from 1, "MilestoneCount", "Rewards"}.
struct StreakTowerSheetStage : SheetRowBase<int> {
    int MilestoneCount = 0;
    std::string Rewards;
    int StageMilestone = 0;
    PrefBool Claim{""};
    void Read(const SheetJson& j);
    void OnLoaded();
    // Parsed on first use and kept; none for a text shorter than 2 characters.
    const std::optional<std::vector<SheetRewardInfo>>& GetRewards() const;

private:
    mutable bool _parsed = false;
    mutable std::optional<std::vector<SheetRewardInfo>> _rewards;
};
class StreakTowerSheet : public Sheet<int, StreakTowerSheetStage> {
public:
    using Stage = StreakTowerSheetStage;
    int MaxMilestoneCount = 0;
    int GetStageMilestone(const Stage& stage) const;

protected:
    void OnLoaded() override;
};

// Row {"Id", "RequiredBlockCount", "Rewards"}.
struct WeeklyMissionProgressSheetRow : SheetRowBase<int> {
    int RequiredBlockCount = 0;
    std::string Rewards;
    std::vector<RewardArgs> RewardsParse;
    PrefBool Fulfill{""};
    void Read(const SheetJson& j);
    void OnLoaded();
};
class WeeklyMissionProgressSheet : public Sheet<int, WeeklyMissionProgressSheetRow> {
public:
    using Row = WeeklyMissionProgressSheetRow;
};

struct MissionArgs {
    MissionType Type = MissionType::Login;
    int Quantity = 0;
};

struct WeeklyMissionElem {
    int Index = 0;
    std::string Mission;
    MissionArgs MissionParse;
    std::string Rewards;
    std::vector<RewardArgs> RewardsParse;
    PrefBool Claim{""};
};

// Row {"Id": day, "Elements": [{"Mission": "Win:3", "Rewards": "Gold:20"}, ...]}.
struct WeeklyMissionSheetRow : SheetRowBase<int> {
    std::vector<WeeklyMissionElem> Elements;
    void Read(const SheetJson& j);
    void OnLoaded();
};
class WeeklyMissionSheet : public Sheet<int, WeeklyMissionSheetRow> {
public:
    using Row = WeeklyMissionSheetRow;
    using Elem = WeeklyMissionElem;
    using MissionType = tidewind::MissionType;
    using MissionArgs = tidewind::MissionArgs;
    using RewardArgs = tidewind::RewardArgs;
    int GetTotalRequiredBlockCount() const;
};

// Row {"Id": lava-quest level, "MinBots", "MaxBots"}.
struct LavaQuestBotSheetRow : SheetRowBase<int> {
    int MinBots = 0;
    int MaxBots = 0;
    void Read(const SheetJson& j);
};
class LavaQuestBotSheet : public Sheet<int, LavaQuestBotSheetRow> {
public:
    using Row = LavaQuestBotSheetRow;
};

}  // namespace tidewind
