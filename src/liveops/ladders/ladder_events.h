#pragma once
#include "core/prefs/prefs.h"
#include "liveops/framework/live_ops_base.h"

namespace tidewind {

class SheetContainer;

// A ladder of packs taken strictly in order; the progress counts the packs taken in the
// current window and is cleared when the window ends.
class LadderEventBase : public LiveOpsBase {
public:
    LadderEventBase(engine::IObjectResolver& resolver, const PrefInt& progress);
    const PrefInt& Progress() const { return _progress; }
    // Packs of the event's sheet.
    virtual int RowCount() const = 0;
    bool CanShow() const override { return _progress.Value() < RowCount(); }
    void Complete() override { _progress.DeleteValue(); }

protected:
    std::shared_ptr<SheetContainer> _sheetContainer;

private:
    const PrefInt& _progress;
};

class GarageSale : public LadderEventBase {
public:
    explicit GarageSale(engine::IObjectResolver& resolver);
    LiveOps Type() const override { return LiveOps::GarageSale; }
    int RowCount() const override;
};

class LondonTrip : public LadderEventBase {
public:
    explicit LondonTrip(engine::IObjectResolver& resolver);
    LiveOps Type() const override { return LiveOps::LondonTrip; }
    int RowCount() const override;
};

}  // namespace tidewind
