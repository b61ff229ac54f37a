/*
 * Runs the battle pass: keys won in levels fill milestones, and each milestone offers a free and a
 * paid reward track. The state is the stored level, the key balance in the economy and the claim
 * flags on the sheet's rows. Reads of the current level go through RefreshProgress, which first
 * turns surplus keys into levels, so even const getters may write. A win only adds keys to its
 * reward list; the level moves at a later read, once they are in the balance. Complete wipes the
 * progress when the event is over.
 */
#include "liveops/battlepass/battle_pass.h"

#include <fmt/format.h>

#include <algorithm>

#include "data/sheets/sheet_container.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "engine/prefs/preference_store.h"
#include "gameplay/level/level_messages.h"
#include "liveops/scheduler/live_ops_module.h"
#include "services/ads/ads_module.h"
#include "services/analytics/analytics_module.h"
#include "services/economy/economy_module.h"
#include "services/purchasing/fulfill_purchase_handler.h"
#include "services/purchasing/products.h"
#include "services/purchasing/purchasing_module.h"

namespace tidewind {

BattlePass::BattlePass(engine::IObjectResolver& resolver)
    : LiveOpsBase(resolver), LiveOpsEventModules(resolver) {}

void BattlePass::Initialize() {
    LiveOpsBase::Initialize();
    // the payouts are the purchase layer's; the pass itself is opened here
    if (auto purchasing = _resolver.TryResolve<PurchasingModule>())
        purchasing->AddPurchaseListener(Products::BattlePass,
                                        [this](const FulfillPurchaseArgs&) { OnPremiumPurchased(); });
}

// The purchase also switches on the no-ads state. Ads and analytics are optional here; the premium
// mark is set first and does not depend on them.
void BattlePass::OnPremiumPurchased() {
    Premium.Set(true);
    if (auto ads = _resolver.TryResolve<AdsModule>()) ads->EnableNoAds();
    if (_analyticsModule) _analyticsModule->LiveOpsPurchase(LiveOps::BattlePass, Placement);
}

// Pays one track of one row, once. Returns false without paying if the row is unknown, locked,
// already claimed or empty on that track, or if the paid track is asked for without premium.
bool BattlePass::Claim(int rowId, bool paid) {
    auto* sheet = Sheet();
    auto* row = sheet ? sheet->Find(rowId) : nullptr;
    auto* current = GetCurrentLevelData();
    if (!row || !current) return false;
    // Rows below the current level are finished. The current row itself opens only when its keys
    // are full, which in practice concerns the last row, as RefreshProgress moves past any other
    // full one.
    bool unlocked =
        row->Id < current->Id || (row->Id == current->Id && GetCurrentKeyCount() >= row->KeyCount);
    const PrefBool& flag = paid ? row->PaidClaim : row->FreeClaim;
    // a track without rewards has nothing to claim, so it never sets its flag
    if (!unlocked || flag.Value() || (paid && !Premium.Value()) || !HasRewards(*row, paid)) return false;
    // Rows count from 0 and milestones from 1, so row 4 is reported and paid as milestone 5.
    int milestone = row->Id + 1;
    auto track = paid ? LiveOpsStatus::Premium : LiveOpsStatus::Free;
    engine::Log::Info("[BattlePass] Milestone {} {} reward claimed", milestone, paid ? "premium" : "free");
    // the claimed mark and the rewards reach the file together: a kill leaves both or neither,
    // never a reward marked taken and unpaid
    engine::PreferenceBatch batch;
    flag.Set(true);
    if (_analyticsModule) {
        LiveOpsMilestoneArgs args;
        args.MilestoneLevel = milestone;
        args.RewardTrackType = track;
        args.PassStatus = Premium.Value() ? LiveOpsStatus::Premium : LiveOpsStatus::Free;
        _analyticsModule->LiveOpsMilestoneCompleted(LiveOps::BattlePass, args);
    }
    for (const auto& reward : paid ? row->PaidRewards : row->FreeRewards) {
        if (_fulfill)
            _fulfill->HandleFreePayout({reward.Type, static_cast<double>(reward.Quantity)},
                                       fmt::format("battle_pass_milestone_{0}", milestone));
        if (_analyticsModule) {
            LiveOpsItemTransactionArgs args;
            args.MilestoneLevel = milestone;
            args.RewardTrackType = track;
            args.Item = reward.Type;
            args.TransactionType = TransactionType::In;
            args.NbUnits = reward.Quantity;
            _analyticsModule->LiveOpsItemTransaction(LiveOps::BattlePass, args);
        }
    }
    return true;
}

bool BattlePass::HasRewards(const Row& row, bool paid) {
    return !(paid ? row.PaidRewards : row.FreeRewards).empty();
}

const BattlePassSheet* BattlePass::Sheet() const {
    return _sheetContainer ? _sheetContainer->BattlePass.get() : nullptr;
}

int BattlePass::GetTotalKeyCount() const {
    return _economyModule ? _economyModule->GetAmount(Item::BattlePassKey) : 0;
}

void BattlePass::SetKeys(int keys) const {
    // RefreshProgress calls this on every read, so an unchanged balance returns early instead of
    // making a transaction each time.
    if (!_economyModule || keys == GetTotalKeyCount()) return;
    EconomyTransaction t;
    t.Item = Item::BattlePassKey;
    t.Units = keys;
    _economyModule->Set(t);
}

// Finds the last row by count, which relies on ids running from 0 without gaps.
const BattlePass::Row* BattlePass::GetLastProgressData() const {
    auto* sheet = Sheet();
    return sheet && sheet->Count() > 0 ? sheet->Find(sheet->Count() - 1) : nullptr;
}

// Spends keys on levels until the next row costs too much. With rows costing 5 and 10 and 12 keys
// at level 0, it pays 5, reaches level 1 and keeps 7. The last row is never paid for, so its keys
// stay in the balance and show the pass as full.
void BattlePass::RefreshProgress() const {
    if (!Level.HasValue()) MigrateLegacyProgress();
    auto* sheet = Sheet();
    auto* last = GetLastProgressData();
    if (!sheet || !last) return;
    int stored = Level.Value();
    int level = stored;
    // a stored level the sheet no longer has falls back to the last one
    if (level > last->Id || !sheet->Find(level)) level = last->Id;
    int keys = GetTotalKeyCount();
    while (level < last->Id) {
        auto* row = sheet->Find(level);
        if (!row || keys < row->KeyCount) break;
        keys -= row->KeyCount;
        ++level;
    }
    if (level != stored) Level.Set(level);
    SetKeys(keys);
}

// Works out a level when none is stored, reading the balance as a total earned since row 0.
// Without a sheet it stores nothing, so the next refresh tries again.
void BattlePass::MigrateLegacyProgress() const {
    auto* sheet = Sheet();
    auto* last = GetLastProgressData();
    if (!sheet || !last) return;
    int total = GetTotalKeyCount();
    int i = 0, rest = total;
    while (i < last->Id) {
        auto* row = sheet->Find(i);
        if (!row || rest < row->KeyCount) break;
        rest -= row->KeyCount;
        ++i;
    }
    int highest = GetHighestClaimedId();
    int level = 0, keys = 0;
    if (highest < last->Id) {
        // A claimed row must never end up ahead of the level. With costs 5, 10 and 15 and a total
        // of 12, the keys reach level 1 with 7 left; if row 1 was already claimed, the level
        // becomes 2 with no keys instead.
        if (highest < i) {
            level = i;
            keys = rest;
        } else {
            level = highest + 1;
            keys = 0;
        }
    } else {
        level = last->Id;
        // With the last row claimed the pass was finished, so it gets that row's full keys and
        // IsProgressComplete holds.
        keys = last->KeyCount;
    }
    // Storing the level is what keeps this from running again and reading the leftover keys as a
    // total.
    Level.Set(level);
    SetKeys(keys);
}

int BattlePass::GetCurrentLevel() const {
    RefreshProgress();
    return Level.Value();
}

const BattlePass::Row* BattlePass::GetCurrentLevelData() const {
    RefreshProgress();
    auto* sheet = Sheet();
    return sheet ? sheet->Find(Level.Value()) : nullptr;
}

int BattlePass::GetCurrentKeyCount() const {
    auto* row = GetCurrentLevelData();
    // Capped for display and comparison: on the last row 25 keys of 20 read as 20. The row lookup
    // above refreshes first, so the balance is already net of finished levels.
    return row ? std::min(row->KeyCount, GetTotalKeyCount()) : 0;
}

int BattlePass::GetHighestClaimedId() const {
    // -1 means nothing is claimed, which makes the next level 0 in the migration and the final
    // milestone 0 in GetEventCompletedData.
    int highest = -1;
    if (auto* sheet = Sheet())
        for (const auto& row : *sheet)
            if (row.FreeClaim.Value() || row.PaidClaim.Value()) highest = std::max(highest, row.Id);
    return highest;
}

bool BattlePass::IsProgressComplete() const {
    auto* row = GetCurrentLevelData();
    auto* last = GetLastProgressData();
    return row && last && row->Id >= last->Id && GetCurrentKeyCount() >= last->KeyCount;
}

// Shown only to a player who holds no keys, has joined no more than once and has not yet seen it.
bool BattlePass::IsTutorialRequired() const {
    auto* row = _sheetContainer && _sheetContainer->LiveOps
                    ? _sheetContainer->LiveOps->Find(LiveOps::BattlePass)
                    : nullptr;
    if ((row && row->JoinCount.Value() > 1) || GetTotalKeyCount() != 0) return false;
    return !Tutorial.Value();
}

// Counts open rewards, not rows: a finished row with both tracks unclaimed adds 2 for a premium
// player and 1 otherwise. The text is written even when the count is 0 and the result false.
bool BattlePass::CanShowNotificationBadge(std::string& text) const {
    int count = 0;
    auto* current = GetCurrentLevelData();
    if (auto* sheet = Sheet(); sheet && current) {
        bool premium = Premium.Value();
        for (const auto& row : *sheet) {
            if (row.Id >= current->Id) continue;
            if (!row.FreeClaim.Value() && HasRewards(row, false)) ++count;
            if (premium && !row.PaidClaim.Value() && HasRewards(row, true)) ++count;
        }
    }
    text = std::to_string(count);
    return count > 0;
}

// Themes other than hard and super hard earn the standard payout. A constant that cannot be read
// is logged and counts as 0, so the win goes on without keys.
int BattlePass::KeysFor(ThemeType theme) const {
    auto* constants = _sheetContainer ? _sheetContainer->BattlePassConstants.get() : nullptr;
    if (!constants) return 0;
    GameConstant key = theme == ThemeType::Hard        ? GameConstant::BattlePassTokenHardPayout
                       : theme == ThemeType::SuperHard ? GameConstant::BattlePassTokenSuperHardPayout
                                                       : GameConstant::BattlePassTokenPayout;
    try {
        return constants->GetInt(key);
    } catch (const std::exception& e) {
        engine::Log::Warning("[BattlePass] No keys for the win: {}", e.what());
        return 0;
    }
}

void BattlePass::OnLevelWin(const LevelWinMessage& message) {
    auto scheduler = _liveOpsModule.lock();
    // Keys are offered only while the player is in the event and the pass still has room for them.
    if (!scheduler || !scheduler->IsJoined(LiveOps::BattlePass) || IsProgressComplete()) return;
    if (!message.Rewards) return;
    int keys = KeysFor(message.Theme);
    if (keys > 0) message.Rewards->push_back(RewardInfo{Item::BattlePassKey, keys});
}

std::optional<std::map<std::string, AnalyticsValue>> BattlePass::GetAnalyticsData() const {
    auto* row = GetCurrentLevelData();
    return std::map<std::string, AnalyticsValue>{{"milestone_level", row ? row->Id : 0}};
}

LiveOpsEventCompletedArgs BattlePass::GetEventCompletedData() const {
    LiveOpsEventCompletedArgs args;
    args.MaxMilestoneLevel = GetHighestClaimedId() + 1;
    args.FinalTrackStatus = Premium.Value() ? LiveOpsStatus::Premium : LiveOpsStatus::Free;
    return args;
}

// Flags, keys and level have to go together. With no stored level the next one is rebuilt from the
// claims and the balance, so a leftover claim would start a new pass beyond that row.
void BattlePass::Complete() {
    if (auto* sheet = Sheet())
        for (const auto& row : *sheet) {
            row.FreeClaim.DeleteValue();
            row.PaidClaim.DeleteValue();
        }
    EconomyTransaction t;
    t.Item = Item::BattlePassKey;
    t.Units = 0;
    if (_economyModule) _economyModule->Set(t);
    Prefs::BattlePassPremium.DeleteValue();
    Prefs::BattlePassLevel.DeleteValue();
}

}  // namespace tidewind
