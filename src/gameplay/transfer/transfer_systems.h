#pragma once
// The main move: a tap sends a carrier's top run onto the conveyor, passing slots hand
// blocks back to carriers, and the blocks that leave at the next tap carry a mark.
#include <memory>
#include <unordered_map>
#include <vector>

#include "data/remote/remote_configs.h"
#include "engine/async/task.h"
#include "engine/di/container_builder.h"
#include "engine/object/object.h"
#include "gameplay/config/gameplay_configs.h"
#include "gameplay/level/system_base.h"
#include "gameplay/transfer/carrier_intake.h"

namespace tidewind {

class AudioModule;
class Block;
class Carrier;
class Conveyor;
class ConveyorSlot;
class GameMachine;
class RemoteConfigModule;
namespace engine {
class Spline;
class SplineFollower;
}  // namespace engine

// A tap on a carrier that still has blocks to give asks for a transfer.
class CarrierSelectSystem : public SystemBase {
protected:
    void BuildMessages(engine::DisposableBag& bag) override;

private:
    bool _isFramed = false;
};

class BlockTransferSystem : public SystemBase, public ICarrierIntake {
public:
    using Interfaces = engine::TypeList<ICarrierIntake>;
    // The spline trigger group the slot-mode carrier triggers live in.
    static constexpr int CarrierTriggerGroup = 104;

    void HandleCarrierTrigger(Carrier* carrier, const std::vector<Block*>& blocks) override;
    // A slot riding past one of the carrier's spline triggers (slot mode).
    void HandleCarrierTrigger(engine::SplineFollower& splineUser, Carrier* carrier);
    bool HasBetterCarrier(Carrier* referenceCarrier, Block* block);
    void TrimBlocks(std::vector<Block*>& blocks);
    ConveyorSlot* FindEmptySlot();
    int FindEmptySlotCount(bool withoutExtra);
    int GetConveyorBlockCount(bool withoutExtra);
    double ProjectEmptySlotPercent(Carrier* carrier);
    int FindClosestSlotCount(double start, float distance);
    // The next carrier downstream, none for a carrier alone on the board.
    Carrier* GetRemoveTransferBlockTarget(Carrier* carrier) const;
    engine::Task<> TransferBlocksToEmptySlots(Carrier* carrier);
    void Dispose() override;

protected:
    void Inject(engine::IObjectResolver& resolver) override;
    void BuildMessages(engine::DisposableBag& bag) override;

private:
    void OnLevelBuildComplete();
    void SetRemoveTransferBlockTargets();
    void AddCarrierTriggers();
    engine::Task<> TakeBlocks(Carrier* carrier, std::vector<Block*> blocks);
    bool WouldTakeAny(Carrier* carrier, const std::vector<Block*>& blocks);
    // What a pass of the intake does with one block, in the pass's order.
    enum class IntakeStep { Skip, Stop, Abort, Take };
    IntakeStep ExamineForIntake(Carrier* carrier, Block* block);
    bool HasTransferMark(Block* block);
    bool IsPlaying() const;
    bool IsSlotMode() const { return _blockPhysicsConfig.Type == PhysicsType::None; }
    void PlayTransferSound();
    engine::Spline* GetSpline() const;
    int LoanRoomFor(Block* first);
    template <class F>
    void ForEachCarrier(F&& fn);
    template <class F>
    void ForEachSlot(bool withoutExtra, F&& fn);

    std::unordered_map<Carrier*, Carrier*> _removeTransferBlockTarget;
    engine::ecs::Filter* _normalSlots = nullptr;
    engine::ecs::Filter* _allSlots = nullptr;
    PaceConfig _paceConfig;
    BlockTransferConfig _blockTransferConfig;
    ConveyorSystemConfig _conveyorSystemConfig;
    SoundConfig _soundConfig;
    BlockPhysicsConfig _blockPhysicsConfig;
    std::shared_ptr<RemoteConfigModule> _remoteConfigModule;
    std::shared_ptr<ConveyorConfig> _conveyorConfig;
    std::shared_ptr<GameMachine> _gameMachine;
    std::shared_ptr<AudioModule> _audioModule;
    engine::Handle<Conveyor> _conveyor;
    engine::Handle<engine::Spline> _triggerSpline;
};

// Keeps the marks on the blocks that leave at each carrier's next tap.
class BlockNextTransferSystem : public SystemBase {
public:
    void Refresh(Carrier* carrier);

protected:
    void BuildMessages(engine::DisposableBag& bag) override;

private:
    engine::Task<> OnEnterComplete();
    void Mark(Carrier* carrier, Block* block, bool isNext);

    bool _isBlockCreateComplete = false;
};

}  // namespace tidewind
