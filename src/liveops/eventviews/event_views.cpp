/*
 * Small helpers that turn event data into what a view shows, and the info panel event screens use.
 * The functions hold no state and accept null pointers for views, shop, sheets and scheduler, so a
 * screen can bind before everything is there. The panel is different: it keeps a raw view pointer
 * and the cancel source of its running pop-in. Bind has to come before Open has any effect.
 */
#include "liveops/eventviews/event_views.h"

#include <algorithm>

#include "core/vocabulary/extensions.h"
#include "data/sheets/sheet_container.h"
#include "engine/log/log.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_assets.h"
#include "services/views/live_ops_scheduler.h"
#include "ui/assets/screen_data_assets.h"
#include "ui/effects/ui_motion_extensions.h"

namespace tidewind {
namespace Ext = StatefulComponentExtensions;
namespace EventViews {

IconInfo ItemIcon(const Shop* shop, Item item) {
    if (shop) {
        auto it = shop->Icons.find(item);
        if (it != shop->Icons.end()) return it->second;
    }
    IconInfo icon;
    // blocks and tokens belong to the events; their pictures sit beside the shop's icons
    icon.Sprite = engine::Sprites::Load("Icons/" + EnumName(item));
    return icon;
}

void ShowReward(StatefulComponent* view, const Shop* shop, Item item, int quantity, ImageRole image) {
    if (!view) return;
    auto icon = ItemIcon(shop, item);
    // With no sprite found, the image the view already shows is left alone; the quantity is still
    // written.
    if (icon.Sprite) Ext::SetImage(view, image, icon);
    Ext::SetText(view, TextRole::Quantity, Shop::FormatItemQuantity(item, quantity));
}

std::string TimeLeft(const SheetContainer* sheets, const ILiveOpsScheduler* scheduler, LiveOps liveOps) {
    auto* row = sheets && sheets->LiveOps ? sheets->LiveOps->Find(liveOps) : nullptr;
    // A missing sheet, row, scheduler or timestamp gives an empty text.
    if (!row || !scheduler || !row->RefreshTimestampUtc.HasValue()) return {};
    return Extensions::ToReadableString(row->RefreshTimestampUtc.Value() - scheduler->UtcNow());
}

float Fill(int a, int b, const char* what) {
    if (b == 0) {
        engine::Log::Warning("[LiveOps] {} is 0: the bar is shown empty.", what);
        return 0.f;
    }
    // The cast comes before the division, or whole numbers would lose the fraction: 3 of 4 gives
    // 0.75, and 5 of 4 is held to 1.
    return std::clamp(static_cast<float>(a) / static_cast<float>(b), 0.f, 1.f);
}

void SetFill(engine::Image* image, float x) {
    auto* rect = image ? image->rectTransform() : nullptr;
    // Only x changes; the anchor's own y is written back.
    if (rect) rect->SetAnchorMax({x, rect->anchorMax().y});
}

}  // namespace EventViews

void EventInfoPanel::Bind(StatefulComponent* screen) {
    _view = Ext::GetInnerComponent(screen, InnerComponentRole::Info);
    if (_view) _view->gameObject()->SetActive(false);
    // The listeners capture this, so the panel must outlive the buttons' use of them.
    Ext::SetButtonListener(screen, ButtonRole::Info, [this] { Open(); });
    if (_view) Ext::SetButtonListener(_view, ButtonRole::Continue, [this] { Close(); });
}

void EventInfoPanel::Open() {
    if (!_view) return;
    _view->gameObject()->SetActive(true);
    // Opening again cancels the earlier pop-in first, so two motions do not work on the same
    // children.
    if (_source) _source->Cancel();
    _source = std::make_unique<engine::CancellationTokenSource>();
    UIMotionExtensions::ApplyOrderedOpen(_view, ObjectRole::Panel, 0.25f, _source->Token()).Forget();
}

void EventInfoPanel::Close() {
    if (_source) _source->Cancel();
    _source.reset();
    if (_view) _view->gameObject()->SetActive(false);
}

}  // namespace tidewind
