/*
 * Turns a list of payouts into what a bundle view displays: rows and icons are switched off, then
 * each payout switches its own back on and writes its amount. No-ads has no spot here and leaves
 * only a flag, which the caller turns into a view state. Nothing is remembered between calls, so
 * the same view can be filled again on each refresh.
 */
#include "screens/shop/bundle_payouts.h"

#include <fmt/format.h>

#include "screens/shop/shop_monitor.h"
#include "ui/stateful/stateful_view.h"

namespace tidewind {
namespace {
namespace Ext = StatefulComponentExtensions;

bool IsBoosterPayout(Item item) {
    return item == Item::ShuffleBooster || item == Item::UndoBooster || item == Item::CapacityBooster ||
           item == Item::Boosters;
}

// Does nothing when the view has no such entry or the entry's object is gone, so callers need no
// check.
void ShowObject(StatefulComponent* view, ObjectRole role, bool active) {
    if (auto* o = Ext::GetObject(view, role); o && o->Object.Get()) o->Object.Get()->SetActive(active);
}

// A row that only some views have (the gold and the lives of a bundle): shown when paid out.
void ShowRow(StatefulComponent* view, ObjectRole role, bool active) {
    if (view && view->HasObject(RoleValue(role))) ShowObject(view, role, active);
}
}  // namespace

BundlePayoutsShown ShowBundlePayouts(StatefulComponent* view, const std::vector<FulfillPayout>& payouts,
                                     std::string (*goldText)(double)) {
    for (auto role : {ObjectRole::Shuffle, ObjectRole::Capacity, ObjectRole::Undo})
        ShowObject(view, role, false);
    // no heart without lives, no coin without gold
    for (auto role : {ObjectRole::Gold, ObjectRole::Life}) ShowRow(view, role, false);
    auto show = [view](ObjectRole object, TextRole text, double quantity) {
        ShowObject(view, object, true);
        // The cast drops fractions: a quantity of 3.0 is written as x3.
        Ext::SetText(view, text, fmt::format("x{}", static_cast<long long>(quantity)));
    };
    BundlePayoutsShown shown;
    // Amounts are written, not summed: if an item comes twice, the later payout's text stays.
    for (const auto& payout : payouts) {
        switch (payout.Type) {
            case Item::Gold:
                ShowRow(view, ObjectRole::Gold, true);
                Ext::SetText(view, TextRole::Gold, goldText(payout.Quantity));
                break;
            case Item::Life:
                ShowRow(view, ObjectRole::Life, true);
                Ext::SetText(view, TextRole::Life, ShopMonitor::FormatLifeQuantity(payout.Quantity));
                break;
            case Item::ShuffleBooster:
                show(ObjectRole::Shuffle, TextRole::Shuffle, payout.Quantity);
                break;
            case Item::UndoBooster:
                show(ObjectRole::Undo, TextRole::Undo, payout.Quantity);
                break;
            case Item::CapacityBooster:
                show(ObjectRole::Capacity, TextRole::Capacity, payout.Quantity);
                break;
            // One payout of the pack counts for each of the three boosters: a quantity of 2 lights
            // all three icons, each with x2.
            case Item::Boosters:
                show(ObjectRole::Shuffle, TextRole::Shuffle, payout.Quantity);
                show(ObjectRole::Undo, TextRole::Undo, payout.Quantity);
                show(ObjectRole::Capacity, TextRole::Capacity, payout.Quantity);
                break;
            case Item::NoAds:
                shown.noAds = true;
                break;
            default:
                break;
        }
        // Once set, the flag stays set, whatever payouts follow.
        shown.booster = shown.booster || IsBoosterPayout(payout.Type);
    }
    return shown;
}

}  // namespace tidewind
