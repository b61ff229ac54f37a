#pragma once
#include <optional>
#include <vector>

#include "core/items/item.h"
#include "engine/async/cancellation.h"
#include "engine/async/task.h"
#include "engine/object/game_object.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_assets.h"
#include "screens/outcome/gift_box_element.h"
#include "ui/stateful/stateful_view.h"

namespace tidewind {

class Shop;
namespace engine {
class CanvasGroup;
class Image;
}  // namespace engine

// The gift an event screen hands out (a reached threshold, a pack with a present): it flies out
// of its point on the bar into the gift box, which then opens on its own.
namespace GiftFlight {

constexpr float FadeSeconds = 0.5f;
constexpr float HoldSeconds = 0.5f;
constexpr float FlightSeconds = 0.6f;
constexpr float GrowDelay = 0.1f;
constexpr float LandSeconds = 0.7f;

// The colour of the gift that leaves an icon: the colour at the icon's sprite's place among
// the sprites, none for a sprite the list does not hold.
std::optional<StateRole> ColourOf(const engine::SpritePtr& sprite,
                                  const std::vector<engine::SpritePtr>& sprites,
                                  const std::vector<StateRole>& colours);
// Paints the gift box: the colour's state on its view, and the skin of the colour's name in
// lower case on its box animation.
void Paint(StatefulComponent* gift, StateRole colour);
// Where the box stands at t (0..1) of its flight: on the line from `from` to `to`, lifted
// toward its own up and to the side it flies to, most in the middle.
engine::Vector3 PositionAt(float t, engine::Vector3 from, engine::Vector3 to, engine::Vector3 right,
                           engine::Vector3 up);

struct Flight {
    StatefulComponent* Gift = nullptr;    // the gift box's view, which flies
    engine::Image* From = nullptr;        // the icon it leaves
    engine::CanvasGroup* Fade = nullptr;  // the backdrop faded in behind it, if any
    float StartScale = 0.3f;
    std::optional<StateRole> Colour;
};
// The gift box back in its closed look at its place, ready to fly out of the point's icon in
// the colour that icon's sprite gives.
Flight Prepare(StatefulComponent* gift, engine::Vector3 home, StatefulComponent* point,
               engine::GameObject* fade, float startScale, const std::vector<engine::SpritePtr>& sprites,
               const std::vector<StateRole>& colours);
// Fades the backdrop in, puts the box small on the icon, then flies it on its arc back to
// where it stood while it grows to full size. Its motions join `motions`; a cancelled token
// ends it as cancelled.
engine::Task<> Fly(Flight flight, engine::MotionGroup& motions, engine::CancellationToken token);

// The gift box's line for one reward: the shop's icon and the quantity text.
GiftBoxElement::Item ItemOf(const Shop* shop, Item item, int quantity);
// Opens the gift box of the view with the rewards (each with a Type and a Quantity); ends when
// its box animation has. A view without a gift box ends at once.
template <class Rewards>
engine::Task<> Open(StatefulComponent* gift, const Shop* shop, const Rewards& rewards) {
    auto* box = gift ? gift->GetComponent<GiftBoxElement>() : nullptr;
    if (!box) return engine::CompletedTask();
    std::vector<GiftBoxElement::Item> items;
    for (const auto& reward : rewards)
        items.push_back(ItemOf(shop, reward.Type, static_cast<int>(reward.Quantity)));
    return box->ApplyCustomMotion(std::move(items));
}

}  // namespace GiftFlight
}  // namespace tidewind
