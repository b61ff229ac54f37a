/*
 * A win arms a flag and the next home action spends it: the popup row for the level is read, its
 * type text becomes an event, and the scheduler shows that event if it can. The flag is cleared
 * before any lookup, so a missing sheet, row or event uses up the check as well.
 */
#include "liveops/homeactions/home_return_offer.h"

#include "core/prefs/prefs.h"
#include "core/vocabulary/enum_names.h"
#include "data/sheets/sheet_container.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "liveops/scheduler/live_ops_module.h"

namespace tidewind {

std::optional<LiveOps> HomeReturnOffer::ResolveType(const std::string& type, const HomeLiveOpsSheet* slots) {
    // Without an underscore the whole text is the first part. "home_3" splits into "home" and "3",
    // while for an event name whatever follows the underscore is ignored.
    auto underscore = type.find('_');
    std::string_view first = std::string_view(type).substr(0, underscore);
    if (engine::EnumNameEquals("home", first, true)) {
        if (underscore == std::string::npos || !slots) return std::nullopt;
        auto id = ParseInvariantInt(std::string_view(type).substr(underscore + 1));
        if (!id) return std::nullopt;
        for (const auto& slot : *slots)
            if (slot.Id == *id && !slot.OrderParse.empty()) return slot.GetCurrent();
        return std::nullopt;
    }
    auto liveOps = engine::EnumFromName<LiveOps>(TrimBlanks(first), true);
    if (!liveOps || *liveOps == LiveOps::None) return std::nullopt;
    return liveOps;
}

engine::Task<> HomeReturnOffer::ApplyHomeAction() {
    if (!_checkHomeAction) co_return;
    _checkHomeAction = false;
    auto sheets = _resolver.TryResolve<SheetContainer>();
    auto scheduler = _resolver.TryResolve<LiveOpsModule>();
    if (!sheets || !sheets->HomePopups || !scheduler) co_return;
    // The lookup is one above the stored level: a stored 4 reads row 5.
    auto* row = sheets->HomePopups->Find(Prefs::Level.Value() + 1);
    if (!row) co_return;
    auto liveOps = ResolveType(row->Type, sheets->HomeLiveOps.get());
    if (!liveOps) {
        engine::Log::Warning("[HomeReturnOffer] Home popup \"{}\" of level {} names no event", row->Type,
                             row->Id);
        co_return;
    }
    if (scheduler->CanShow(*liveOps)) scheduler->Show(*liveOps, LiveOpsImpressionTrigger::Automatic).Forget();
}

}  // namespace tidewind
