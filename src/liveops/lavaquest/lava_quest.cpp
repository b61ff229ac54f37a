/*
 * Keeps a streak event in one stored record: joining creates it, each level result of a joined run
 * advances it and thins the simulated field, and completion deletes it. A result also leaves a
 * before and an after copy in memory, which the next home action takes to play the change on
 * screen and then pay a win. A won prize is written to its own preference as well, so it outlives
 * both the record and a restart. The record must be stored before the scheduler is told to
 * complete, because completion reads its status to decide on a cooldown.
 */
#include "liveops/lavaquest/lava_quest.h"

#include <algorithm>
#include <climits>

#include "core/prefs/time_provider.h"
#include "core/vocabulary/extensions.h"
#include "data/remote/remote_config_module.h"
#include "data/sheets/sheet_container.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "engine/random/random.h"
#include "liveops/lavaquest/lava_quest_sub_monitor.h"
#include "liveops/scheduler/live_ops_module.h"
#include "screens/rewards/fulfill_reward_monitor.h"
#include "services/analytics/analytics_module.h"
#include "services/economy/economy_module.h"
#include "services/localization/localization.h"
#include "ui/monitors/monitors.h"

namespace tidewind {

LavaQuest::LavaQuest(engine::IObjectResolver& resolver)
    : LiveOpsBase(resolver), _sheetContainer(resolver.TryResolve<SheetContainer>()) {}

void LavaQuest::Initialize() {
    LiveOpsBase::Initialize();
    if (auto remote = _resolver.TryResolve<RemoteConfigModule>())
        _config = remote->GetDataClassNew<LavaQuestConfig>();
    CheckSheets();
}

// Walks levels 1 to 10, the rows that results look up: a result raises the level before it draws,
// so row 0 is not needed.
void LavaQuest::CheckSheets() const {
    // a broken replacement sheet is said once here; the draws below stay safe anyway
    auto* bots = _sheetContainer ? _sheetContainer->LavaQuestBots.get() : nullptr;
    for (int level = 1; level <= MaxGameLevel; ++level) {
        auto* row = bots ? bots->Find(level) : nullptr;
        if (!row)
            engine::Log::Warning("[LavaQuest] No bots row for result {}: the field keeps its size there",
                                 level);
        else if (row->MaxBots <= row->MinBots)
            engine::Log::Warning(
                "[LavaQuest] Bots row {}: MaxBots {} is not above MinBots {}; MinBots is used", level,
                row->MaxBots, row->MinBots);
    }
}

std::shared_ptr<LiveOpsModule> LavaQuest::Scheduler() const {
    return _resolver.TryResolve<LiveOpsModule>();
}

engine::DateTimeOffset LavaQuest::Now() const {
    auto scheduler = Scheduler();
    return scheduler ? scheduler->UtcNow() : TimeProvider::UtcNow();
}

// A missing constants sheet gives the fallback silently; a lookup that throws gives it with a
// warning, so callers need no handling of their own.
int LavaQuest::ConstantOr(int key, int fallback) const {
    auto* constants = _sheetContainer ? _sheetContainer->LavaQuestConstants.get() : nullptr;
    if (!constants) return fallback;
    try {
        return constants->GetInt(static_cast<GameConstant>(key));
    } catch (const std::exception& e) {
        engine::Log::Warning("[LavaQuest] {}; {} is used", e.what(), fallback);
        return fallback;
    }
}

// Equality counts as over, so a cooldown of zero minutes allows joining at once.
bool LavaQuest::CanJoin() const {
    return _config.Active && Prefs::LavaQuestFailCooldownUtc.Value() <= Now();
}

// A loss raises CurrentLevel too, to the level that was lost, so one is taken off: a run lost on
// its fifth level holds 5 and counts 4 passed. No record counts as 0.
int LavaQuest::PassedLevels(const std::optional<LavaQuestGame>& game) {
    if (!game) return 0;
    return game->Status == LavaQuestStatus::Fail ? game->CurrentLevel - 1 : game->CurrentLevel;
}

std::optional<std::map<std::string, AnalyticsValue>> LavaQuest::GetAnalyticsData() const {
    return std::map<std::string, AnalyticsValue>{{"milestone_level", PassedLevels(_progressToGame)}};
}

LiveOpsEventCompletedArgs LavaQuest::GetEventCompletedData() const {
    LiveOpsEventCompletedArgs args;
    args.MaxMilestoneLevel = PassedLevels(_progressToGame);
    return args;
}

std::string LavaQuest::GetHomeText() const {
    auto scheduler = Scheduler();
    if (scheduler && scheduler->IsJoined(LiveOps::LavaQuest)) return {};
    auto now = Now();
    auto end = Prefs::LavaQuestFailCooldownUtc.Value();
    if (end <= now) return Phrase::JoinUpper();
    return Extensions::ToReadableString(end - now);
}

LavaQuestGame LavaQuest::GetNewGame() const {
    LavaQuestGame game;
    game.CurrentLevel = 0;
    game.PlayerCount = MaxPlayerCount;
    game.Seed = engine::Random::Range(INT_MIN, INT_MAX);
    game.Status = LavaQuestStatus::Started;
    game.EarnedPrize = 0;
    game.GrandPrize = ConstantOr(static_cast<int>(GameConstant::LavaQuestGrandPrize), 0);
    return game;
}

void LavaQuest::JoinGame() {
    auto game = GetNewGame();
    Prefs::LavaQuestFailCooldownUtc.DeleteValue();
    // Stored before the scheduler joins, so whatever the join sets off already finds the new run.
    Prefs::LavaQuestGame.Set(game);
    if (auto scheduler = Scheduler()) scheduler->Join(LiveOps::LavaQuest);
}

// The drawn number is the size of the field that remains, not how many drop out. With a draw of
// 65, a field of 80 becomes 65, but a field of 50 stays at 50. Without a row for the level the
// record comes back unchanged.
LavaQuestGame LavaQuest::DecreasePlayerCount(LavaQuestGame game) const {
    auto* bots = _sheetContainer ? _sheetContainer->LavaQuestBots.get() : nullptr;
    auto* row = bots ? bots->Find(game.CurrentLevel) : nullptr;
    if (!row) return game;
    // Equal or reversed bounds take MinBots without a draw, so the generator is not handed an
    // empty range.
    int draw = row->MaxBots <= row->MinBots ? row->MinBots
               : _draw                      ? _draw(row->MinBots, row->MaxBots)
                                            : engine::Random::Range(row->MinBots, row->MaxBots);
    game.PlayerCount = std::max(0, std::min(draw, game.PlayerCount));
    return game;
}

void LavaQuest::WinGame() {
    auto scheduler = Scheduler();
    if (!scheduler || !scheduler->IsJoined(LiveOps::LavaQuest)) return;
    auto stored = Prefs::LavaQuestGame.Value();
    // Copied before the level rises, so the pair of copies spans exactly one step, for example
    // level 3 to 4.
    _progressFromGame = stored;
    stored.CurrentLevel += 1;
    auto game = DecreasePlayerCount(stored);
    if (game.CurrentLevel >= MaxGameLevel) {
        game.Status = LavaQuestStatus::Win;
        // Integer division drops the remainder: 10000 shared by 7 pays 1428 each. An empty field
        // pays 0 instead of dividing by zero.
        game.EarnedPrize = game.PlayerCount > 0 ? game.GrandPrize / game.PlayerCount : 0;
        // kept apart from the record, which the completion below deletes
        PendingPrize.Set(game.EarnedPrize);
    }
    Prefs::LavaQuestGame.Set(game);
    _progressToGame = game;
    if (auto analytics = _resolver.TryResolve<AnalyticsModule>()) {
        LiveOpsMilestoneArgs args;
        args.MilestoneLevel = game.CurrentLevel;
        analytics->LiveOpsMilestoneCompleted(LiveOps::LavaQuest, args);
    }
    if (game.Status == LavaQuestStatus::Win) scheduler->Complete(LiveOps::LavaQuest);
}

void LavaQuest::LoseGame() {
    auto scheduler = Scheduler();
    if (!scheduler || !scheduler->IsJoined(LiveOps::LavaQuest)) return;
    auto stored = Prefs::LavaQuestGame.Value();
    _progressFromGame = stored;
    stored.CurrentLevel += 1;
    stored.Status = LavaQuestStatus::Fail;
    auto game = DecreasePlayerCount(stored);
    Prefs::LavaQuestGame.Set(game);
    _progressToGame = game;
    scheduler->Complete(LiveOps::LavaQuest);
}

// The record is deleted last because its status decides whether the cooldown starts; a won run or
// a missing record starts none.
void LavaQuest::Complete() {
    auto game = Prefs::LavaQuestGame.Value();
    if (Prefs::LavaQuestGame.HasValue() && game.Status == LavaQuestStatus::Fail) {
        auto* sheets = _sheetContainer ? _sheetContainer->LiveOps.get() : nullptr;
        if (auto* row = sheets ? sheets->Find(LiveOps::LavaQuest) : nullptr)
            row->IntervalTimestampUtc.DeleteValue();
        int minutes = ConstantOr(static_cast<int>(GameConstant::LavaQuestFailCooldown), 0);
        Prefs::LavaQuestFailCooldownUtc.Set(Now().AddMinutes(minutes));
    }
    Prefs::LavaQuestGame.DeleteValue();
}

void LavaQuest::SetStoredLevel(int level) {
    // The top is 9, not 10: from a stored 9 the next win reaches 10 and finishes the run through
    // WinGame, which works out the prize.
    int clamped = std::clamp(level, 0, MaxGameLevel - 1);
    if (clamped != level)
        engine::Log::Warning("[LavaQuest] Level {} is outside 0 to {}; {} is used", level, MaxGameLevel - 1,
                             clamped);
    auto game = Prefs::LavaQuestGame.Value();
    game.CurrentLevel = clamped;
    Prefs::LavaQuestGame.Set(game);
}

engine::Task<> LavaQuest::ApplyHomeAction() {
    if (!_progressFromGame || !_progressToGame) {
        // a won run whose show never came (the game closed first) is still paid
        if (PendingPrize.HasValue()) {
            LavaQuestGame won;
            won.Status = LavaQuestStatus::Win;
            won.CurrentLevel = MaxGameLevel;
            won.EarnedPrize = PendingPrize.Value();
            HandlePrizeClaim(won);
        }
        co_return;
    }
    LavaQuestGame from = *_progressFromGame;
    LavaQuestGame to = *_progressToGame;
    // Cleared before the first wait, so the same step is not played a second time.
    _progressFromGame.reset();
    _progressToGame.reset();
    // An error in the show is held until after the payment and then thrown again, so a broken
    // screen does not cost the player the prize and the caller still hears of it.
    std::exception_ptr failure;
    try {
        if (auto scheduler = Scheduler()) {
            auto shown = scheduler->Show(LiveOps::LavaQuest, LiveOpsImpressionTrigger::Automatic);
            StatefulComponent* view = co_await shown;
            auto* screen = view ? view->gameObject()->GetComponent<LavaQuestSubMonitor>() : nullptr;
            if (screen) {
                try {
                    auto playback = screen->ShowProgress(from, to);
                    co_await playback;
                } catch (const engine::OperationCanceledException&) {
                    // the screen closed early: the result still counts
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // ShowProgress keeps running until the live ops screen has closed, so in the normal case the
    // reward reveal follows it.
    if (to.Status == LavaQuestStatus::Win) HandlePrizeClaim(to);
    if (failure) std::rethrow_exception(failure);
}

void LavaQuest::HandlePrizeClaim(const LavaQuestGame& game) {
    // cleared first: a second home action must not pay again
    PendingPrize.DeleteValue();
    std::vector<FulfillPayout> payouts{{Item::Gold, static_cast<double>(game.EarnedPrize)}};
    auto monitors = _resolver.TryResolve<Monitors>();
    // The reveal is started without waiting for it, so booking the gold does not depend on it
    // finishing.
    if (auto* reveal = monitors ? monitors->TryGet<FulfillRewardMonitor>() : nullptr)
        reveal->Show(payouts, 0).Forget();
    auto economy = _resolver.TryResolve<EconomyModule>();
    if (economy) {
        economy->EnableUpdateInterceptor(Item::Gold);
        EconomyTransaction t;
        t.Placement = WinPlacement;
        t.Item = Item::Gold;
        t.Units = game.EarnedPrize;
        economy->Add(t);
    }
    if (auto analytics = _resolver.TryResolve<AnalyticsModule>()) {
        LiveOpsItemTransactionArgs args;
        args.MilestoneLevel = game.CurrentLevel;
        args.Item = Item::Gold;
        args.TransactionType = TransactionType::In;
        args.NbUnits = game.EarnedPrize;
        analytics->LiveOpsItemTransaction(LiveOps::LavaQuest, args);
    }
}

}  // namespace tidewind
