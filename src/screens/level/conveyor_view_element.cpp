/*
 * Shows how full the conveyor is, as a text of filled over available groups and a red image that
 * fades in near the limit. Slot and build messages on the scene's bus trigger a recount, which
 * sets the text, the theme state and a target colour; the per-frame update then moves the image
 * towards that target. The canvas sets the element up when it is created and places itself
 * whenever the camera framing completes. Bus, conveyor and configs come from the current scene's
 * container, so the scene scope has to exist before the counter is built.
 */
#include "screens/level/conveyor_view_element.h"

#include <algorithm>

#include "core/bootstrap/scene_scope_base.h"
#include "core/bootstrap/scope_h.h"
#include "engine/bus/message_bus.h"
#include "engine/di/lifetime_scope.h"
#include "engine/log/log.h"
#include "engine/object/component_registry.h"
#include "engine/render/camera.h"
#include "engine/resources/resources.h"
#include "engine/time/time.h"
#include "engine/ui/graphic.h"
#include "fmt/format.h"
#include "gameplay/config/gameplay_configs.h"
#include "gameplay/conveyor/conveyor.h"
#include "gameplay/conveyor/conveyor_messages.h"
#include "gameplay/level/level_messages.h"

namespace tidewind {

namespace {
engine::LifetimeScope* SceneContainer() {
    auto* scope = ScopeH::FindScope<SceneScopeBase>();
    return scope ? scope->Container() : nullptr;
}
}  // namespace

std::string ConveyorCounterText(int occupied, int total, int groupSlotCount) {
    // The floor of 1 keeps a zero group size from dividing by zero. Both divisions round down, so
    // a partly filled group is not counted: 7 of 30 slots in groups of 3 reads "2/10".
    int g = std::max(1, groupSlotCount);
    return fmt::format("{}/{}", occupied / g, total / g);
}

void ConveyorViewElement::Awake() {
    _red = GetImage(ImageRole::Red);
    if (!_red) return;
    // The image's own colour is kept as the full tint before it is made transparent, so the
    // counter starts without red.
    _originalColor = _red->color;
    _red->color = {0, 0, 0, 0};
}

void ConveyorViewElement::Setup() {
    ElementBase::Setup();
    auto* container = SceneContainer();
    auto bus = container ? container->TryResolve<engine::MessageBus>() : nullptr;
    if (!bus) return;
    // The handlers ignore the message contents and recount from the conveyor, so repeated messages
    // cannot make the counter drift.
    _subscriptions->Add(bus->Subscribe<ConveyorSlotAddBlockMessage>([this](const auto&) { UpdateView(); }));
    _subscriptions->Add(
        bus->Subscribe<ConveyorSlotRemoveBlockMessage>([this](const auto&) { UpdateView(); }));
    _subscriptions->Add(bus->Subscribe<SlotCreateCompleteMessage>([this](const auto&) { UpdateView(); }));
    _subscriptions->Add(bus->Subscribe<LevelBuildCompleteMessage>([this](const auto&) { UpdateView(); }));
}

void ConveyorViewElement::UpdateView() {
    auto* container = SceneContainer();
    auto conveyor = container ? container->TryResolve<Conveyor>() : nullptr;
    if (!conveyor) return;
    if (!_config) _config = container->TryResolve<ConveyorConfig>();
    int occupied = conveyor->GetOccupiedSlotCount(false);
    int total = conveyor->GetTotalSlotCount(true);
    SetText(TextRole::Percent, ConveyorCounterText(occupied, total, conveyor->Numbers.GroupSlotCount));
    float redRatio = _config ? _config->RedRatio : ConveyorConfig{}.RedRatio;
    // Compares slots, not whole groups, and the limit itself counts as red: with a RedRatio of
    // 0.75, 9 of 12 slots turn red and 8 do not. The check on total avoids dividing by zero before
    // any slots exist.
    bool red = total > 0 && redRatio <= static_cast<float>(occupied) / static_cast<float>(total);
    _targetColor = red ? _originalColor : engine::Color{0, 0, 0, 0};
    auto theme = container->TryResolve<ThemeType>();
    SetState(StateRole::Reset);
    if (theme && *theme == ThemeType::Hard) SetState(StateRole::Hard);
    if (theme && *theme == ThemeType::SuperHard) SetState(StateRole::SuperHard);
}

void ConveyorViewElement::Update() {
    if (!_red) return;
    float lerp = _config ? _config->ColorLerpModifier : ConveyorConfig{}.ColorLerpModifier;
    // The clamp stops a long frame from overshooting: a modifier of 5 gives 0.08 at 0.016 s, while
    // 0.5 s would give 2.5 and is held at 1, landing on the target.
    float f = std::clamp(lerp * engine::Time::deltaTime(), 0.0f, 1.0f);
    _red->color = engine::Color::Lerp(_red->color, _targetColor, f);
}

void ConveyorCounterCanvas::OnCreated() {
    if (auto* element = GetComponent<ConveyorViewElement>()) element->Setup();
    WorldCanvasBase::OnCreated();
}

void ConveyorCounterCanvas::BuildMessages(engine::DisposableBag& bag) {
    auto* container = SceneContainer();
    auto bus = container ? container->TryResolve<engine::MessageBus>() : nullptr;
    if (!bus) return;
    // The framing's top target lies the config's top offset past the board; where the board's
    // height fills the window (landscape) that is the window's top edge, under the HUD.
    auto config = container->TryResolve<CameraConfig>();
    float margin = config ? config->TopOffset : 0;
    bag.Add(bus->Subscribe<CameraUpdateCompleteMessage>([this, margin](const CameraUpdateCompleteMessage& m) {
        // just past the far edge of the board, turned to the view
        for (auto* camera : engine::Camera::All())
            if (camera->isActiveAndEnabled()) transform()->SetRotation(camera->transform()->rotation());
        // Subtracting the margin undoes the offset in the framing target: Top.z 12 with a margin
        // of 3 gives 9 for the board and 9.9 for the canvas.
        transform()->SetPosition({m.Center.x, m.Top.y + 0.5f, m.Top.z - margin + 0.9f});
    }));
}

void BuildLevelCounter() {
    auto* original = engine::Resources::LoadTemplate("UI/World/ConveyorCounter");
    if (!original) {
        engine::Log::Warning(
            "[ConveyorCounterCanvas] No counter template: the level shows no conveyor counter");
        return;
    }
    engine::Instantiate(original);
}

void RegisterLevelCounterComponents() {
    // Both types are registered together, so finding the first stands for both and a repeated call
    // does nothing.
    if (engine::ComponentRegistry::Find("ConveyorViewElement")) return;
    engine::ComponentRegistry::Register<ConveyorViewElement>("ConveyorViewElement");
    engine::ComponentRegistry::Register<ConveyorCounterCanvas>("ConveyorCounterCanvas");
}

}  // namespace tidewind
