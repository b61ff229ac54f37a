/*
 * Turns game messages into saved counters, and those counters into claimable missions and gift
 * boxes. Bus handlers and level callbacks pass through Change, which drops them unless the event
 * is joined and otherwise saves the counters at once. Claim checks a mission against the counters,
 * pays its rewards and adds any blocks to a separately stored total. TakeGifts then compares that
 * total with the thresholds, so it belongs after a successful Claim. Claimed and granted marks
 * live on the sheet rows, not in the counters, so Complete has to clear counters, blocks, login
 * stamp and marks one by one.
 */
#include "liveops/weeklymissions/weekly_missions.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/prefs/prefs.h"
#include "core/prefs/time_provider.h"
#include "core/states/game_state_base.h"
#include "data/sheets/sheet_container.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "engine/prefs/preference_store.h"
#include "gameplay/features/boosters.h"
#include "gameplay/features/hidden_features.h"
#include "gameplay/level/level_messages.h"
#include "gameplay/outcome/outcome_messages.h"
#include "liveops/scheduler/live_ops_module.h"
#include "services/ads/ads_provider.h"
#include "services/analytics/analytics_module.h"
#include "services/economy/economy_types.h"
#include "services/purchasing/fulfill_purchase_handler.h"

namespace tidewind {
namespace {
// Matched against the placement of the watched ad; a different spelling there would leave the
// multiplier counter still.
constexpr const char* kMultiplierPlacement = "level_win_multiplier";
}

// Each dependency is only tried for, so the methods check for null before using one: without a
// sheet container, for example, there are no missions and Claim returns false.
WeeklyMissions::WeeklyMissions(engine::IObjectResolver& resolver)
    : LiveOpsBase(resolver),
      _sheetContainer(resolver.TryResolve<SheetContainer>()),
      _analyticsModule(resolver.TryResolve<AnalyticsModule>()),
      _liveOpsModule(resolver.TryResolve<LiveOpsModule>()),
      _fulfill(resolver.TryResolve<FulfillPurchaseHandler>()) {}

void WeeklyMissions::Initialize() {
    LiveOpsBase::Initialize();
    // Loaded before the bus check, so saved counters are readable even when no messages can
    // arrive.
    _progress = Prefs::WeeklyMissionsProgress.Value();
    if (!_bus) return;
    // The inner lambda may hold the message by reference because Change runs it before returning
    // and does not keep it.
    _subscriptions += _bus->Subscribe<BoosterCompletedMessage>([this](const BoosterCompletedMessage& m) {
        Change([&m](WeeklyMissionsProgress& p) {
            if (m.Type == BoosterType::Undo) ++p.UseUndoCount;
            if (m.Type == BoosterType::Capacity) ++p.UseCapacityCount;
            if (m.Type == BoosterType::Shuffle) ++p.UseShuffleCount;
        });
    });
    _subscriptions += _bus->Subscribe<EconomyConsumeMessage>([this](const EconomyConsumeMessage& m) {
        if (m.Transaction.Item != Item::Gold) return;
        Change([&m](WeeklyMissionsProgress& p) { p.SpendGolds += m.Transaction.Units; });
    });
    _subscriptions += _bus->Subscribe<EconomyAddMessage>([this](const EconomyAddMessage& m) {
        if (m.Transaction.Item != Item::Gold) return;
        Change([&m](WeeklyMissionsProgress& p) { p.EarnGolds += m.Transaction.Units; });
    });
    _subscriptions += _bus->Subscribe<ReviveMessage>(
        [this](const ReviveMessage&) { Change([](WeeklyMissionsProgress& p) { ++p.ReviveCount; }); });
    // One message may stand for several blocks: a group of 3 adds 3, not 1.
    _subscriptions += _bus->Subscribe<HiddenBlockRevealMessage>([this](const HiddenBlockRevealMessage& m) {
        Change([&m](WeeklyMissionsProgress& p) { p.RevealCount += m.GroupBlockCount; });
    });
    _subscriptions +=
        _bus->Subscribe<RewardedVideoPostShowMessage>([this](const RewardedVideoPostShowMessage& m) {
            // A closed or skipped ad, or one watched from another placement, counts nothing.
            if (!m.Watched || m.Placement != kMultiplierPlacement) return;
            Change([](WeeklyMissionsProgress& p) { ++p.MultiplierCount; });
        });
}

// The gate and the save for counter changes made by messages. CountLogin does both itself, because
// it must also decide whether the login stamp moves.
void WeeklyMissions::Change(const std::function<void(WeeklyMissionsProgress&)>& change) {
    // nothing is counted between windows
    if (!IsActive()) return;
    change(_progress);
    SaveAllProgress();
}

void WeeklyMissions::OnLevelWin(const LevelWinMessage& message) {
    // A win lands in exactly one of the three theme counters, so a hard win does not advance a
    // plain Win mission. The streak grows whatever the theme.
    Change([&message](WeeklyMissionsProgress& p) {
        if (message.Theme == ThemeType::SuperHard)
            ++p.WinSuperHardCount;
        else if (message.Theme == ThemeType::Hard)
            ++p.WinHardCount;
        else
            ++p.WinCount;
        ++p.WinStreak;
        // The best streak survives a loss: at 4 and 4 a win gives 5 and 5, a loss 0 and 5, the
        // next win 1 and 5.
        p.MaxWinStreak = std::max(p.MaxWinStreak, p.WinStreak);
    });
}

void WeeklyMissions::OnLevelLose(const LevelLoseMessage&) {
    Change([](WeeklyMissionsProgress& p) { p.WinStreak = 0; });
}

// Remembers the login first and then tries to count it. If the event is not joined yet, the flag
// stays set and ApplyHomeAction tries again.
void WeeklyMissions::OnLogin(const LoginMessage&) {
    _loginPending = true;
    CountLogin();
}

engine::Task<> WeeklyMissions::ApplyHomeAction() {
    CountLogin();
    return engine::CompletedTask();
}

void WeeklyMissions::CountLogin() {
    if (!_loginPending || !IsActive()) return;
    // Cleared before the date check, so a second login on the same day is used up too and later
    // home entries do not look at it again.
    _loginPending = false;
    auto now = LocalNow();
    const auto& stamp = Prefs::WeeklyMissionsLoginTimestamp;
    // one login a local calendar day
    if (stamp.HasValue() && stamp.Value().ToOffset(now.Offset()).Date() >= now.Date()) return;
    ++_progress.LoginCount;
    stamp.Set(now);
    SaveAllProgress();
}

// A scheduler that is already gone reads as not joined, which stops counting instead of failing.
bool WeeklyMissions::IsActive() const {
    auto scheduler = _liveOpsModule.lock();
    return scheduler && scheduler->IsJoined(LiveOps::WeeklyMissions);
}

const WeeklyMissionSheet* WeeklyMissions::Sheet() const {
    return _sheetContainer ? _sheetContainer->WeeklyMissions.get() : nullptr;
}

const WeeklyMissionProgressSheet* WeeklyMissions::ThresholdSheet() const {
    return _sheetContainer ? _sheetContainer->WeeklyMissionProgress.get() : nullptr;
}

// Days are measured on the scheduler's clock while it lives; the time provider only stands in for
// it.
engine::DateTimeOffset WeeklyMissions::UtcNow() const {
    auto scheduler = _liveOpsModule.lock();
    return scheduler ? scheduler->UtcNow() : TimeProvider::UtcNow();
}

engine::DateTimeOffset WeeklyMissions::LocalNow() const {
    return _localClock ? _localClock() : TimeProvider::Now();
}

int WeeklyMissions::GetCurrentDay() const {
    auto* sheet = Sheet();
    auto* row = _sheetContainer && _sheetContainer->LiveOps
                    ? _sheetContainer->LiveOps->Find(LiveOps::WeeklyMissions)
                    : nullptr;
    if (!sheet || !row || !row->RefreshTimestampUtc.HasValue()) return 0;
    int days = sheet->Count();
    if (days == 0) return 0;
    // The row holds the end of the window, so its start lies the window's length in minutes before
    // that.
    auto start = row->RefreshTimestampUtc.Value().AddMinutes(-row->RefreshMinutes);
    float elapsed = static_cast<float>((UtcNow() - start).TotalDays());
    // Rounding up makes a started day count: 2.3 days elapsed is day 3. The clamp turns exactly 0
    // into day 1 and holds 9 to 7 on a seven-day sheet.
    return std::clamp(static_cast<int>(std::ceil(elapsed)), 1, days);
}

// The count to show for a mission. For WinStreak this is the running streak, which can fall, so
// completion has to be asked of IsCompleted.
int WeeklyMissions::GetQuantityOf(MissionType type) const {
    const auto& p = _progress;
    switch (type) {
        case MissionType::Login:
            return p.LoginCount;
        case MissionType::UseBoosters:
            // Summed from the three booster counters, so one shuffle advances both UseShuffle and
            // UseBoosters missions.
            return p.UseCapacityCount + p.UseShuffleCount + p.UseUndoCount;
        case MissionType::UseCapacity:
            return p.UseCapacityCount;
        case MissionType::UseShuffle:
            return p.UseShuffleCount;
        case MissionType::UseUndo:
            return p.UseUndoCount;
        case MissionType::Reveal:
            return p.RevealCount;
        case MissionType::Win:
            return p.WinCount;
        case MissionType::WinHard:
            return p.WinHardCount;
        case MissionType::WinSuperHard:
            return p.WinSuperHardCount;
        case MissionType::WinStreak:
            return p.WinStreak;
        case MissionType::Revive:
            return p.ReviveCount;
        case MissionType::SpendGolds:
            return p.SpendGolds;
        case MissionType::EarnGolds:
            return p.EarnGolds;
        case MissionType::Multiplier:
            return p.MultiplierCount;
    }
    return 0;
}

bool WeeklyMissions::IsCompleted(const Elem& mission) const {
    // a streak once reached stays reached, though the streak shown may have broken since
    int count = mission.MissionParse.Type == MissionType::WinStreak
                    ? _progress.MaxWinStreak
                    : GetQuantityOf(mission.MissionParse.Type);
    return count >= mission.MissionParse.Quantity;
}

// Writes straight to its own preference, outside the counters, so ClearAllProgress leaves the
// blocks alone.
void WeeklyMissions::AddBlock(int quantity) {
    Prefs::WeeklyMissionsBlockCount.Set(Prefs::WeeklyMissionsBlockCount.Value() + quantity);
}

int WeeklyMissions::BlockCount() const {
    return Prefs::WeeklyMissionsBlockCount.Value();
}

int WeeklyMissions::GetTotalRequiredBlockCount() const {
    auto* sheet = Sheet();
    return sheet ? sheet->GetTotalRequiredBlockCount() : 0;
}

float WeeklyMissions::GetProgress01() const {
    int total = GetTotalRequiredBlockCount();
    if (total <= 0) {
        engine::Log::Warning("[WeeklyMissions] The block bar has no length; shown empty.");
        return 0.f;
    }
    // 30 blocks on a bar of 120 give 0.25 and 150 give 1.25, so a caller drawing the bar must
    // limit it.
    return static_cast<float>(BlockCount()) / static_cast<float>(total);
}

// Hands out at most one threshold per call, in sheet order. On false the id is -1 and the rewards
// are empty.
bool WeeklyMissions::TryGetProgressRewards(int& id, std::vector<RewardArgs>& rewards) {
    id = -1;
    rewards.clear();
    auto* sheet = ThresholdSheet();
    if (!sheet) return false;
    int blocks = BlockCount();
    for (const auto& row : *sheet) {
        if (row.RequiredBlockCount > blocks || row.Fulfill.Value()) continue;
        // Marked before returning, so the next call moves on to another row and loops over this
        // method end. The caller must then grant the rewards, since no later call offers them
        // again.
        row.Fulfill.Set(true);
        id = row.Id;
        rewards = row.RewardsParse;
        return true;
    }
    return false;
}

bool WeeklyMissions::AllMissionsClaimed() const {
    auto* sheet = Sheet();
    // Without a sheet no claim can follow, so TakeGifts does not hold any gift back.
    if (!sheet) return true;
    for (const auto& day : *sheet)
        for (const auto& e : day.Elements)
            if (!e.Claim.Value()) return false;
    return true;
}

// The day is a row id and the index is zero-based, while placements and analytics use index + 1:
// day 2, index 0 pays under missions_stage_2_milestone_1.
bool WeeklyMissions::Claim(int day, int index) {
    auto* sheet = Sheet();
    const auto* row = sheet ? sheet->Find(day) : nullptr;
    if (!row || index < 0 || index >= static_cast<int>(row->Elements.size())) return false;
    const auto& mission = row->Elements[index];
    // Days not yet unlocked are refused even when the counters already satisfy their missions.
    if (mission.Claim.Value() || !IsCompleted(mission) || day > GetCurrentDay()) return false;
    // Read before any reward is paid; the milestone event needs the difference. Going from 40 to
    // 55 reports a balance of 55 and 15 collected.
    int before = BlockCount();
    int milestone = index + 1;
    // the claimed mark, the rewards and the blocks reach the file together
    engine::PreferenceBatch batch;
    mission.Claim.Set(true);
    for (const auto& reward : mission.RewardsParse) {
        // Blocks only fill the bar: they skip the payout handler and the item transaction, and
        // show up in the milestone event below.
        if (reward.Type == Item::Block) {
            AddBlock(reward.Quantity);
            continue;
        }
        if (_fulfill)
            _fulfill->HandleFreePayout({reward.Type, static_cast<double>(reward.Quantity)},
                                       fmt::format("missions_stage_{0}_milestone_{1}", day, milestone));
        if (_analyticsModule) {
            LiveOpsItemTransactionArgs args;
            args.MilestoneLevel = milestone;
            args.Item = reward.Type;
            args.TransactionType = TransactionType::In;
            args.NbUnits = reward.Quantity;
            args.StageNumber = day;
            _analyticsModule->LiveOpsItemTransaction(LiveOps::WeeklyMissions, args);
        }
    }
    if (_analyticsModule) {
        LiveOpsMilestoneArgs args;
        args.MilestoneLevel = milestone;
        args.StageNumber = day;
        args.CurrencyBalance = BlockCount();
        args.CurrencyCollected = BlockCount() - before;
        _analyticsModule->LiveOpsMilestoneCompleted(LiveOps::WeeklyMissions, args);
    }
    return true;
}

std::vector<WeeklyMissions::Gift> WeeklyMissions::TakeGifts() {
    std::vector<Gift> gifts;
    Gift gift;
    for (;;) {
        // a gift's granted mark and its rewards reach the file together
        engine::PreferenceBatch batch;
        if (!TryGetProgressRewards(gift.Id, gift.Rewards)) break;
        GrantGift(gift.Id, gift.Rewards);
        gifts.push_back(gift);
        // With thresholds at 10 and 20 and a claim that lifts the blocks from 5 to 25, only the
        // first gift comes now. If that was the last mission, the loop goes round again for the
        // second.
        if (!AllMissionsClaimed()) break;
    }
    return gifts;
}

std::string WeeklyMissions::GiftPlacement(int id) {
    return fmt::format("missions_giftbox_{0}", id);
}

// Pays without looking at the granted mark, so call it once for each success of
// TryGetProgressRewards; a repeat would pay again.
void WeeklyMissions::GrantGift(int id, const std::vector<RewardArgs>& rewards) {
    for (const auto& reward : rewards) {
        if (_fulfill)
            _fulfill->HandleFreePayout({reward.Type, static_cast<double>(reward.Quantity)},
                                       GiftPlacement(id));
        if (_analyticsModule) {
            LiveOpsItemTransactionArgs args;
            args.MilestoneLevel = id;
            args.MilestoneType = "Giftbox";
            args.Item = reward.Type;
            args.TransactionType = TransactionType::In;
            args.NbUnits = reward.Quantity;
            _analyticsModule->LiveOpsItemTransaction(LiveOps::WeeklyMissions, args);
        }
    }
}

bool WeeklyMissions::CanShowNotificationBadge(std::string& text) const {
    int count = 0;
    if (auto* sheet = Sheet()) {
        int current = GetCurrentDay();
        for (const auto& day : *sheet) {
            // Stopping here relies on rows sorted by rising day id. On day 0 the first row with a
            // positive id ends the loop and the badge stays hidden.
            if (day.Id > current) break;
            for (const auto& e : day.Elements)
                if (!e.Claim.Value() && IsCompleted(e)) ++count;
        }
    }
    // Set even when the method returns false, in which case it reads "0".
    text = std::to_string(count);
    return count > 0;
}

void WeeklyMissions::SaveAllProgress() {
    Prefs::WeeklyMissionsProgress.Set(_progress);
}

void WeeklyMissions::ClearAllProgress() {
    _progress = {};
    SaveAllProgress();
}

LiveOpsEventCompletedArgs WeeklyMissions::GetEventCompletedData() const {
    LiveOpsEventCompletedArgs args;
    int level = 0, stage = 0;
    if (auto* sheet = Sheet())
        for (const auto& day : *sheet)
            for (size_t i = 0; i < day.Elements.size(); ++i)
                if (day.Elements[i].Claim.Value()) {
                    // The two maxima are independent: mission 5 of day 2 and mission 1 of day 4
                    // report level 5 and stage 4. With nothing claimed both stay 0. Complete
                    // deletes the claim marks, so this has to be read before it.
                    level = std::max(level, static_cast<int>(i) + 1);
                    stage = std::max(stage, day.Id);
                }
    args.MaxMilestoneLevel = level;
    args.MaxStageCompleted = stage;
    return args;
}

void WeeklyMissions::Complete() {
    // a gift reached but never opened is still the player's as the week ends
    int id = -1;
    std::vector<RewardArgs> rewards;
    // Must run before the deletions below: reached gifts are found from the block count, and the
    // granted marks keep those already paid from being paid twice.
    while (TryGetProgressRewards(id, rewards)) {
        engine::Log::Info("[WeeklyMissions] Gift {} was reached but not opened; granted as the week ends.",
                          id);
        GrantGift(id, rewards);
    }
    ClearAllProgress();
    Prefs::WeeklyMissionsLoginTimestamp.DeleteValue();
    // Blocks, login stamp and marks are removed so that the next window starts with an empty bar,
    // a fresh first login and missions that can be claimed again.
    Prefs::WeeklyMissionsBlockCount.DeleteValue();
    if (auto* sheet = Sheet())
        for (const auto& day : *sheet)
            for (const auto& e : day.Elements) e.Claim.DeleteValue();
    if (auto* thresholds = ThresholdSheet())
        for (const auto& row : *thresholds) row.Fulfill.DeleteValue();
}

}  // namespace tidewind
