/*
 * Plays the flight of a gift box from an icon to its resting place. Prepare puts the box back at
 * home and collects what the flight needs; Fly then reads that resting place as its target, moves
 * the box onto the icon and animates it back. The colour comes from matching the icon's sprite
 * against two parallel lists. Tweens run on unscaled time and belong to the caller's motion group,
 * while the token governs the waits between them.
 */
#include "liveops/eventviews/gift_flight.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/vocabulary/enum_names.h"
#include "engine/async/loop_awaiters.h"
#include "engine/object/game_object.h"
#include "engine/skeletal/skeleton_graphic.h"
#include "engine/ui/canvas.h"
#include "liveops/eventviews/event_views.h"
#include "ui/assets/screen_data_assets.h"
#include "ui/stateful/role_utils.h"

namespace tidewind::GiftFlight {
namespace Ext = StatefulComponentExtensions;
namespace {

engine::Task<> Wait(float seconds, engine::CancellationToken token) {
    return engine::Delay(seconds, engine::DelayType::UnscaledDeltaTime, engine::PlayerLoopTiming::Update,
                         token);
}

}  // namespace

std::optional<StateRole> ColourOf(const engine::SpritePtr& sprite,
                                  const std::vector<engine::SpritePtr>& sprites,
                                  const std::vector<StateRole>& colours) {
    if (!sprite) return std::nullopt;
    // The lists are matched by index, so the shorter one sets the limit; the first matching sprite
    // wins.
    for (size_t i = 0; i < sprites.size() && i < colours.size(); ++i)
        if (sprites[i] == sprite) return colours[i];
    return std::nullopt;
}

void Paint(StatefulComponent* gift, StateRole colour) {
    if (!gift) return;
    Ext::SetState(gift, colour);
    auto* box = Ext::GetObject(gift, ObjectRole::Skeleton);
    auto* skeleton =
        box && box->Object.Get() ? box->Object->GetComponent<engine::SkeletonGraphic>() : nullptr;
    // The state above is set even when the view has no skeleton to give a skin.
    if (skeleton)
        skeleton->SetSkin(
            ToLowerInvariant(RoleUtils::GetName(RoleUtils::StateRoleType(), RoleValue(colour))));
}

engine::Vector3 PositionAt(float t, engine::Vector3 from, engine::Vector3 to, engine::Vector3 right,
                           engine::Vector3 up) {
    constexpr float pi = std::numbers::pi_v<float>;
    float side = from.x > to.x ? -1.f : 1.f;
    // The lift is zero at both ends, so the box starts and lands exactly on its points. At t = 0.5
    // it is 0.2 * pi * 0.5, about 0.31: that far to the side and about 0.24 up.
    float lift = 0.2f * pi * t * std::sin(pi * t);
    return from + (to - from) * std::clamp(t, 0.f, 1.f) + (right * side + up * 0.75f) * lift;
}

Flight Prepare(StatefulComponent* gift, engine::Vector3 home, StatefulComponent* point,
               engine::GameObject* fade, float startScale, const std::vector<engine::SpritePtr>& sprites,
               const std::vector<StateRole>& colours) {
    if (gift) {
        Ext::SetState(gift, StateRole::Reset);
        // Fly takes the box's current position as its landing point, so a box left elsewhere by an
        // earlier flight must return home first.
        gift->transform()->SetLocalPosition(home);
    }
    Flight flight;
    flight.Gift = gift;
    flight.From = point ? Ext::GetImage(point, ImageRole::Icon) : nullptr;
    flight.Fade = fade ? fade->GetComponent<engine::CanvasGroup>() : nullptr;
    flight.StartScale = startScale;
    // Without an icon, or with a sprite not in the list, the colour stays empty and Fly leaves the
    // box unpainted.
    if (flight.From) flight.Colour = ColourOf(flight.From->activeSprite(), sprites, colours);
    return flight;
}

engine::Task<> Fly(Flight flight, engine::MotionGroup& motions, engine::CancellationToken token) {
    if (flight.Fade) {
        // The tween can outlive the view, so it holds a handle and checks it at each step.
        engine::Handle<engine::CanvasGroup> fade(flight.Fade);
        engine::Tween::Create(0.f, 1.f, FadeSeconds)
            .WithClock(engine::TweenClock::Unscaled)
            .Bind([fade](float a) {
                if (auto* g = fade.Get()) g->alpha = a;
            })
            .AddTo(motions);
    }
    if (flight.Colour) Paint(flight.Gift, *flight.Colour);
    auto* box = flight.Gift ? flight.Gift->transform() : nullptr;
    // Without a box or an icon the task ends here without waiting; the fade and the paint have
    // already been started.
    if (!box || !flight.From) co_return;
    // Both ends are read before the box is moved; afterwards its own position would no longer be
    // the target.
    engine::Vector3 from = flight.From->transform()->position(), to = box->position();
    float s0 = flight.StartScale;
    box->SetPosition(from);
    box->SetLocalScale({s0, s0, s0});
    co_await Wait(HoldSeconds, token);
    engine::Handle<engine::Transform> target(box);
    engine::Tween::Create(0.f, 1.f, FlightSeconds)
        .WithClock(engine::TweenClock::Unscaled)
        .WithEase(engine::Ease::InOutSine)
        .Bind([target, from, to](float t) {
            if (auto* b = target.Get()) b->SetPosition(PositionAt(t, from, to, b->right(), b->up()));
        })
        .AddTo(motions);
    // Growth starts 0.1 s after the flight does and also takes 0.6 s, so it ends at 0.7 s.
    engine::Tween::Create(s0, 1.f, FlightSeconds)
        .WithClock(engine::TweenClock::Unscaled)
        .WithDelay(GrowDelay)
        .WithEase(engine::Ease::InOutSine)
        .Bind([target](float s) {
            if (auto* b = target.Get()) b->SetLocalScale({s, s, s});
        })
        .AddTo(motions);
    // The tweens are not awaited themselves. This wait of 0.7 s covers the later of the two, so
    // the whole task takes about 1.2 s with the hold.
    co_await Wait(LandSeconds, token);
}

GiftBoxElement::Item ItemOf(const Shop* shop, Item item, int quantity) {
    return {EventViews::ItemIcon(shop, item), Shop::FormatItemQuantity(item, quantity)};
}

}  // namespace tidewind::GiftFlight
