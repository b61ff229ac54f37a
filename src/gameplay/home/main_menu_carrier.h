#pragma once
#include <string>
#include <vector>

#include "core/views/game_behaviour_base.h"
#include "engine/async/cancellation.h"
#include "engine/async/task.h"
#include "engine/object/component.h"
#include "engine/object/object.h"
#include "engine/object/transform.h"
#include "engine/tween/tween.h"

namespace tidewind {

// The decorative carrier behind the home screen: it drives in, shows the number of the level
// Play starts, and fills with blocks that fly in one after another from the last to the first.
// A view of the main-menu scene's world, rented by itself as it is created (never pooled).
class MainMenuCarrier : public GameBehaviourBase {
public:
    static constexpr float DriveInSeconds = 1.5f;
    static constexpr float BlockSeconds = 0.6f;
    static constexpr float BlockGapSeconds = 0.01f;
    static constexpr int WaitFrames = 4;
    static constexpr float StartZ = 20;

    engine::Handle<engine::Transform> BlockParent;
    engine::Handle<engine::Transform> BlockPoint;
    engine::Handle<engine::GameObject> View;

    MainMenuCarrier() = default;
    MainMenuCarrier(const MainMenuCarrier& other)
        : GameBehaviourBase(other), BlockParent(other.BlockParent), BlockPoint(other.BlockPoint), View(other.View) {}

    // "Level", a line break, the 1-based number of the next level.
    static std::string LevelText(int completedLevels);
    // The blocks in the order they fly in.
    const std::vector<engine::Handle<engine::Transform>>& Blocks() const { return _blocks; }
    // Ends early, quietly, when the carrier goes with its scene.
    engine::Task<> HandleAnimation();
    void ApplyBlockMotion(engine::Transform* block, engine::Vector3 from, engine::Vector3 to);

protected:
    void OnFirstFrame() override;
    void OnDestroyed() override {
        _motions.Cancel();
        GameBehaviourBase::OnDestroyed();
    }

private:
    std::vector<engine::Handle<engine::Transform>> _blocks;
    engine::MotionGroup _motions;
};

// Makes the carrier and the area scene known to templates.
void RegisterHomeCarrierTypes();

}  // namespace tidewind
