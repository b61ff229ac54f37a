#pragma once
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/colors/color_type.h"
#include "core/util/uni_timer.h"
#include "data/remote/remote_configs.h"
#include "engine/object/object.h"
#include "gameplay/level/system_base.h"
#include "gameplay/outcome/outcome_messages.h"
#include "gameplay/outcome/outcome_seams.h"

namespace tidewind {

class AnalyticsModule;
class Block;
class Carrier;
class Conveyor;
class GameMachine;
class Level;

// Detects a full conveyor, or a board on which no colour can fill a carrier,
// and asks for the revive state or breaks the ice carriers.
class LoseSystem : public SystemBase {
public:
    static constexpr float StartCheckSeconds = 0.1f;
    static constexpr float CanCompleteCarrierSeconds = 3.0f;

    void OnUpdate(float deltaTime) override;

    bool IsConveyorFull() const;
    bool CanCompleteCarrier() const;
    bool CanTransferBlockTo(const Carrier* carrier, Block* element) const;
    // A handful of colours at most: a reused list, so the per-frame test allocates nothing.
    using ColorCounts = std::vector<std::pair<ColorType, int>>;
    static int IncrementColorCount(ColorCounts& colors, const Block* block);
    LoseReason GetLoseReason() const { return _loseReason; }

    bool HasUnbrokenIceCarrier() const;
    // Each unbroken ice carrier is asked to break once per level load, however
    // many frames the rescue lasts: its break takes a second to mark it broken.
    void BreakIceCarriers();

protected:
    void Inject(engine::IObjectResolver& resolver) override;
    void BuildMessages(engine::DisposableBag& bag) override;

private:
    bool _isLevelBuilt = false;
    Util::UniTimer _startCheckTimer;
    Util::UniTimer _canCompleteCarrierTimer;
    LoseReason _loseReason = LoseReason::ConveyorFull;
    std::shared_ptr<Level> _level;
    LoseConfig _loseConfig;
    IceBreakConfig _iceBreakConfig;
    std::shared_ptr<GameMachine> _gameMachine;
    engine::Handle<Conveyor> _conveyor;
    engine::ecs::Filter* _shownCarriers = nullptr;
    engine::ecs::Filter* _slots = nullptr;
    std::unordered_set<const IIceCarrier*> _breakRequested;
    mutable ColorCounts _colorCounts;
};

// Tells the revive state whether a revive can help, and applies one.
class ReviveSystem : public SystemBase {
public:
    // Only a remedy for the current lose reason is worth paying for.
    bool CanRevive() const;
    void OnRevive(const ReviveMessage& message);

protected:
    void Inject(engine::IObjectResolver& resolver) override;
    void BuildMessages(engine::DisposableBag& bag) override;

private:
    std::shared_ptr<ICapacityBooster> _capacityBooster;
    std::shared_ptr<LoseSystem> _loseSystem;
    std::shared_ptr<AnalyticsModule> _analyticsModule;
};

// Asks for the win state as soon as the board is clear.
class WinSystem : public SystemBase {
public:
    void OnUpdate(float deltaTime) override;
    void CheckCarrierBlockColors();
    // Blocks still to place, in whole carriers.
    int RemainingCarrierCount() const;
    // The board is built and its carriers filled.
    bool IsLevelBuilt() const { return _isLevelBuilt; }

protected:
    void Inject(engine::IObjectResolver& resolver) override;
    void BuildMessages(engine::DisposableBag& bag) override;

private:
    bool _isLevelBuilt = false;
    std::shared_ptr<GameMachine> _gameMachine;
    std::shared_ptr<Level> _level;
    engine::Handle<Conveyor> _conveyor;
};

}  // namespace tidewind
