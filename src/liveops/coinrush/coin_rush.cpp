#include "liveops/coinrush/coin_rush.h"

#include <algorithm>

#include "core/prefs/prefs.h"
#include "data/sheets/sheet_container.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "liveops/scheduler/live_ops_module.h"
#include "services/economy/economy_module.h"
#include "services/purchasing/fulfill_purchase_handler.h"
#include "ui/stateful/stateful_view.h"

namespace tidewind {

void CoinRush::Initialize() {
    LiveOpsBase::Initialize();
    // Heard here rather than by the screen: a purchase that completes after the screen has
    // closed (or at the next start) still unlocks the gold it was bought for.
    _purchases.Listen(_resolver, StoreProductId, [this](const FulfillPurchaseArgs& a) { OnPurchase(a); });
}

const CoinRushSheet* CoinRush::Sheet() const {
    auto sheets = _resolver.TryResolve<SheetContainer>();
    return sheets ? sheets->CoinRush.get() : nullptr;
}

bool CoinRush::Joined() const {
    auto scheduler = _resolver.TryResolve<LiveOpsModule>();
    return scheduler && scheduler->IsJoined(LiveOps::CoinRush);
}

bool CoinRush::Active() const {
    return Prefs::CoinRushActive.Value();
}
int CoinRush::Progress() const {
    return Prefs::CoinRushProgress.Value();
}
int CoinRush::WinCount() const {
    return Prefs::CoinRushWinCount.Value();
}

void CoinRush::OnLevelWin(const LevelWinMessage&) {
    if (Joined()) Prefs::CoinRushWinCount.Set(WinCount() + 1);
}

void CoinRush::OnPurchase(const FulfillPurchaseArgs& args) {
    if (!Joined()) {
        engine::Log::Warning("[CoinRush] {} bought outside a coin rush; its payouts are granted as usual",
                             args.ProductId);
        return;
    }
    Prefs::CoinRushActive.Set(true);
    // The purchase buys the rush's steps (their gold is paid as they are collected), not the
    // product's payout, which is only for a purchase that finds no rush running.
    // Granted with no payouts: the purchase counts as handed over and the purchase layer adds none.
    if (auto fulfill = _resolver.TryResolve<FulfillPurchaseHandler>()) {
        FulfillPurchaseArgs steps = args;
        steps.FulfillPayouts.clear();
        fulfill->HandlePurchase(steps, Placement);
    }
}

bool CoinRush::CanShow() const {
    auto* sheet = Sheet();
    return sheet && Progress() < sheet->Count();
}

int CoinRush::StepWins(int winCount, int offset, int need) {
    return std::clamp(winCount - offset, 0, std::max(need, 0));
}

bool CoinRush::IsCompleted() const {
    auto* sheet = Sheet();
    if (!sheet) return false;
    auto* row = sheet->Find(Progress() + 1);
    return row && WinCount() - sheet->GetWinCountOffset(*row) >= row->WinCount;
}

void CoinRush::Complete() {
    Prefs::CoinRushActive.DeleteValue();
    Prefs::CoinRushProgress.DeleteValue();
    Prefs::CoinRushWinCount.DeleteValue();
}

engine::Task<> CoinRush::ApplyHomeAction() {
    if (!Active() || !CanShow() || !IsCompleted()) co_return;
    auto scheduler = _resolver.TryResolve<LiveOpsModule>();
    if (!scheduler) co_return;
    auto show = scheduler->Show(LiveOps::CoinRush, LiveOpsImpressionTrigger::Automatic);
    auto* view = co_await show;
    if (view) StatefulComponentExtensions::SetState(view, StateRole::Force);
}

bool CoinRush::Collect(int amount, int steps, StatefulComponent* homeView,
                       std::optional<engine::Vector3> from) {
    // the button may still be on screen after the window closed or before the rush was bought
    if (!Active() || !Joined() || steps <= 0) {
        engine::Log::Warning(
            "[CoinRush] Collect while the coin rush is not running and bought; nothing taken");
        return false;
    }
    if (auto economy = _resolver.TryResolve<EconomyModule>(); economy && amount > 0) {
        EconomyTransaction t;
        t.Placement = Placement;
        t.Item = Item::Gold;
        t.Units = amount;
        t.WorldPosition = from;
        t.ParticleCount = 100;
        t.View = homeView;
        economy->Add(t);
    }
    Prefs::CoinRushProgress.Set(Progress() + steps);
    return true;
}

}  // namespace tidewind
