#pragma once
// The level's occupancy counter: how many colour groups the conveyor holds over how many it
// takes, tinted red as it fills.
#include <memory>

#include "core/views/fresh_on_copy.h"
#include "core/views/game_behaviour_base.h"
#include "core/vocabulary/game_enums.h"
#include "engine/bus/subscription.h"
#include "engine/math/math.h"
#include "ui/monitors/monitor_base.h"
#include "ui/world/world_canvas_base.h"

namespace tidewind {

class Conveyor;
class ConveyorConfig;
namespace engine {
class Image;
class MessageBus;
}  // namespace engine

// "{occupied / G}/{total / G}" for the conveyor's slot counts and its slots per colour group.
std::string ConveyorCounterText(int occupied, int total, int groupSlotCount);

class ConveyorViewElement : public ElementBase {
public:
    // Subscribes the view to the slot and build messages of every level; the subscriptions live
    // as long as the element.
    void Setup() override;
    void UpdateView();
    engine::Color TargetColor() const { return _targetColor; }

protected:
    void Awake() override;
    void Update() override;

private:
    engine::Image* _red = nullptr;
    engine::Color _originalColor;
    engine::Color _targetColor{0, 0, 0, 0};
    std::shared_ptr<ConveyorConfig> _config;
    FreshOnCopy<engine::DisposableBag> _subscriptions;
};

// The conveyor's world canvas: the counter drawn in the level's world, over the far edge of the
// framed board and facing the camera. Woken in the level scene it lives as a rented view: an
// entity of the level world and subscriptions for as long as the scene has it.
class ConveyorCounterCanvas : public WorldCanvasBase {
protected:
    void OnCreated() override;
    void BuildMessages(engine::DisposableBag& bag) override;
};

// Puts the counter into the game scene; after the scene's scope exists.
void BuildLevelCounter();
// Component types of the counter; once at start-up.
void RegisterLevelCounterComponents();

}  // namespace tidewind
