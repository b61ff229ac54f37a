/*
 * Reads the rows of reward-giving events and turns their text into item and quantity pairs.
 * ParseRewardList splits a cell into lines and ParseReward handles each one. Several rows parse in
 * OnLoaded, so a bad line stops the load, while daily rewards and tower stages parse on first
 * request and keep the result. Claim flags are preferences whose keys contain the row's Id, so
 * changing an Id detaches the claims saved under it.
 */
#include "data/sheets/reward_sheets.h"

#include <fmt/format.h>

#include "core/items/item.h"
#include "data/sheets/text_split.h"

namespace tidewind {

// "Block:5" becomes {Item::Block, 5}. The carriage return goes first, as it would otherwise be
// part of the quantity text.
RewardArgs ParseReward(const std::string& rawLine) {
    std::string line = StripCarriageReturn(rawLine);
    auto parts = SplitText(line, ':');
    if (parts.size() < 2) throw SheetError("reward line is Item:Quantity: '" + line + "'");
    auto quantity = ParseInvariantInt(parts[1]);
    if (!quantity) throw SheetError("reward quantity is not an integer: '" + line + "'");
    return {ParseEnumOrThrow<Item>(parts[0], "item"), *quantity};
}

std::vector<RewardArgs> ParseRewardList(const std::string& text, bool skipDashLines) {
    std::vector<RewardArgs> list;
    for (const std::string& line : SplitText(text, '\n')) {
        // Battle pass cells pass true, so a line starting with '-' means no reward; elsewhere a
        // lone '-' reaches ParseReward and throws. Empty lines are not skipped in either case.
        if (skipDashLines && !line.empty() && line[0] == '-') continue;
        list.push_back(ParseReward(line));
    }
    return list;
}

void ReadValue(const SheetJson& j, ItemArgs& out) {
    if (!j.is_object()) throw SheetError("an item is {\"Type\": item, \"Quantity\": n}");
    ReadField(j, "Type", out.Type);
    ReadField(j, "Quantity", out.Quantity);
}

void BattlePassSheetRow::Read(const SheetJson& j) {
    ReadField(j, "Free", Free);
    ReadField(j, "Paid", Paid);
    ReadField(j, "KeyCount", KeyCount);
}

void BattlePassSheetRow::OnLoaded() {
    FreeClaim = PrefBool(fmt::format("BattlePassFreeClaim_{0}", Id), false);
    PaidClaim = PrefBool(fmt::format("BattlePassPaidClaim_{0}", Id), false);
    FreeRewards = ParseRewardList(Free, true);
    PaidRewards = ParseRewardList(Paid, true);
}

void CoinRushSheetRow::Read(const SheetJson& j) {
    ReadField(j, "WinCount", WinCount);
    ReadField(j, "Reward", Reward);
}

int CoinRushSheet::GetTotalReward() const {
    int total = 0;
    for (const Row& r : *this) total += r.Reward;
    return total;
}

// Sums the wins needed by the rows before this one: with win counts 3, 5 and 7, the third row
// gives 8 and the first gives 0.
int CoinRushSheet::GetWinCountOffset(const Row& row) const {
    int total = 0;
    for (int i = 0; i < row.Index && i < Count(); ++i) total += At(i).WinCount;
    return total;
}

void CollectionBarSheetRow::Read(const SheetJson& j) {
    ReadField(j, "Reward", Reward);
    ReadField(j, "Token", Token);
}

void CollectionBarSheetRow::OnLoaded() {
    Claim = PrefBool(fmt::format("CollectionBarClaim_{0}", Id), false);
    Rewards = ParseRewardList(Reward, false);
}

void DailyRewardSheetRow::Read(const SheetJson& j) {
    ReadField(j, "Reward", Reward);
    ReadField(j, "Percent", Percent);
}

const SheetRewardInfo& DailyRewardSheetRow::GetReward() const {
    // Parsed on the first call, so malformed text throws here and not while the sheet loads.
    if (!_reward) _reward = ParseReward(Reward);
    return *_reward;
}

float DailyRewardSheet::GetTotalPercent() const {
    float total = 0;
    for (const Row& r : *this) total += r.Percent;
    return total;
}

void GarageSaleSheetRow::Read(const SheetJson& j) {
    ReadField(j, "Items", Items);
    ReadField(j, "Price", Price);
}

void LondonTripSheetRow::Read(const SheetJson& j) {
    ReadField(j, "Items", Items);
    ReadField(j, "Gift", Gift);
    ReadField(j, "Price", Price);
}

void LondonTripSheet::OnLoaded() {
    // Cleared so that loading again does not add the ids twice.
    GiftedIds.clear();
    for (const Row& r : *this)
        for (const ItemArgs& g : r.Gift)
            if (g.Type != Item::None) {
                GiftedIds.push_back(r.Id);
                // One real gift is enough; stopping here lists each row once however many gifts it
                // has.
                break;
            }
}

void StreakTowerSheetStage::Read(const SheetJson& j) {
    ReadField(j, "MilestoneCount", MilestoneCount);
    ReadField(j, "Rewards", Rewards);
}

void StreakTowerSheetStage::OnLoaded() {
    Claim = PrefBool(fmt::format("StreakTowerClaim_{0}", Id), false);
}

const std::optional<std::vector<SheetRewardInfo>>& StreakTowerSheetStage::GetRewards() const {
    // A separate flag is needed because an empty optional is itself a valid result.
    if (!_parsed) {
        // Text shorter than two characters, such as "-", leaves the optional empty instead of
        // giving an empty list.
        if (Rewards.size() >= 2) _rewards = ParseRewardList(Rewards, false);
        // Set after parsing, so if that throws, the next call tries again.
        _parsed = true;
    }
    return _rewards;
}

int StreakTowerSheet::GetStageMilestone(const Stage& stage) const {
    int total = 0;
    // Goes by Id, not position, so ids must run from 1 without gaps. With counts 5, 10 and 15,
    // stage 3 starts at 15.
    for (int id = 1; id < stage.Id; ++id) total += (*this)[id].MilestoneCount;
    return total;
}

void StreakTowerSheet::OnLoaded() {
    MaxMilestoneCount = 0;
    for (int i = 0; i < Count(); ++i) {
        Stage& s = At(i);
        try {
            s.StageMilestone = GetStageMilestone(s);
        } catch (const std::out_of_range&) {
            throw SheetError(fmt::format("stage {} follows a missing stage", s.Id));
        }
        MaxMilestoneCount += s.MilestoneCount;
    }
}

void WeeklyMissionProgressSheetRow::Read(const SheetJson& j) {
    ReadField(j, "RequiredBlockCount", RequiredBlockCount);
    ReadField(j, "Rewards", Rewards);
}

void WeeklyMissionProgressSheetRow::OnLoaded() {
    Fulfill = PrefBool(fmt::format("WeeklyMissionProgressFulfill_{0}", Id), false);
    RewardsParse = ParseRewardList(Rewards, false);
}

void WeeklyMissionSheetRow::Read(const SheetJson& j) {
    auto it = j.find("Elements");
    // A row without Elements is valid and has no missions.
    if (it == j.end()) return;
    if (!it->is_array()) throw SheetError("Elements: a list of missions");
    for (const auto& e : *it) {
        // The reference is used only within this pass, as the next emplace_back may move the
        // elements.
        WeeklyMissionElem& elem = Elements.emplace_back();
        ReadField(e, "Mission", elem.Mission);
        ReadField(e, "Rewards", elem.Rewards);
    }
}

void WeeklyMissionSheetRow::OnLoaded() {
    for (size_t i = 0; i < Elements.size(); ++i) {
        WeeklyMissionElem& e = Elements[i];
        e.Index = static_cast<int>(i);
        auto parts = SplitText(e.Mission, ':');
        if (parts.size() < 2) throw SheetError("mission is Type:Quantity: '" + e.Mission + "'");
        auto quantity = ParseInvariantInt(parts[1]);
        if (!quantity) throw SheetError("mission quantity is not an integer: '" + e.Mission + "'");
        e.MissionParse = {ParseEnumOrThrow<MissionType>(parts[0], "mission type"), *quantity};
        e.RewardsParse = ParseRewardList(e.Rewards, false);
    }
    // Keys join the row's Id and the mission's position, so the second mission of row 2 uses
    // "WeeklyMissionClaim_2_1". Reordering missions would shift their saved claims.
    for (WeeklyMissionElem& e : Elements)
        e.Claim = PrefBool(fmt::format("WeeklyMissionClaim_{0}_{1}", Id, e.Index), false);
}

// Adds up the Block quantities among the mission rewards, so "Block:5" and "Block:3" count 8 and
// other items count nothing. It reads RewardsParse, which OnLoaded fills.
int WeeklyMissionSheet::GetTotalRequiredBlockCount() const {
    int total = 0;
    for (const Row& r : *this)
        for (const Elem& e : r.Elements)
            for (const RewardArgs& reward : e.RewardsParse)
                if (reward.Type == Item::Block) total += reward.Quantity;
    return total;
}

void LavaQuestBotSheetRow::Read(const SheetJson& j) {
    ReadField(j, "MinBots", MinBots);
    ReadField(j, "MaxBots", MaxBots);
}

}  // namespace tidewind
