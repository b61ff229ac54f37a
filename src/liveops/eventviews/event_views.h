#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/items/item.h"
#include "core/views/fresh_on_copy.h"
#include "core/vocabulary/game_enums.h"
#include "engine/async/cancellation.h"
#include "ui/stateful/stateful_view.h"

namespace tidewind {

class Shop;
class SheetContainer;
class ILiveOpsScheduler;

// What the timed events' screens share.
namespace EventViews {

// The shop's icon of an item; an item the shop shows no icon for keeps the event's own.
IconInfo ItemIcon(const Shop* shop, Item item);
// Fills a view's item image and quantity text for one reward.
void ShowReward(StatefulComponent* view, const Shop* shop, Item item, int quantity,
                ImageRole image = ImageRole::Icon);
// The time left of the event's window, readable; empty while it is not joined.
std::string TimeLeft(const SheetContainer* sheets, const ILiveOpsScheduler* scheduler, LiveOps liveOps);
// a / b for a bar's fill, held to 0..1; a zero divisor is told once per call site's text.
float Fill(int a, int b, const char* what);
// The anchor max of a bar's fill image: (x, 1).
void SetFill(engine::Image* image, float x);

}  // namespace EventViews

// An event screen's info panel: the screen's Info button opens it with its panel's children
// popping in, its Continue closes it and stops the pop-in.
class EventInfoPanel {
public:
    void Bind(StatefulComponent* screen);
    void Open();
    void Close();
    StatefulComponent* View() const { return _view; }

private:
    StatefulComponent* _view = nullptr;
    std::unique_ptr<engine::CancellationTokenSource> _source;
};

}  // namespace tidewind
