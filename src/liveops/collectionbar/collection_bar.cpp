/*
 * Works out which milestone the player stands on from two stored things, the token balance and the
 * claim mark on each sheet row. The position itself is not kept: GetCurrentProgress and
 * GetCurrentTokenCount walk the rows anew on each call, and the other milestone queries build on
 * that pair. Complete resets both stored things. A missing sheet or module gives an empty answer,
 * such as 0, null or locked.
 */
#include "liveops/collectionbar/collection_bar.h"

#include "data/remote/remote_config_module.h"
#include "data/sheets/sheet_container.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "liveops/scheduler/live_ops_module.h"
#include "services/economy/economy_module.h"

namespace tidewind {

CollectionBar::CollectionBar(engine::IObjectResolver& resolver)
    : LiveOpsBase(resolver),
      _sheetContainer(resolver.TryResolve<SheetContainer>()),
      _economyModule(resolver.TryResolve<EconomyModule>()),
      _liveOpsModule(resolver.TryResolve<LiveOpsModule>()) {}

void CollectionBar::Initialize() {
    LiveOpsBase::Initialize();
    if (auto remote = _resolver.TryResolve<RemoteConfigModule>())
        _config = remote->GetDataClassNew<CollectionBarConfig>();
}

const CollectionBarSheet* CollectionBar::Sheet() const {
    return _sheetContainer ? _sheetContainer->CollectionBar.get() : nullptr;
}

// A scheduler that is gone counts as locked, so the bar opens only when the event is known to be
// joined.
bool CollectionBar::IsLocked() const {
    auto scheduler = _liveOpsModule.lock();
    return !scheduler || !scheduler->IsJoined(LiveOps::CollectionBar);
}

int CollectionBar::GetTotalTokenCount() const {
    return _economyModule ? _economyModule->GetAmount(Item::CollectionBarToken) : 0;
}

int CollectionBar::GetCurrentProgress() const {
    auto* sheet = Sheet();
    if (!sheet || sheet->Count() == 0) return 0;
    int balance = GetTotalTokenCount(), sum = 0;
    for (const auto& row : *sheet) {
        sum += row.Token;
        // The strict comparison moves an exactly full milestone on to the next. With rows of 10,
        // 20 and 30 tokens, a balance of 10 gives row 2, and 60 or more falls through to row 3.
        if (sum > balance) return row.Id;
    }
    return sheet->At(sheet->Count() - 1).Id;
}

const CollectionBar::Row* CollectionBar::GetCurrentProgressData() const {
    auto* sheet = Sheet();
    return sheet ? sheet->Find(GetCurrentProgress()) : nullptr;
}

int CollectionBar::GetCurrentTokenCount() const {
    auto* sheet = Sheet();
    if (!sheet || sheet->Count() == 0) return 0;
    int balance = GetTotalTokenCount(), before = 0;
    for (const auto& row : *sheet) {
        // Must use the same border as GetCurrentProgress so that row and count match: with rows of
        // 10, 20 and 30, a balance of 25 leaves 15 in row 2, and 10 leaves 0.
        if (before + row.Token > balance) return balance - before;
        before += row.Token;
    }
    return sheet->At(sheet->Count() - 1).Token;
}

const CollectionBar::Row* CollectionBar::GetLastProgressData() const {
    auto* sheet = Sheet();
    // Relies on the ids running from 1 to Count, as Find takes an id and not a position.
    return sheet ? sheet->Find(sheet->Count()) : nullptr;
}

bool CollectionBar::IsProgressComplete() const {
    auto* last = GetLastProgressData();
    return last && GetCurrentProgress() >= last->Id && GetCurrentTokenCount() >= last->Token;
}

std::vector<const CollectionBar::Row*> CollectionBar::GetClaimableProgresses() const {
    std::vector<const Row*> rows;
    auto* sheet = Sheet();
    if (!sheet) return rows;
    int current = GetCurrentProgress();
    int tokens = GetCurrentTokenCount();
    for (const auto& row : *sheet) {
        if (row.Claim.Value()) continue;
        // Rows before the current one are full. The current one can be full only when it is the
        // last, since any other full row has already given way to the next.
        if (row.Id < current || (row.Id == current && row.Token <= tokens)) rows.push_back(&row);
    }
    return rows;
}

int CollectionBar::TokensFor(ThemeType theme) const {
    auto* constants = _sheetContainer ? _sheetContainer->CollectionBarConstants.get() : nullptr;
    if (!constants) return 0;
    GameConstant key = theme == ThemeType::Hard        ? GameConstant::CollectionBarTokenHardPayout
                       : theme == ThemeType::SuperHard ? GameConstant::CollectionBarTokenSuperHardPayout
                                                       : GameConstant::CollectionBarTokenPayout;
    // A constant that cannot be read makes the win worth 0 tokens instead of breaking the caller.
    try {
        return constants->GetInt(key);
    } catch (const std::exception& e) {
        engine::Log::Warning("[CollectionBar] No tokens for the win: {}", e.what());
        return 0;
    }
}

engine::Task<> CollectionBar::ApplyHomeAction() {
    // nothing to claim outside a window: the home entry is not held up by the widget's wait
    if (!_bus || IsLocked()) return engine::CompletedTask();
    return _bus->PublishAsync(CollectionBarUpdateMessage{});
}

std::optional<std::map<std::string, AnalyticsValue>> CollectionBar::GetAnalyticsData() const {
    return std::map<std::string, AnalyticsValue>{{"milestone_level", GetCurrentProgress()}};
}

LiveOpsEventCompletedArgs CollectionBar::GetEventCompletedData() const {
    LiveOpsEventCompletedArgs args;
    auto* row = GetCurrentProgressData();
    int current = GetCurrentProgress();
    // The current milestone counts only once it is claimed; standing unclaimed on 4 reports 3.
    args.MaxMilestoneLevel = row && row->Claim.Value() ? current : current - 1;
    return args;
}

void CollectionBar::Complete() {
    // Marks and balance go together: with the balance left in place, the cleared marks would make
    // the reached milestones claimable again.
    if (auto* sheet = Sheet())
        for (const auto& row : *sheet) row.Claim.DeleteValue();
    EconomyTransaction t;
    t.Item = Item::CollectionBarToken;
    t.Units = 0;
    if (_economyModule) _economyModule->Set(t);
}

}  // namespace tidewind
