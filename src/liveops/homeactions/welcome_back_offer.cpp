/*
 * Picks one welcome offer from the home slots and shows it, once per object. Initialize decides
 * whether the player is far enough along, Candidates filters the slots, and Pick turns the stored
 * index into a choice plus the next index. The index lives in the preferences, which is what
 * carries the rotation from run to run.
 */
#include "liveops/homeactions/welcome_back_offer.h"

#include "core/prefs/prefs.h"
#include "data/sheets/sheet_container.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "liveops/scheduler/live_ops_module.h"

namespace tidewind {

void WelcomeBackOffer::Initialize() {
    LiveOpsBase::Initialize();
    int offset = 0;
    if (auto sheets = _resolver.TryResolve<SheetContainer>(); sheets && sheets->Constants) {
        try {
            offset = sheets->Constants->GetInt(GameConstant::MainMenuOffset);
        } catch (const std::exception& e) {
            engine::Log::Warning("[WelcomeBackOffer] {}", e.what());
        }
    }
    // A level below the offset counts as already shown, which switches the offer off. A missing
    // sheet or unreadable constant leaves the offset at 0.
    _showed = Prefs::Level.Value() < offset;
}

std::vector<LiveOps> WelcomeBackOffer::Candidates() const {
    std::vector<LiveOps> list;
    auto sheets = _resolver.TryResolve<SheetContainer>();
    auto scheduler = _resolver.TryResolve<LiveOpsModule>();
    if (!sheets || !sheets->HomeLiveOps || !sheets->LiveOps || !scheduler) return list;
    for (const auto& slot : *sheets->HomeLiveOps) {
        if (slot.IsLocked() || slot.OrderParse.empty()) continue;
        LiveOps current = slot.GetCurrent();
        auto* row = sheets->LiveOps->Find(current);
        if (row && row->Welcome && scheduler->IsJoined(current) && scheduler->CanShow(current))
            list.push_back(current);
    }
    return list;
}

// The list must not be empty, since its size is the divisor. With three candidates a stored -1
// becomes 2, so the last one is picked and 0 is stored next.
LiveOps WelcomeBackOffer::Pick(const std::vector<LiveOps>& candidates, int storedIdx, int& nextIdx) {
    int count = static_cast<int>(candidates.size());
    // a stored index may be negative after a hand edit; the rotation stays in range
    int idx = ((storedIdx % count) + count) % count;
    nextIdx = (idx + 1) % count;
    return candidates[idx];
}

engine::Task<> WelcomeBackOffer::ApplyHomeAction() {
    if (_showed) co_return;
    _showed = true;
    auto list = Candidates();
    if (list.empty()) co_return;
    int next = 0;
    LiveOps picked = Pick(list, Prefs::NextPurchaseOfferIdx.Value(), next);
    Prefs::NextPurchaseOfferIdx.Set(next);
    if (auto scheduler = _resolver.TryResolve<LiveOpsModule>())
        scheduler->Show(picked, LiveOpsImpressionTrigger::Automatic).Forget();
}

}  // namespace tidewind
