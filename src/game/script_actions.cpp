/*
 * Connects an input script to the running game: InstallScriptActions hands the script player two
 * resolvers that turn a role name into a point to tap, and a handler for named actions. The
 * resolvers share FindWidget, which searches the shown screens from the top down and accepts only
 * a point that passes both OnScreen and TopmostAt. The handler splits an action into a prefix and
 * an argument and passes the argument on to boosters, the console, purchasing or a screen. Nothing
 * is cached between calls: each lookup starts again from the live scene or container, so the hooks
 * may be installed before either exists.
 */
#include "game/script_actions.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/bootstrap/bootstrap_scope.h"
#include "core/bootstrap/scope_h.h"
#include "core/vocabulary/enum_names.h"
#include "engine/di/lifetime_scope.h"
#include "engine/input/input_script.h"
#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/render/screen.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "game/debug/console_methods.h"
#include "gameplay/features/boosters.h"
#include "gameplay/level/scene_scope.h"
#include "liveops/scheduler/live_ops_module.h"
#include "screens/meta/rate_us_monitor.h"
#include "screens/meta/settings_page_monitor.h"
#include "screens/meta/support_monitor.h"
#include "screens/shop/shop_monitor.h"
#include "services/purchasing/products.h"
#include "services/purchasing/purchasing_module.h"
#include "ui/monitors/monitor_lookup.h"
#include "ui/monitors/monitors.h"
#include "ui/stateful/role_utils.h"

namespace tidewind {

namespace {
// The name must parse as a BoosterType other than None. None has to be refused separately because
// it is a value of the enum too, so parsing alone could let it through.
void SelectBooster(std::string_view name) {
    auto type = ParseEnum<BoosterType>(name);
    if (!type || *type == BoosterType::None) {
        engine::Log::Warning("[InputScript] no booster \"{}\"", name);
        return;
    }
    // the level being played is the active scene's
    SceneScope* scope = nullptr;
    // The first root that carries a SceneScope wins; once it is found, the remaining roots are
    // passed over. With none found, the null runs through the two lookups below and ends in the
    // warning.
    for (auto* root : engine::SceneManager::GetActiveScene().GetRootGameObjects())
        if (!scope) scope = root->GetComponent<SceneScope>();
    auto container = scope ? scope->Container() : nullptr;
    auto boosters = container ? container->TryResolve<BoosterSystem>() : nullptr;
    if (!boosters) {
        engine::Log::Warning("[InputScript] booster {}: no level is being played", name);
        return;
    }
    boosters->Select(*type);
}
// "buy pack1" (or a whole product id): the player buys it at the store, as a shop would ask.
void Buy(std::string_view name) {
    std::string id(name);
    // Puts a short name and a whole id into the same form: "pack1" gets the bundle prefix, while
    // an id that already starts with it is left alone, so the prefix is never doubled.
    if (!id.starts_with(Products::Bundle)) id = Products::Bundle + id;
    auto* scope = ScopeH::FindScope<BootstrapScope>();
    auto* root = scope ? scope->Container() : nullptr;
    auto purchasing = root ? root->TryResolve<PurchasingModule>() : nullptr;
    if (!purchasing) {
        engine::Log::Warning("[InputScript] buy {}: the game has not started", id);
        return;
    }
    purchasing->StartPurchase(id, "Consumable", "script");
}

// Shows a screen on top, as the button that opens it would.
void OpenScreen(std::string_view name) {
    auto* scope = ScopeH::FindScope<BootstrapScope>();
    // A null result covers three cases at once: no bootstrap scope, a scope without a container,
    // or a container without Monitors. Past the check below, both scope and its container are
    // therefore known to be non-null, which the live-op branch relies on.
    auto monitors = scope && scope->Container() ? scope->Container()->TryResolve<Monitors>() : nullptr;
    if (!monitors) {
        engine::Log::Warning("[InputScript] open {}: the screens are not there yet", name);
        return;
    }
    // The fixed names are tried before the live-op names, so one of these four words would win
    // over a live-op spelled the same.
    if (name == "settings") return monitors->Additive<SettingsPageMonitor>(&NoTransition::Instance);
    if (name == "support") return monitors->Additive<SupportMonitor>(&NoTransition::Instance);
    if (name == "shop") {
        // When Get finds no shop monitor the request ends here quietly, without the warning at the
        // bottom; "rateus" behaves the same way.
        if (auto* shop = monitors->Get<ShopMonitor>()) shop->ShowPopup("script");
        return;
    }
    if (name == "rateus") {
        if (auto* popup = monitors->Get<RateUsMonitor>()) popup->Show({}, {});
        return;
    }
    // a live-op's name opens its screen in the live-op host, as its home entry does
    if (auto event = ParseEnum<LiveOps>(name); event && *event != LiveOps::None) {
        // Without a scheduler this falls through to the final warning, so a valid live-op name is
        // then reported just like an unknown one.
        if (auto scheduler = scope->Container()->TryResolve<LiveOpsModule>())
            return scheduler->Show(*event, LiveOpsImpressionTrigger::Manual).Forget();
    }
    engine::Log::Warning("[InputScript] no screen \"{}\" to open", name);
}

// The centre of the first shown, usable widget of the role on the topmost screen that has one;
// `widgetOf` picks the widget of one entry of a view.
template <class Entries, class WidgetOf>
std::optional<engine::Vector2> FindWidget(RoleUtils::Marker roleType, std::string_view role, Entries entries,
                                          WidgetOf widgetOf) {
    int32_t id = 0;
    // The role name is turned into its number once, and entries are compared by that number. A
    // name that is unknown for this marker gives no point at all.
    if (!RoleUtils::TryGetRoleId(roleType, role, id)) return std::nullopt;
    auto* monitors = engine::FindObjectOfType<Monitors>();
    if (!monitors) return std::nullopt;
    // topmost as drawn: a popup raised over a screen shown later still comes first
    auto all = ShownMonitors(*monitors);
    // Reversing first and then sorting stably lets the later entry of ShownMonitors win a tie.
    // With A at order 0, B at 5 and C at 0, the reversed list is C, B, A and the sorted one B, C,
    // A. A plain sort could swap C and A.
    std::vector<MonitorBase*> shown(all.rbegin(), all.rend());
    std::stable_sort(shown.begin(), shown.end(), [](MonitorBase* a, MonitorBase* b) {
        auto order = [](MonitorBase* m) { return m->GetCanvas() ? m->GetCanvas()->sortingOrder : 0; };
        return order(a) > order(b);
    });
    // May be null, in which case the cover test below is skipped and being on screen is enough.
    auto* events = engine::EventSystem::current();
    for (auto* screen : shown) {
        auto* canvas = screen->GetCanvas();
        auto* root = canvas ? canvas->rootCanvas() : nullptr;
        if (!root) continue;
        // the raycaster's own placement, so the tap lands where a click on the widget would
        engine::CanvasSpace::PlaceOnScreen(*root);
        for (auto* view : screen->gameObject()->GetComponentsInChildren<StatefulComponent>()) {
            for (const auto& entry : entries(*view)) {
                engine::Selectable* widget = widgetOf(entry);
                // A failed test moves on to the next entry rather than giving up, so a hidden or
                // disabled widget does not block another one with the same role, on this screen or
                // on one below.
                if (entry.Role != id || !widget || !widget->gameObject()->activeInHierarchy() ||
                    !widget->IsInteractable())
                    continue;
                auto* rect = dynamic_cast<engine::RectTransform*>(widget->transform());
                if (!rect) continue;
                auto area = engine::CanvasSpace::ScreenRect(*root, *rect);
                // For an area at x 100 with width 60 the centre is at x 130. Only this one point
                // is tested, so a widget that is partly visible but has its centre off screen or
                // covered is passed over.
                engine::Vector2 centre{area.x + area.width * 0.5f, area.y + area.height * 0.5f};
                // a player cannot tap what lies off the screen (a page slid aside, a list scrolled by)
                if (!OnScreen(centre)) continue;
                // nor what another screen covers
                if (events && !TopmostAt(*events, centre, widget->gameObject())) continue;
                return centre;
            }
        }
    }
    return std::nullopt;
}

// The first lambda returns the list by reference, so walking the entries does not copy it for
// every view.
std::optional<engine::Vector2> FindButton(std::string_view role) {
    return FindWidget(
        RoleUtils::ButtonRoleType(), role, [](StatefulComponent & v) -> auto& { return v.Buttons; },
        [](const auto& entry) -> engine::Selectable* { return entry.Button.Get(); });
}

std::optional<engine::Vector2> FindField(std::string_view role) {
    return FindWidget(
        RoleUtils::TextInputRoleType(), role, [](StatefulComponent & v) -> auto& { return v.TextsInputs; },
        [](const TextInputReference& entry) -> engine::Selectable* { return entry.Field(); });
}
}  // namespace

// Only the front hit counts, since that is what would receive the tap. Climbing from it through
// its parents makes a label or icon inside a button count as the button. No hit, or a front hit
// without an object, gives false.
bool TopmostAt(const engine::EventSystem& events, engine::Vector2 point, engine::GameObject* widget) {
    auto hits = events.RaycastAll(point);
    if (hits.empty()) return false;
    for (auto* t = hits.front().gameObject ? hits.front().gameObject->transform() : nullptr; t;
         t = t->parent())
        if (t->gameObject() == widget) return true;
    return false;
}

// The far edges are excluded: at width 1280, x 1279.5 is on the screen and x 1280 is not.
bool OnScreen(engine::Vector2 point) {
    return point.x >= 0 && point.y >= 0 && point.x < engine::Screen::width() &&
           point.y < engine::Screen::height();
}

void InstallScriptActions() {
    engine::InputScriptPlayer::SetButtonResolver(FindButton);
    engine::InputScriptPlayer::SetFieldResolver(FindField);
    engine::InputScriptPlayer::SetNamedActionHandler([](std::string_view action) {
        // Each prefix includes its trailing space, so "buy pack1" passes on just "pack1", and a
        // bare "buy" matches nothing and is logged as unknown.
        constexpr std::string_view booster = "booster ";
        if (action.starts_with(booster)) return SelectBooster(action.substr(booster.size()));
        constexpr std::string_view console = "console ";
        if (action.starts_with(console)) {
#if TIDEWIND_DEBUG_TOOLS
            return ConsoleMethods::RunScriptLine(action.substr(console.size()));
#else
            // The prefix is recognised in this build too, so the log blames the absent console
            // instead of calling the action unknown.
            return engine::Log::Warning("[InputScript] \"{}\": this build has no console", action);
#endif
        }
        constexpr std::string_view buy = "buy ";
        if (action.starts_with(buy)) return Buy(action.substr(buy.size()));
        constexpr std::string_view open = "open ";
        if (action.starts_with(open)) return OpenScreen(action.substr(open.size()));
        engine::Log::Warning("[InputScript] unknown action \"{}\"", action);
    });
}

}  // namespace tidewind
