/*
 * Moves blocks from carriers onto conveyor slots and back into carriers. A tap on a carrier
 * becomes a BlockTransferMessage, which starts a coroutine that trims the carrier's run, hands the
 * blocks to slots and publishes the start and the completion. In the other direction, a passing
 * slot or a direct call offers blocks to a carrier, which examines them one at a time. The two
 * directions share the BlockTransferCarrier mark: sending sets it, and it keeps the source from
 * taking a block back until the block passes the carrier mapped as downstream, so that map has to
 * be built before blocks move. The next-transfer tags follow from the published messages.
 */
#include "gameplay/transfer/transfer_systems.h"

#include <algorithm>

#include "core/extensions/spline_extensions.h"
#include "core/states/game_machine.h"
#include "data/remote/remote_config_module.h"
#include "engine/async/loop_awaiters.h"
#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/spline/spline.h"
#include "gameplay/blocks/block.h"
#include "gameplay/carriers/carrier.h"
#include "gameplay/carriers/carrier_messages.h"
#include "gameplay/conveyor/conveyor.h"
#include "gameplay/conveyor/conveyor_slot.h"
#include "gameplay/level/level_messages.h"
#include "gameplay/transfer/transfer_messages.h"
#include "gameplay/transfer/transfer_rules.h"
#include "services/audio/audio_module.h"

namespace tidewind {

namespace {
engine::Transform* ProjectPointOf(Carrier* carrier) {
    // templates without a projection point project the carrier itself
    return carrier->TransferProjectPoint ? carrier->TransferProjectPoint : carrier->transform();
}

// TravelUnclamped leaves a travel of 0.01 or less where it starts, which would stack the slots of
// one hand-over on the same spot; this short step back is walked on the spline itself, wrapping
// over the start of the track.
double StepBack(engine::Spline& spline, double percent, float distance) {
    float moved = 0;
    double p = spline.Travel(percent, distance, engine::SplineDirection::Backward, &moved);
    // A step that runs off the start covers less than `distance`, and the rest is walked back from
    // the end: 0.004 units past the start, a step of 0.01 covers 0.004 and then 0.006 from percent
    // 1.0.
    if (moved < distance && p <= 0.0)
        p = spline.Travel(1.0, distance - moved, engine::SplineDirection::Backward);
    return p;
}
}  // namespace

void CarrierSelectSystem::BuildMessages(engine::DisposableBag& bag) {
    // Taps count from the first framing on: before it the player cannot see what they touch.
    Subscribe<CameraUpdateCompleteMessage>(bag,
                                           [this](const CameraUpdateCompleteMessage&) { _isFramed = true; });
    Subscribe<CarrierSelectMessage>(bag, [this](const CarrierSelectMessage& m) {
        if (!_isFramed || !m.carrier || m.carrier->IsComplete() || m.carrier->IsEmpty()) return;
        Publish(BlockTransferMessage{m.carrier});
    });
}

// Everything is resolved optionally. Without the remote module the config members keep their
// default values, and a missing ConveyorConfig is replaced by a default one, so later code reads
// it without a null check.
void BlockTransferSystem::Inject(engine::IObjectResolver& resolver) {
    _remoteConfigModule = resolver.TryResolve<RemoteConfigModule>();
    if (_remoteConfigModule) {
        _paceConfig = _remoteConfigModule->GetDataClassNew<PaceConfig>();
        _blockTransferConfig = _remoteConfigModule->GetDataClassNew<BlockTransferConfig>();
        _conveyorSystemConfig = _remoteConfigModule->GetDataClassNew<ConveyorSystemConfig>();
        _soundConfig = _remoteConfigModule->GetDataClassNew<SoundConfig>();
        _blockPhysicsConfig = _remoteConfigModule->GetDataClassNew<BlockPhysicsConfig>();
    }
    _conveyorConfig = resolver.TryResolve<ConveyorConfig>();
    if (!_conveyorConfig) _conveyorConfig = std::make_shared<ConveyorConfig>();
    _gameMachine = resolver.TryResolve<GameMachine>();
    _audioModule = resolver.TryResolve<AudioModule>();
    _conveyor = resolver.TryResolve<Conveyor>().get();
    // Slots tagged ExtraSlot are left out of this filter but counted by the next; ForEachSlot
    // picks between the two.
    _normalSlots = &World().GetFilter(engine::ecs::Inc<ConveyorSlotView>{}, engine::ecs::Exc<ExtraSlot>{});
    _allSlots = &World().GetFilter(engine::ecs::Inc<ConveyorSlotView>{});
}

void BlockTransferSystem::BuildMessages(engine::DisposableBag& bag) {
    // Each message starts its own detached run; the carrier checks at the top of the coroutine
    // turn away a second tap while blocks still move.
    Subscribe<BlockTransferMessage>(
        bag, [this](const BlockTransferMessage& m) { TransferBlocksToEmptySlots(m.carrier).Forget(); });
    Subscribe<LevelBuildCompleteMessage>(
        bag, [this](const LevelBuildCompleteMessage&) { OnLevelBuildComplete(); });
}

void BlockTransferSystem::Dispose() {
    SystemBase::Dispose();
    // The trigger handlers capture `this`, so they have to leave the spline before this system
    // goes. The spline they were added to is remembered, as the conveyor may no longer lead to it.
    if (auto* spline = _triggerSpline.Get()) spline->RemoveTriggerGroup(CarrierTriggerGroup);
}

void BlockTransferSystem::OnLevelBuildComplete() {
    SetRemoveTransferBlockTargets();
    // Read again here so that TrimBlocks works with the physics type in force when the level was
    // built, not the one at injection.
    if (_remoteConfigModule) _blockPhysicsConfig = _remoteConfigModule->GetDataClassNew<BlockPhysicsConfig>();
    // The downstream map is needed in both modes, because loose blocks carry transfer marks too;
    // spline triggers serve slots only.
    if (IsSlotMode()) AddCarrierTriggers();
}

engine::Spline* BlockTransferSystem::GetSpline() const {
    auto* conveyor = _conveyor.Get();
    return conveyor ? conveyor->GetSpline() : nullptr;
}

// Without a game machine this is false and carriers take nothing in. Sending blocks out does not
// ask it.
bool BlockTransferSystem::IsPlaying() const {
    return _gameMachine &&
           (_gameMachine->IsInState("GamePlayingState") || _gameMachine->IsInState("GameTutorialState"));
}

// Returning from `fn` only moves on to the next carrier; there is no early exit, so a caller that
// has its answer must keep a flag. The pool is walked live, so `fn` must not add or remove
// carriers.
template <class F>
void BlockTransferSystem::ForEachCarrier(F&& fn) {
    auto& views = World().GetPool<CarrierView>();
    for (int i = 0; i < views.Count(); ++i)
        if (auto* c = views.Get(views.EntityAt(i)).Behaviour) fn(c);
}

template <class F>
void BlockTransferSystem::ForEachSlot(bool withoutExtra, F&& fn) {
    auto* filter = withoutExtra ? _normalSlots : _allSlots;
    if (!filter) return;
    auto& views = World().GetPool<ConveyorSlotView>();
    filter->ForEach([&](int e) {
        if (auto* s = views.Get(e).Behaviour) fn(s);
    });
}

// The scan restarts from the first slot on every call, so a partly filled slot is found again
// until it has no space left.
ConveyorSlot* BlockTransferSystem::FindEmptySlot() {
    // the slot store's order, extras included
    auto& views = World().GetPool<ConveyorSlotView>();
    for (int i = 0; i < views.Count(); ++i)
        if (auto* s = views.Get(views.EntityAt(i)).Behaviour; s && s->HasSpace()) return s;
    return nullptr;
}

// Counts slots, not places: a slot with one place left adds as much as an empty one.
int BlockTransferSystem::FindEmptySlotCount(bool withoutExtra) {
    int n = 0;
    ForEachSlot(withoutExtra, [&](ConveyorSlot* s) { n += s->HasSpace() ? 1 : 0; });
    return n;
}

int BlockTransferSystem::GetConveyorBlockCount(bool withoutExtra) {
    int n = 0;
    ForEachSlot(withoutExtra, [&](ConveyorSlot* s) { n += static_cast<int>(s->GetElements().size()); });
    return n;
}

double BlockTransferSystem::ProjectEmptySlotPercent(Carrier* carrier) {
    auto* spline = GetSpline();
    return spline && carrier ? spline->Project(ProjectPointOf(carrier)->position(), 0.0, 1.0) : 0.0;
}

// The window reaches half of `distance` to each side of `start`, and only slots that hold a block
// count.
int BlockTransferSystem::FindClosestSlotCount(double start, float distance) {
    auto* spline = GetSpline();
    if (!spline) return 0;
    double from =
        Extensions::TravelUnclamped(*spline, start, distance / 2, engine::SplineDirection::Backward);
    double to = Extensions::TravelUnclamped(*spline, start, distance / 2, engine::SplineDirection::Forward);
    int n = 0;
    ForEachSlot(false, [&](ConveyorSlot* s) {
        auto* follower = s->Follower();
        if (s->HasElement() && follower && Extensions::IsInRange(*spline, follower->GetPercent(), from, to))
            ++n;
    });
    return n;
}

// Takes the largest single room, not the sum: rooms of 2 and 5 give 5, so a run of 8 that
// overfills the conveyor leaves 3 behind. `first` must not be null once another carrier is open to
// loans. A result of -1 makes TrimRemoveCount send the whole run, unless the conveyor is already
// at capacity.
int BlockTransferSystem::LoanRoomFor(Block* first) {
    auto* source = first ? first->Container() : nullptr;
    int room = -1;
    ForEachCarrier([&](Carrier* c) {
        if (c == source || c->IsFull() || c->IsEmpty() || c->GetNextColorType() != first->GetColorType())
            return;
        room = std::max(room, c->GetAvailableSpaceCount());
    });
    return room;
}

// Shortens the run from its back, where the deepest blocks are. Without a conveyor it empties the
// list, which makes the caller stop.
void BlockTransferSystem::TrimBlocks(std::vector<Block*>& blocks) {
    auto* conveyor = _conveyor.Get();
    if (!conveyor) {
        blocks.clear();
        return;
    }
    TrimInputs in;
    in.Physics = _blockPhysicsConfig.Type;
    in.LoanSystem = _conveyorSystemConfig.LoanSystem;
    in.BlockCount = static_cast<int>(blocks.size());
    in.SlotElementCount = conveyor->Numbers.SlotElementCount;
    in.GroupSlotCount = conveyor->Numbers.GroupSlotCount;
    // The limit leaves the extra slots out while the load below counts them in, so blocks resting
    // on extras use up normal capacity.
    in.NormalSlotCount = conveyor->GetTotalSlotCount(true);
    in.OccupiedSlots = conveyor->GetOccupiedSlotCount(false);
    in.FreeSlots = FindEmptySlotCount(false);
    in.ConveyorBlocks = GetConveyorBlockCount(false);
    if (!IsSlotMode() && in.LoanSystem && !blocks.empty()) in.LoanRoom = LoanRoomFor(blocks.front());
    // The count stays within 0..n, so this unsigned subtraction cannot wrap.
    blocks.resize(blocks.size() - TrimRemoveCount(in));
}

void BlockTransferSystem::PlayTransferSound() {
    if (!_audioModule || !_audioModule->Sounds) return;
    if (_soundConfig.Stack) {
        _audioModule->GetPlayer().WithVolumeScale(0.65f).Play(_audioModule->Sounds->CarrierTransferAb);
    } else {
        _audioModule->GetPlayer().Play(_audioModule->Sounds->CarrierTransfer);
    }
}

// Chooses slots and calls AddBlock for the whole run before anything is awaited, then waits for
// the landings. The messages are sent only if at least one block found a slot.
engine::Task<> BlockTransferSystem::TransferBlocksToEmptySlots(Carrier* carrier) {
    auto* conveyor = _conveyor.Get();
    auto* spline = GetSpline();
    if (!carrier || !conveyor || !spline) co_return;
    // A carrier that is still sending or receiving is left alone, so two runs cannot overlap on
    // it.
    if (!carrier->CanBeginTransfer() || carrier->IsTransferringOrAddingBlocks()) co_return;
    std::vector<Block*> blocks;
    carrier->FindNextTransferBlocks(blocks);
    TrimBlocks(blocks);
    if (blocks.empty()) co_return;
    PlayTransferSound();

    double percent = ProjectEmptySlotPercent(carrier);
    auto* slot = FindEmptySlot();
    float d = conveyor->SlotCollisionDistance;
    int depth = _conveyorConfig->ClosestSlotDepth;
    // In slot mode a crowded entry point refuses the run. With depth 3 and d 0.5 the window is 1.5
    // units, 0.75 to each side, and a fourth occupied slot inside it stops the transfer.
    if (IsSlotMode() && FindClosestSlotCount(percent, d * static_cast<float>(depth)) > depth) co_return;

    auto& last = World().GetPool<BlockLastCarrier>();
    // The entities are gathered first because Del changes the pool that is being walked.
    std::vector<int> marked;
    for (int i = 0; i < last.Count(); ++i) marked.push_back(last.EntityAt(i));
    for (int e : marked) last.Del(e);

    auto& transferCarrier = World().GetPool<BlockTransferCarrier>();
    // Only the blocks that found a slot leave; the rest stay and are not reported as gone.
    std::vector<Block*> moved;
    std::vector<engine::Task<>> tasks;
    for (auto* block : blocks) {
        if (!slot) break;
        if (!slot->HasSpace()) {
            slot = FindEmptySlot();
            // A new slot starts 0.01 behind the one just filled, so the slots of one run do not
            // share a spot.
            percent = StepBack(*spline, percent, 0.01f);
            if (!slot) break;
        }
        if (auto* follower = slot->Follower()) follower->SetPercent(percent);
        // The index counts blocks already handed over, so the first leaves without delay. With d
        // 0.6, speed 2, three blocks a slot and multiplier 1, the blocks follow each other by 0.1
        // s.
        float delay = TransferBlockDelay(static_cast<int>(moved.size()), d, conveyor->UnscaledSpeed,
                                         conveyor->Numbers.SlotElementCount,
                                         _paceConfig.BlockAnimationDurationMultiplier);
        tasks.push_back(slot->AddBlock(block, delay, true));
        // A block without a live entity still moves; it just carries no marks.
        if (int e = block->Entity(); e >= 0 && World().IsEntityAlive(e)) {
            last.Ensure(e).carrier = carrier;
            // Unlike BlockLastCarrier, this mark outlives the next transfer. WouldTakeAny drops it
            // at the downstream carrier.
            transferCarrier.Ensure(e).carrier = carrier;
        }
        moved.push_back(block);
    }
    if (moved.empty()) co_return;

    engine::Log::Info("[BlockTransferSystem] Carrier {} sends {} {} blocks", carrier->Entity(), moved.size(),
                      moved.front()->GetColorType().ToString());
    // The message gets its own copy of `moved`, since the list is needed again for the completion.
    // BlockNextTransferSystem clears the tags of these blocks on it.
    Publish(BlockTransferStartMessage{carrier, moved});
    carrier->BeginTransfer();
    try {
        auto all = engine::WhenAll(std::move(tasks));
        auto landed = engine::AttachExternalCancellation(std::move(all), SceneLoadToken);
        co_await landed;
        // The carrier stays between BeginTransfer and EndTransfer for another 0.1 s after the last
        // landing, counted in fixed-update time.
        auto settle = engine::Delay(0.1f, engine::DelayType::DeltaTime, engine::PlayerLoopTiming::FixedUpdate,
                                    SceneLoadToken);
        co_await settle;
    } catch (const engine::OperationCanceledException&) {
        // When the scene load token cancels the wait, the carrier is not touched again and no
        // completion is published.
        co_return;
    }
    // This comes before the completion message because Refresh, which answers it, looks for a next
    // run only on a carrier that is no longer transferring.
    carrier->EndTransfer();
    Publish(BlockTransferCompleteMessage{carrier, moved});
    Publish(BlockCarrierMeshUpdateMessage{carrier});
}

// Depends on where the carriers stand now, so it has to run again if they are moved or replaced.
// `carriers` and `percents` are filled in step and share one index.
void BlockTransferSystem::SetRemoveTransferBlockTargets() {
    _removeTransferBlockTarget.clear();
    auto* spline = GetSpline();
    if (!spline) return;
    std::vector<Carrier*> carriers;
    std::vector<double> percents;
    ForEachCarrier([&](Carrier* c) {
        carriers.push_back(c);
        percents.push_back(spline->Project(ProjectPointOf(c)->position(), 0.0, 1.0));
    });
    for (int i = 0; i < static_cast<int>(carriers.size()); ++i) {
        // The first search starts 1.5 units ahead, so a carrier standing almost level with this
        // one is not taken as its downstream neighbour.
        double reach =
            Extensions::TravelUnclamped(*spline, percents[i], 1.5f, engine::SplineDirection::Forward);
        int target = FindDownstreamTarget(percents, i, reach);
        _removeTransferBlockTarget[carriers[i]] = target >= 0 ? carriers[target] : nullptr;
    }
}

// An unknown carrier and one without a neighbour both give null, which matches no carrier, so
// marks naming them are not dropped on a pass.
Carrier* BlockTransferSystem::GetRemoveTransferBlockTarget(Carrier* carrier) const {
    auto it = _removeTransferBlockTarget.find(carrier);
    return it == _removeTransferBlockTarget.end() ? nullptr : it->second;
}

void BlockTransferSystem::AddCarrierTriggers() {
    auto* spline = GetSpline();
    if (!spline) return;
    // built once per level; a second build replaces the first
    spline->RemoveTriggerGroup(CarrierTriggerGroup);
    _triggerSpline = spline;
    // Each carrier gets two triggers with the same handler, one upstream and one at its own point,
    // so a slot that gave nothing at the first is examined again at the second.
    ForEachCarrier([&](Carrier* c) {
        double p = spline->Project(ProjectPointOf(c)->position(), 0.0, 1.0);
        double before = Extensions::TravelUnclamped(*spline, p, _conveyorConfig->CarrierTriggerOffset,
                                                    engine::SplineDirection::Backward);
        auto handler = [this, c](engine::SplineFollower& user) { HandleCarrierTrigger(user, c); };
        spline->AddTrigger(p, handler, CarrierTriggerGroup);
        spline->AddTrigger(before, handler, CarrierTriggerGroup);
    });
}

void BlockTransferSystem::HandleCarrierTrigger(engine::SplineFollower& splineUser, Carrier* carrier) {
    if (!IsPlaying()) return;
    if (!carrier || !carrier->gameObject() || !carrier->gameObject()->activeInHierarchy()) return;
    auto* slot = splineUser.gameObject() ? splineUser.gameObject()->GetComponent<ConveyorSlot>() : nullptr;
    // A slot whose block is still on its way in is passed over, even if it holds others.
    if (!slot || slot->IsElementBeingAdded() || !slot->HasElement()) return;
    HandleCarrierTrigger(carrier, slot->GetElements());
}

// Loose blocks enter here directly, so the playing and active checks of the overload above are
// made again in WouldTakeAny.
void BlockTransferSystem::HandleCarrierTrigger(Carrier* carrier, const std::vector<Block*>& blocks) {
    // Most passes take nothing in: those end here, without a copy or a task, as TakeBlocks would.
    if (!WouldTakeAny(carrier, blocks)) return;
    // the slot's list shrinks as blocks are taken: the intake walks its own copy
    TakeBlocks(carrier, blocks).Forget();
}

// TakeBlocks up to its first AddBlock, without taking: the pass's marks are dropped all the same.
bool BlockTransferSystem::WouldTakeAny(Carrier* carrier, const std::vector<Block*>& blocks) {
    if (!IsPlaying() || !carrier) return false;
    auto& transferCarrier = World().GetPool<BlockTransferCarrier>();
    // A block sent by A, whose downstream carrier is B, loses its mark when it passes B, and A may
    // take it on the next lap. This runs before the active and full checks, so a B that can take
    // nothing still clears it.
    for (auto* b : blocks)
        if (HasTransferMark(b) &&
            GetRemoveTransferBlockTarget(transferCarrier.Get(b->Entity()).carrier) == carrier)
            transferCarrier.Del(b->Entity());
    if (!carrier->gameObject() || !carrier->gameObject()->activeInHierarchy()) return false;
    // The list is walked from its back, in the same order as TakeBlocks, so both reach the same
    // first block.
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
        switch (ExamineForIntake(carrier, *it)) {
            case IntakeStep::Skip:
                continue;
            case IntakeStep::Take:
                return true;
            // With nothing taken yet, both answers mean that this pass yields no block.
            case IntakeStep::Stop:
            case IntakeStep::Abort:
                return false;
        }
    }
    return false;
}

// The entity is checked before the pool is asked, so a block without a live one counts as
// unmarked.
bool BlockTransferSystem::HasTransferMark(Block* block) {
    int e = block->Entity();
    return e >= 0 && World().IsEntityAlive(e) && World().GetPool<BlockTransferCarrier>().Has(e);
}

BlockTransferSystem::IntakeStep BlockTransferSystem::ExamineForIntake(Carrier* carrier, Block* block) {
    // Skip rather than Stop, because deeper blocks in the same slot may come from another carrier.
    if (HasTransferMark(block) &&
        World().GetPool<BlockTransferCarrier>().Get(block->Entity()).carrier == carrier)
        return IntakeStep::Skip;
    // These conditions concern the carrier and not the block, so looking at further blocks would
    // not help.
    if (carrier->IsFull() || !carrier->CanBeginTransfer()) return IntakeStep::Stop;
    // The colour test comes first, which spares the walk over all carriers in HasBetterCarrier for
    // blocks that cannot fit anyway.
    if (!block->IsCompatibleWith(*carrier) || HasBetterCarrier(carrier, block) ||
        !carrier->CanTransferBlock(block))
        return IntakeStep::Skip;
    // a carrier still emptying takes nothing
    return carrier->IsTransferring() ? IntakeStep::Abort : IntakeStep::Take;
}

// Started by HandleCarrierTrigger once WouldTakeAny has dropped the pass's marks and found a block to take.
engine::Task<> BlockTransferSystem::TakeBlocks(Carrier* carrier, std::vector<Block*> blocks) {
    if (!IsPlaying() || !carrier) co_return;
    if (!carrier->gameObject() || !carrier->gameObject()->activeInHierarchy()) co_return;

    auto* conveyor = _conveyor.Get();
    float d = conveyor ? conveyor->SlotCollisionDistance : 0.0f;
    // Without a conveyor the speed is 0 and IntakeBlockDelay returns 0, so the blocks jump
    // together.
    float speed = conveyor ? conveyor->Speed : 0.0f;
    std::vector<engine::Task<>> tasks;
    int examined = 0;
    // Skipped blocks count too, so the wait follows a block's place in the slot: with d 0.6 and
    // speed 2, taking the first and third gives waits of 0 and 0.3 s.
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it, ++examined) {
        // The carrier is asked afresh for every block, as the AddBlock calls before it may have
        // filled it.
        const auto step = ExamineForIntake(carrier, *it);
        if (step == IntakeStep::Skip) continue;
        if (step == IntakeStep::Stop) break;
        if (step == IntakeStep::Abort) co_return;
        tasks.push_back(carrier->AddBlock(*it, IntakeBlockDelay(examined, d, speed), true));
    }
    if (tasks.empty()) co_return;
    Publish(CarrierTriggerStartMessage{carrier});
    try {
        auto all = engine::WhenAll(std::move(tasks));
        auto landed = engine::AttachExternalCancellation(std::move(all), SceneLoadToken);
        co_await landed;
    } catch (const engine::OperationCanceledException&) {
        co_return;
    }
    Publish(CarrierTriggerCompleteMessage{carrier});
}

// The first carrier that claims the block through IsBetterCarrier wins outright. Otherwise the
// fullest single-colour carrier of the block's colour wins, and a tie goes to the reference:
// against 4 blocks of its own, another carrier with 4 loses and one with 5 wins.
bool BlockTransferSystem::HasBetterCarrier(Carrier* referenceCarrier, Block* block) {
    Carrier* best = nullptr;
    int bestCount = 0;
    bool claimed = false;
    ForEachCarrier([&](Carrier* c) {
        if (claimed || !c->CanTransferBlock(block)) return;
        if (c->IsBetterCarrier(block)) {
            best = c;
            claimed = true;
            return;
        }
        // With this setting only a claim can beat the reference; block counts are not compared.
        if (_blockTransferConfig.FirstAvailable) return;
        if (c->IsEmpty() || c->IsFull() || !c->CanBeginTransfer() || !c->AreAllBlocksSameColor() ||
            c->GetNextColorType() != block->GetColorType())
            return;
        int k = static_cast<int>(c->GetBlocks().size());
        if (k > bestCount || (k == bestCount && c == referenceCarrier)) {
            best = c;
            bestCount = k;
        }
    });
    // If no carrier qualifies, the reference is not held back.
    return best && best != referenceCarrier;
}

void BlockNextTransferSystem::BuildMessages(engine::DisposableBag& bag) {
    Subscribe<LevelAnimationEnterCompleteMessage>(
        bag, [this](const LevelAnimationEnterCompleteMessage&) { OnEnterComplete().Forget(); });
    Subscribe<CarrierAddBlockMessage>(bag, [this](const CarrierAddBlockMessage& m) {
        // Blocks added before the level has finished entering are ignored here, since
        // OnEnterComplete refreshes all carriers afterwards.
        if (_isBlockCreateComplete) Refresh(m.carrier);
    });
    Subscribe<BlockTransferStartMessage>(bag, [this](const BlockTransferStartMessage& m) {
        // The sent blocks have left the carrier's list, so Refresh would not reach them and their
        // tags are cleared one by one.
        for (auto* block : m.Blocks) Mark(m.carrier, block, false);
    });
    Subscribe<BlockTransferCompleteMessage>(
        bag, [this](const BlockTransferCompleteMessage& m) { Refresh(m.carrier); });
}

engine::Task<> BlockNextTransferSystem::OnEnterComplete() {
    try {
        auto frame = engine::NextFrame(SceneLoadToken);
        co_await frame;
    } catch (const engine::OperationCanceledException&) {
        co_return;
    }
    // Set before the refreshes, so a block added by a subscriber during them is not missed.
    _isBlockCreateComplete = true;
    auto& views = World().GetPool<CarrierView>();
    // Refresh publishes messages whose subscribers may change the pool, so the carriers are copied
    // out first. Null entries are harmless, as Refresh returns on them.
    std::vector<Carrier*> carriers;
    for (int i = 0; i < views.Count(); ++i) carriers.push_back(views.Get(views.EntityAt(i)).Behaviour);
    for (auto* c : carriers) Refresh(c);
}

void BlockNextTransferSystem::Refresh(Carrier* carrier) {
    if (!carrier) return;
    std::vector<Block*> next;
    // While blocks are moving `next` stays empty, which clears the tag on every block of the
    // carrier; the refresh on completion sets it again.
    if (!carrier->IsTransferringOrAddingBlocks()) carrier->FindNextTransferBlocks(next);
    // a copy: a subscriber may move blocks
    auto blocks = carrier->GetBlocks();
    for (auto* block : blocks) Mark(carrier, block, std::find(next.begin(), next.end(), block) != next.end());
}

// Sets or clears the tag and then publishes in either case, even if nothing changed or the block
// has no live entity, so subscribers must accept repeats.
void BlockNextTransferSystem::Mark(Carrier* carrier, Block* block, bool isNext) {
    if (!block) return;
    int e = block->Entity();
    if (e >= 0 && World().IsEntityAlive(e)) {
        auto& tags = World().GetPool<BlockNextTransfer>();
        if (isNext) {
            tags.Ensure(e);
        } else {
            tags.Del(e);
        }
    }
    Publish(BlockNextTransferUpdateMessage{carrier, block, isNext});
}

}  // namespace tidewind
