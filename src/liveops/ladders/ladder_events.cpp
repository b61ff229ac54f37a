/*
 * Ties each ladder to its saved progress and to the sheet that gives its length, which the base
 * compares to see whether packs are left. A missing sheet counts as zero rows, so such a ladder
 * cannot be shown, 0 < 0 being false.
 */
#include "liveops/ladders/ladder_events.h"

#include "data/sheets/sheet_container.h"
#include "engine/di/object_resolver.h"

namespace tidewind {

LadderEventBase::LadderEventBase(engine::IObjectResolver& resolver, const PrefInt& progress)
    : LiveOpsBase(resolver), _sheetContainer(resolver.TryResolve<SheetContainer>()), _progress(progress) {}

GarageSale::GarageSale(engine::IObjectResolver& resolver)
    : LadderEventBase(resolver, Prefs::GarageSaleProgress) {}

int GarageSale::RowCount() const {
    return _sheetContainer && _sheetContainer->GarageSale ? _sheetContainer->GarageSale->Count() : 0;
}

LondonTrip::LondonTrip(engine::IObjectResolver& resolver)
    : LadderEventBase(resolver, Prefs::LondonTripProgress) {}

int LondonTrip::RowCount() const {
    return _sheetContainer && _sheetContainer->LondonTrip ? _sheetContainer->LondonTrip->Count() : 0;
}

}  // namespace tidewind
