/*
 * Decides on each update whether the level in play is lost or won, and applies a revive.
 * LoseSystem polls the board, stores the reason and either requests the revive state or sets the
 * ice carriers breaking. ReviveSystem reads that stored reason to tell whether a revive would
 * help, and answers a ReviveMessage with extra capacity or broken ice. WinSystem requests the win
 * state once the slots are empty and the carriers are settled. Both polling systems wait for
 * LevelBuildCompleteMessage, since a board still being filled could look stalled or cleared.
 */
#include "gameplay/outcome/outcome_systems.h"

#include "core/states/game_machine.h"
#include "data/remote/remote_config_module.h"
#include "engine/log/log.h"
#include "gameplay/blocks/block.h"
#include "gameplay/carriers/carrier.h"
#include "gameplay/conveyor/conveyor.h"
#include "gameplay/conveyor/conveyor_slot.h"
#include "gameplay/level/level.h"
#include "gameplay/level/level_messages.h"
#include "gameplay/transfer/transfer_messages.h"
#include "services/analytics/analytics_module.h"

namespace tidewind {
namespace {
constexpr const char* PlayingState = "GamePlayingState";

// The level's number as the player sees it.
int LevelNumber(const std::shared_ptr<Level>& level) {
    // Index counts from 0, so index 4 reads as level 5; 0 means there is no level.
    return level ? level->Index + 1 : 0;
}

const char* ReasonName(LoseReason reason) {
    return reason == LoseReason::ConveyorFull ? "ConveyorFull" : "CantCompleteCarrier";
}

// Shown carriers in store order; stops when fn returns true.
template <class F>
bool AnyShownCarrier(engine::ecs::World& world, F&& fn) {
    auto& views = world.GetPool<CarrierView>();
    auto& enabled = world.GetPool<Enabled>();
    for (int i = 0; i < views.Count(); ++i) {
        int e = views.EntityAt(i);
        if (enabled.Has(e) && fn(views.Get(e).Behaviour)) return true;
    }
    return false;
}

template <class F>
bool AnySlot(engine::ecs::World& world, F&& fn) {
    auto& views = world.GetPool<ConveyorSlotView>();
    for (int i = 0; i < views.Count(); ++i)
        if (fn(views.Get(views.EntityAt(i)).Behaviour)) return true;
    return false;
}
}  // namespace

void LoseSystem::Inject(engine::IObjectResolver& resolver) {
    _level = resolver.TryResolve<Level>();
    if (auto remote = resolver.TryResolve<RemoteConfigModule>()) {
        _loseConfig = remote->GetDataClassNew<LoseConfig>();
        _iceBreakConfig = remote->GetDataClassNew<IceBreakConfig>();
    }
    _gameMachine = resolver.TryResolve<GameMachine>();
    _conveyor = resolver.TryResolve<Conveyor>().get();
}

void LoseSystem::BuildMessages(engine::DisposableBag& bag) {
    Subscribe<LevelBuildCompleteMessage>(bag,
                                         [this](const LevelBuildCompleteMessage&) { _isLevelBuilt = true; });
    // the next attempt of the level rotates its colours
    Subscribe<LevelLoseMessage>(bag, [this](const LevelLoseMessage&) {
        if (_level) _level->LoseCount.Set(_level->LoseCount.Value() + 1);
    });
}

void LoseSystem::OnUpdate(float) {
    if (!_gameMachine || !_gameMachine->IsInState(PlayingState)) {
        // Restarted on each update outside play, so the checks begin only StartCheckSeconds after
        // play starts or resumes, not on the first frame back.
        _startCheckTimer = Util::UniTimer(StartCheckSeconds);
        return;
    }
    if (_startCheckTimer.IsRunning() || !_isLevelBuilt) return;

    bool full = IsConveyorFull();
    // Each update on which a carrier can still be completed restarts the three seconds, so a stall
    // must last that long without a break. A full conveyor is acted on at once.
    if (CanCompleteCarrier()) _canCompleteCarrierTimer = Util::UniTimer(CanCompleteCarrierSeconds);
    if (!full && !_canCompleteCarrierTimer.IsExpired()) return;

    // Full wins when both reasons hold. The reason is stored before the state request because
    // CanRevive reads it through GetLoseReason.
    _loseReason = full ? LoseReason::ConveyorFull : LoseReason::CantCompleteCarrier;
    if (full || _iceBreakConfig.BreakFail) {
        engine::Log::Info("[LoseSystem] Level {} lost: {}", LevelNumber(_level), ReasonName(_loseReason));
        _gameMachine->RequestStateChange(std::string("GameReviveState"));
        return;
    }
    BreakIceCarriers();
}

bool LoseSystem::CanTransferBlockTo(const Carrier* carrier, Block* element) const {
    return carrier->CanBeginTransfer() && carrier->CanTransferBlock(element) && !carrier->IsFull() &&
           element->IsCompatibleWith(*carrier);
}

// Works in two steps: a block that can still move, or one still being added, rules out a full
// conveyor; only then are occupied slots compared with the total. With 10 slots in total, 10
// occupied is full and 9 is not.
bool LoseSystem::IsConveyorFull() const {
    auto* conveyor = _conveyor.Get();
    if (!conveyor) return false;
    auto& world = World();
    auto& lastCarriers = world.GetPool<BlockLastCarrier>();
    bool movable = AnySlot(world, [&](ConveyorSlot* slot) {
        if (slot->IsElementBeingAdded()) return true;
        // FailOnFull leaves the slot counts to decide, without looking for a carrier that could
        // take a block.
        if (_loseConfig.FailOnFull) return false;
        for (auto* block : slot->GetElements()) {
            Carrier* better = nullptr;
            AnyShownCarrier(world, [&](Carrier* c) {
                if (c->IsBetterCarrier(block)) better = c;
                return better != nullptr;
            });
            if (better) {
                // A better carrier is the block's only candidate: if it cannot take the block now,
                // the other carriers are not tried.
                if (CanTransferBlockTo(better, block)) return true;
                continue;
            }
            // the carrier the block has just left does not count as a way out
            Carrier* left =
                lastCarriers.Has(block->Entity()) ? lastCarriers.Get(block->Entity()).carrier : nullptr;
            if (AnyShownCarrier(world, [&](Carrier* c) { return c != left && CanTransferBlockTo(c, block); }))
                return true;
        }
        return false;
    });
    if (movable) return false;
    int normal = conveyor->GetTotalSlotCount(true);
    // a conveyor without slots holds nothing and cannot fill up
    return normal > 0 && conveyor->GetOccupiedSlotCount(false) >= normal;
}

// Returns the colour's count with this block included: red, red, blue give 1, 2, 1.
int LoseSystem::IncrementColorCount(ColorCounts& colors, const Block* block) {
    const auto color = block->GetColorType();
    for (auto& [c, n] : colors)
        if (c == color) return ++n;
    colors.emplace_back(color, 1);
    return 1;
}

// Tallies colours over the shown carriers, then over the slots in the same list, so counts add up
// across both. With a MaxBlockCount of 3, two reds in a carrier and one in a slot are enough.
// Without a conveyor the limit is 0 and the first block counted meets it.
bool LoseSystem::CanCompleteCarrier() const {
    auto* conveyor = _conveyor.Get();
    int max = conveyor ? conveyor->Numbers.MaxBlockCount : 0;
    auto& world = World();
    auto& colors = _colorCounts;
    colors.clear();
    int sum = 0;
    bool can = AnyShownCarrier(world, [&](Carrier* carrier) {
        if (carrier->IsComplete()) return false;
        // Counted before the transfer test, so blocks in a carrier that cannot transfer yet still
        // show that the board is not empty.
        sum += static_cast<int>(carrier->GetBlocks().size());
        if (!carrier->CanBeginTransfer() || carrier->IsEmpty()) return false;
        for (auto* block : carrier->GetBlocks()) {
            if (block->CanBlockToLoseSystem()) return true;
            if (IncrementColorCount(colors, block) >= max) return true;
        }
        return false;
    });
    if (can) return true;
    can = AnySlot(world, [&](ConveyorSlot* slot) {
        for (auto* block : slot->GetElements())
            if (IncrementColorCount(colors, block) >= max) return true;
        return false;
    });
    if (can) return true;
    // An empty board is no stall. Blocks held only by carriers that cannot transfer make sum
    // positive and the answer false.
    return sum == 0 && colors.empty();
}

bool LoseSystem::HasUnbrokenIceCarrier() const {
    auto& ice = World().GetPool<IceCarrierView>();
    for (int i = 0; i < ice.Count(); ++i) {
        auto* carrier = ice.Get(ice.EntityAt(i)).Behaviour;
        // A carrier already asked to break no longer counts, even while its break is running, so a
        // revive is not offered for it.
        if (carrier && !carrier->IsBroken() && !_breakRequested.contains(carrier)) return true;
    }
    return false;
}

void LoseSystem::BreakIceCarriers() {
    auto& ice = World().GetPool<IceCarrierView>();
    for (int i = 0; i < ice.Count(); ++i) {
        auto* carrier = ice.Get(ice.EntityAt(i)).Behaviour;
        // The insert both tests and records the request, so it comes last: a null or broken
        // carrier is never filed.
        if (!carrier || carrier->IsBroken() || !_breakRequested.insert(carrier).second) continue;
        carrier->Break();
    }
}

void ReviveSystem::Inject(engine::IObjectResolver& resolver) {
    _capacityBooster = resolver.TryResolve<ICapacityBooster>();
    _loseSystem = resolver.TryResolve<LoseSystem>();
    _analyticsModule = resolver.TryResolve<AnalyticsModule>();
}

void ReviveSystem::BuildMessages(engine::DisposableBag& bag) {
    Subscribe<ReviveMessage>(bag, [this](const ReviveMessage& message) { OnRevive(message); });
}

bool ReviveSystem::CanRevive() const {
    if (!_loseSystem) return false;
    // a spare carrier answers a full conveyor, breaking ice answers a stall;
    // neither helps the other reason, so it is not offered for it
    if (_loseSystem->GetLoseReason() == LoseReason::ConveyorFull)
        return _capacityBooster && _capacityBooster->HasCapacityCarrier();
    return _loseSystem->HasUnbrokenIceCarrier();
}

void ReviveSystem::OnRevive(const ReviveMessage& message) {
    if (_analyticsModule) _analyticsModule->UseEgp({message.RewardedVideo});
    if (message.LoseReason == LoseReason::CantCompleteCarrier) {
        if (_loseSystem) _loseSystem->BreakIceCarriers();
    } else if (_capacityBooster) {
        _capacityBooster->IncreaseCapacity();
    }
}

void WinSystem::Inject(engine::IObjectResolver& resolver) {
    _gameMachine = resolver.TryResolve<GameMachine>();
    _level = resolver.TryResolve<Level>();
    _conveyor = resolver.TryResolve<Conveyor>().get();
}

void WinSystem::BuildMessages(engine::DisposableBag& bag) {
    Subscribe<LevelBuildCompleteMessage>(bag,
                                         [this](const LevelBuildCompleteMessage&) { _isLevelBuilt = true; });
}

void WinSystem::OnUpdate(float) {
    if (_gameMachine && _gameMachine->IsInState(PlayingState)) CheckCarrierBlockColors();
}

void WinSystem::CheckCarrierBlockColors() {
    if (!_isLevelBuilt || !_gameMachine) return;
    auto& world = World();
    if (AnySlot(world, [](ConveyorSlot* slot) { return slot->HasElement(); })) return;
    auto& views = world.GetPool<CarrierView>();
    for (int i = 0; i < views.Count(); ++i) {
        auto* carrier = views.Get(views.EntityAt(i)).Behaviour;
        // Hidden carriers count too, as Enabled is not checked here. One that holds blocks and
        // cannot complete puts off the win.
        if (!carrier->IsEmpty() && !carrier->CanComplete()) return;
    }
    if (_gameMachine->IsInState("GameWinState")) return;
    engine::Log::Info("[WinSystem] Level {} won", LevelNumber(_level));
    _gameMachine->RequestStateChange(std::string("GameWinState"));
}

int WinSystem::RemainingCarrierCount() const {
    auto* conveyor = _conveyor.Get();
    int max = conveyor ? conveyor->Numbers.MaxBlockCount : 0;
    if (max <= 0) return 0;
    auto& world = World();
    // A set, so a block listed by both a carrier and a slot counts once.
    std::unordered_set<const Block*> blocks;
    auto& views = world.GetPool<CarrierView>();
    for (int i = 0; i < views.Count(); ++i) {
        auto* carrier = views.Get(views.EntityAt(i)).Behaviour;
        if (carrier->IsEmpty() || carrier->IsComplete()) continue;
        blocks.insert(carrier->GetBlocks().begin(), carrier->GetBlocks().end());
    }
    AnySlot(world, [&](ConveyorSlot* slot) {
        blocks.insert(slot->GetElements().begin(), slot->GetElements().end());
        return false;
    });
    // Whole carriers only: 7 blocks with a max of 3 give 2.
    return static_cast<int>(blocks.size()) / max;
}

}  // namespace tidewind
