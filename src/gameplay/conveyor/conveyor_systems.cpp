/*
 * Creates the conveyor's slots when a level is built and then steers them on each update. The
 * create system rents the slots at once and spaces them a frame later. The link system sorts the
 * slots along the spline and records neighbours and gaps; the group system reads those links to
 * number runs of touching, compatible slots; the merge system reads both and speeds up a run that
 * has a matching one ahead. These three need to run in that order to work on the same positions.
 * The speed system turns occupancy, input and game state into the conveyor's speed scale.
 */
#include "gameplay/conveyor/conveyor_systems.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/input/touch_input.h"
#include "core/extensions/spline_extensions.h"
#include "core/prefs/prefs.h"
#include "core/states/game_machine.h"
#include "data/remote/remote_config_module.h"
#include "engine/async/loop_awaiters.h"
#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/spline/spline.h"
#include "gameplay/carriers/carrier.h"
#include "gameplay/conveyor/conveyor.h"
#include "gameplay/conveyor/conveyor_messages.h"
#include "gameplay/conveyor/conveyor_slot.h"
#include "gameplay/level/level_messages.h"
#include "services/pools/prefab_module.h"

namespace tidewind {

using engine::Log;

void ConveyorSlotCreateSystem::Inject(engine::IObjectResolver& resolver) {
    _conveyor = resolver.TryResolve<Conveyor>().get();
    _conveyorConfig = resolver.TryResolve<ConveyorConfig>();
    _blockConfig = resolver.TryResolve<BlockConfig>();
    _remoteConfigModule = resolver.TryResolve<RemoteConfigModule>();
    _prefabModule = resolver.TryResolve<PrefabModule>();
}

void ConveyorSlotCreateSystem::BuildMessages(engine::DisposableBag& bag) {
    Subscribe<LevelBuildCompleteMessage>(
        bag, [this](const LevelBuildCompleteMessage&) { OnLevelBuildComplete(); });
}

// The slots exist before the handler returns, so no later subscriber of the build message
// ever sees an empty conveyor reading as full.
void ConveyorSlotCreateSystem::OnLevelBuildComplete() {
    auto* conveyor = _conveyor.Get();
    auto* spline = conveyor ? conveyor->GetSpline() : nullptr;
    if (!conveyor || !spline || !_conveyorConfig) {
        Log::Error(
            "[ConveyorSlotCreateSystem] No conveyor, spline or ConveyorConfig: the level has no slots");
        return;
    }
    auto pace = _remoteConfigModule ? _remoteConfigModule->GetDataClassNew<PaceConfig>() : PaceConfig{};
    auto system = _remoteConfigModule ? _remoteConfigModule->GetDataClassNew<ConveyorSystemConfig>()
                                      : ConveyorSystemConfig{};
    float length = spline->CalculateLength();
    int g = conveyor->Numbers.GroupSlotCount;
    int n = conveyor->Numbers.SlotCount;
    float d = _conveyorConfig->SlotCollisionDistance;
    // How many slots the track has room for, then rounded to whole groups. A length of 50 and d =
    // 0.8 give 62; with g = 4 the remainder 2 is exactly half, so k becomes 64. It feeds the speed
    // only, not the number of slots created.
    int k = d > 0 ? static_cast<int>(std::floor(length / d)) : 0;
    k = NormalizeSlotCount(k, g);
    // Set before the slots are created, because a follower copies the conveyor's Speed when it is
    // handed over.
    conveyor->SetSpeed(ConveyorBaseSpeed(_conveyorConfig->Speed, k, g, n, pace.ConveyorSpeedMultiplier));

    int total = std::max(0, g * n);
    auto* parent = spline->transform();
    int created = 0;
    // Only slots really created count, since the total later divides the track length; g = 4 and n
    // = 5 ask for 20.
    for (int i = 0; i < total; ++i) created += CreateConveyorSlot(parent) ? 1 : 0;
    total = created;
    if (system.LoanSystem) {
        // Loan slots join the total and so share the spacing, but their ExtraSlot tag keeps them
        // out of the counts taken without extras, which the speed rules use.
        int extra = std::max(0, _conveyorConfig->LoanSystemSlotCount * g);
        for (int i = 0; i < extra; ++i) {
            auto* slot = CreateConveyorSlot(parent);
            if (!slot) continue;
            if (slot->Entity() >= 0) World().GetPool<ExtraSlot>().Ensure(slot->Entity());
            ++total;
        }
    }
    SpaceSlots(total, length).Forget();
}

engine::Task<> ConveyorSlotCreateSystem::SpaceSlots(int total, float length) {
    try {
        // The task was let go with Forget, so no caller awaits it: a scene ending during this
        // frame has to be caught here.
        co_await engine::NextFrame(SceneLoadToken);
    } catch (const engine::OperationCanceledException&) {
        co_return;
    }
    auto* conveyor = _conveyor.Get();
    auto* spline = conveyor ? conveyor->GetSpline() : nullptr;
    if (!conveyor || !spline) co_return;
    auto system = _remoteConfigModule ? _remoteConfigModule->GetDataClassNew<ConveyorSystemConfig>()
                                      : ConveyorSystemConfig{};
    float s = total > 0 ? length / static_cast<float>(total) : 0.0f;
    // With length 50 and 25 slots s is 2, an even spread along the track. Without AdaptiveSize and
    // with a collision distance of 0.8 it drops to 0.8, so the slots sit in a row from the start
    // and leave the rest open. A track too short for that still squeezes s further.
    if (!system.AdaptiveSize) s = std::min(_conveyorConfig->SlotCollisionDistance, s);
    for (int i = 0; i < static_cast<int>(_slots.size()) && i < total; ++i)
        _slots[i]->SetPercent(
            spline->Travel(0.0, s * static_cast<float>(i), engine::SplineDirection::Forward));
    // The spacing really used becomes the distance from which the group system judges touching.
    // Both it and the positions are in place before the message goes out.
    conveyor->SetCollisionDistance(s);
    Publish(SlotCreateCompleteMessage{});
}

// Rents one slot and hands its follower to the conveyor. Null means failure, and the callers leave
// it out of their totals; a rented object that lacks the needed parts goes back to the pool first.
ConveyorSlot* ConveyorSlotCreateSystem::CreateConveyorSlot(engine::Transform* parent) {
    if (!_conveyorConfig->SlotPrefab.Get() || !_prefabModule) {
        Log::Error("[ConveyorSlotCreateSystem] No slot template (ConveyorConfig.SlotPrefab) or no pools");
        return nullptr;
    }
    auto* go = _prefabModule->Rent(_conveyorConfig->SlotPrefab.Get(), parent);
    auto* slot = go->GetComponent<ConveyorSlot>();
    auto* follower = slot ? slot->Follower() : nullptr;
    if (!follower) {
        Log::Error("[ConveyorSlotCreateSystem] The slot template has no ConveyorSlot with a SplineFollower");
        _prefabModule->Return(go);
        return nullptr;
    }
    // In slot mode the blocks ride their slots, so the slots follow the conveyor's speed rules
    // and the closing-up offsets; in the physics modes a slot only marks where blocks land.
    if (_conveyor->GetPhysicsType() == PhysicsType::None)
        _conveyor->AddFollower(follower);
    else
        _conveyor->UpdateFollower(follower);
    // SpaceSlots lays the slots out in this order, so loan slots come after the regular ones.
    _slots.push_back(follower);
    return slot;
}

void ConveyorSpeedSystem::Inject(engine::IObjectResolver& resolver) {
    _conveyor = resolver.TryResolve<Conveyor>().get();
    _remoteConfigModule = resolver.TryResolve<RemoteConfigModule>();
    _gameMachine = resolver.TryResolve<GameMachine>();
    if (_remoteConfigModule) _paceConfig = _remoteConfigModule->GetDataClassNew<PaceConfig>();
    _carriers = &World().GetFilter(engine::ecs::Inc<CarrierView, Enabled>{});
}

bool ConveyorSpeedSystem::IsLastCarrier() {
    if (!_carriers) return false;
    auto& views = World().GetPool<CarrierView>();
    int open = 0;
    _carriers->ForEach([&](int e) {
        auto* c = views.Get(e).Behaviour;
        // Open means not complete and not idle with nothing in it. Of three carriers, one
        // complete, one empty and idle and one still holding blocks, one is open and the result is
        // true; none open gives false.
        if (!c->IsComplete() && !(c->IsEmpty() && !c->IsTransferringOrAddingBlocks())) ++open;
    });
    return open == 1;
}

// A finger held on the board (not on the screens) past a tap's time.
bool ConveyorSpeedSystem::IsHoldInputActive() const {
    if (!_paceConfig.HoldToSpeed) return false;
    for (const auto& finger : engine::TouchInput::Fingers()) {
        if (finger.IsOverGui() || finger.StartedOverGui) continue;
        // The first finger that is on the board decides; later ones are not looked at.
        return !finger.Up && finger.Age > engine::TouchInput::TapThreshold;
    }
    return false;
}

void ConveyorSpeedSystem::OnUpdate(float) {
    auto* conveyor = _conveyor.Get();
    if (!conveyor) return;
    const auto& pace = _paceConfig;
    SpeedRuleInputs in;
    in.InReviveState = _gameMachine && _gameMachine->IsInState("GameReviveState");
    in.OccupiedSlots = conveyor->GetOccupiedSlotCount(true);
    in.TotalSlots = conveyor->GetTotalSlotCount(true);
    in.SlowerWhenConveyorEmpty = pace.SlowerWhenConveyorEmpty;
    in.HoldToSpeed = pace.HoldToSpeed;
    in.HoldInputActive = pace.HoldToSpeed && IsHoldInputActive();
    in.HoldSpeedMultiplier = pace.HoldSpeedMultiplier;
    in.IsLastCarrier = IsLastCarrier();
    in.LevelIndex = Prefs::Level.Value();
    in.FasterWhenConveyorFull = pace.FasterWhenConveyorFull;
    in.Physics = conveyor->GetPhysicsType();
    in.OccupiedRatio = conveyor->GetOccupiedSlotRatio01(true);
    // the console's run-wide multiplier rides on top of the rules
    float m = ConveyorSpeedMultiplier(in) * PaceConfig::SpeedMultiplier;
    float scale = conveyor->SpeedScale;
    // The comparison is relative with a tiny floor, so two zeros also count as equal. Setting an
    // unchanged scale on each update would restart the followers' tweens over and over; a move
    // from 1 to 1.8 passes once and the next update finds no difference.
    float tolerance = std::max(1e-6f * std::max(std::fabs(m), std::fabs(scale)),
                               8 * std::numeric_limits<float>::denorm_min());
    if (std::fabs(m - scale) >= tolerance) conveyor->SetSpeedScale(m);
}

}  // namespace tidewind

namespace tidewind {

// ---- slot links ----

void ConveyorSlotLinkSystem::Inject(engine::IObjectResolver& resolver) {
    _conveyor = resolver.TryResolve<Conveyor>().get();
    _slotViews = &World().GetPool<ConveyorSlotView>();
    _linkPool = &World().GetPool<ConveyorSlotLink>();
    _links = &World().GetFilter(engine::ecs::Inc<ConveyorSlotLink>{});
}

void ConveyorSlotLinkSystem::OnUpdate(float) {
    auto* conveyor = _conveyor.Get();
    auto* spline = conveyor ? conveyor->GetSpline() : nullptr;
    if (!spline) return;
    // a slot gone back to its pool keeps no link for the run walks to follow
    _links->ForEach([&](int e) {
        if (!_slotViews->Has(e)) _linkPool->Del(e);
    });
    _ordered.clear();
    for (int i = 0; i < _slotViews->Count(); ++i)
        if (auto* slot = _slotViews->Get(_slotViews->EntityAt(i)).Behaviour; slot && slot->Follower())
            _ordered.push_back({slot->Follower()->GetPercent(), i, slot});
    // sorted in place, pool order breaking ties (a stable sort would take a buffer each step)
    std::sort(_ordered.begin(), _ordered.end(), [](const Placed& a, const Placed& b) {
        return a.percent != b.percent ? a.percent < b.percent : a.index < b.index;
    });
    int n = static_cast<int>(_ordered.size());
    for (int i = 0; i < n; ++i) {
        // The ring closes by modulo: with n = 3, slot 2 has next 0, and slot 0 has previous (0 + 3
        // - 1) % 3 = 2. A lone slot is its own neighbour, so its distances are set to 0 below.
        auto* current = _ordered[i].slot;
        auto* next = _ordered[(i + 1) % n].slot;
        auto* previous = _ordered[(i + n - 1) % n].slot;
        double at = _ordered[i].percent;
        double nextAt = _ordered[(i + 1) % n].percent;
        double previousAt = _ordered[(i + n - 1) % n].percent;
        auto& link = _linkPool->Ensure(current->Entity());
        link.Current = current;
        link.Next = next;
        link.Previous = previous;
        link.CurrentPercent = at;
        link.NextPercent = nextAt;
        link.PreviousPercent = previousAt;
        link.NextDistanceUnclamped = n > 1 ? Extensions::CalculateLengthUnclamped(*spline, at, nextAt) : 0;
        link.PreviousDistanceUnclamped =
            n > 1 ? Extensions::CalculateLengthUnclamped(*spline, previousAt, at) : 0;
        link.NextDistance = n > 1 ? Extensions::DistanceTo(*spline, at, nextAt) : 0;
        link.PreviousDistance = n > 1 ? Extensions::DistanceTo(*spline, previousAt, at) : 0;
    }
}

void ConveyorSlotActivateSystem::Inject(engine::IObjectResolver&) {
    _slotViews = &World().GetPool<ConveyorSlotView>();
}

void ConveyorSlotCollisionSystem::Inject(engine::IObjectResolver&) {
    _links = &World().GetFilter(engine::ecs::Inc<ConveyorSlotLink>{});
    _slotViews = &World().GetPool<ConveyorSlotView>();
    _linkPool = &World().GetPool<ConveyorSlotLink>();
}

// ---- runs ----

namespace {
// Neighbours closer than a slot's spacing and a little play touch.
constexpr float kTouchSlack = 0.15f;
}  // namespace

void ConveyorBlockGroupSystem::Inject(engine::IObjectResolver& resolver) {
    _conveyor = resolver.TryResolve<Conveyor>().get();
    _links = &World().GetFilter(engine::ecs::Inc<ConveyorSlotLink>{});
}

void ConveyorBlockGroupSystem::OnUpdate(float) {
    auto* conveyor = _conveyor.Get();
    if (!conveyor) return;
    // A spacing of 0.8 makes gaps up to 0.95 count as touching.
    float reach = conveyor->SlotCollisionDistance + kTouchSlack;
    auto& links = World().GetPool<ConveyorSlotLink>();
    auto& groups = World().GetPool<ConveyorBlockGroup>();
    // A new pass number makes the old marks stale at once, so _visitedIn needs no clearing; an
    // entity counts as visited only when its mark equals _pass.
    ++_pass;
    auto visited = [&](ConveyorSlot* s) {
        const auto e = static_cast<size_t>(s->Entity());
        return e < _visitedIn.size() && _visitedIn[e] == _pass;
    };
    auto mark = [&](ConveyorSlot* s, int g) {
        const auto e = static_cast<size_t>(s->Entity());
        if (e >= _visitedIn.size()) _visitedIn.resize(e + 1, 0);
        _visitedIn[e] = _pass;
        groups.Ensure(s->Entity()).GroupId = g;
    };
    auto linkOf = [&](ConveyorSlot* s) {
        return s && links.Has(s->Entity()) ? &links.Get(s->Entity()) : nullptr;
    };
    int g = 0;
    _links->ForEach([&](int e) {
        auto* c = links.Get(e).Current;
        if (!c || visited(c)) return;
        // Drops the id left from the last update. A slot with a block arriving starts no run, and
        // the merge system skips ids below 0.
        groups.Ensure(c->Entity()).GroupId = -1;
        if (c->IsElementBeingAdded()) return;
        // An empty slot is compatible with nothing, so neither walk takes a step and it forms a
        // run of its own.
        mark(c, g);
        // Each slot is compared with the seed c, and its gap back to the slot before it must be
        // within reach. The visited check ends the walk when a ring of matching slots leads back
        // to c.
        for (auto* s = links.Get(e).Next; s && c->IsCompatibleWith(*s);) {
            auto* l = linkOf(s);
            if (!l || visited(s) || s->IsElementBeingAdded() || l->PreviousDistanceUnclamped > reach) break;
            mark(s, g);
            s = l->Next;
        }
        // The links need not come in track order, so c may lie inside its run and the slots behind
        // it have to be gathered too, this time by their gap to the next slot.
        for (auto* s = links.Get(e).Previous; s && c->IsCompatibleWith(*s);) {
            auto* l = linkOf(s);
            if (!l || visited(s) || l->NextDistanceUnclamped > reach) break;
            mark(s, g);
            s = l->Previous;
        }
        ++g;
    });
}

void ConveyorSlotMergeSystem::Inject(engine::IObjectResolver& resolver) {
    _conveyor = resolver.TryResolve<Conveyor>().get();
    if (auto remote = resolver.TryResolve<RemoteConfigModule>())
        _systemConfig = remote->GetDataClassNew<ConveyorSystemConfig>();
    _links = &World().GetFilter(engine::ecs::Inc<ConveyorSlotLink>{});
}

void ConveyorSlotMergeSystem::OnUpdate(float) {
    auto* conveyor = _conveyor.Get();
    // Offsets reach a follower through the conveyor's list, and the create system puts slots there
    // only in slot mode.
    if (!conveyor || !_systemConfig.MergeSystem || conveyor->GetPhysicsType() != PhysicsType::None) return;
    auto& links = World().GetPool<ConveyorSlotLink>();
    auto& groups = World().GetPool<ConveyorBlockGroup>();
    _mergingIds.clear();
    _targetIds.clear();
    _mergeSlots.clear();
    _links->ForEach([&](int e) {
        const auto& link = links.Get(e);
        auto *c = link.Current, *x = link.Next;
        if (!c || !x || !groups.Has(c->Entity()) || !groups.Has(x->Entity()) || !c->IsCompatibleWith(*x))
            return;
        int a = groups.Get(c->Entity()).GroupId, b = groups.Get(x->Entity()).GroupId;
        // a slot with a block still arriving is in no run yet: nothing to close up with
        auto listed = [](const std::vector<int>& ids, int id) {
            return std::find(ids.begin(), ids.end(), id) != ids.end();
        };
        // Equal ids are already closed up. A run closes up once per pass, and one already chosen
        // as a target does not start: with matching runs 0, 1 and 2, if 0 is seen first it chases
        // 1, and 1 then does not chase 2.
        if (a < 0 || b < 0 || a == b || listed(_mergingIds, a) || listed(_targetIds, a)) return;
        _mergingIds.push_back(a);
        if (!listed(_targetIds, b)) _targetIds.push_back(b);
        // each slot is in one group and each group closes up once: no slot is listed twice
        _links->ForEach([&](int other) {
            auto* s = links.Get(other).Current;
            if (s && groups.Has(s->Entity()) && groups.Get(s->Entity()).GroupId == a)
                _mergeSlots.push_back(s);
        });
    });
    // Sorted by address only so that membership can be tested by binary search.
    std::sort(_mergeSlots.begin(), _mergeSlots.end());
    auto in = [](const std::vector<ConveyorSlot*>& list, ConveyorSlot* slot) {
        return std::binary_search(list.begin(), list.end(), slot);
    };
    // Only slots new to the set get the offset, since SetSpeedOffset restarts the tweens of all
    // listed followers. With UnscaledSpeed 2 and scale 1 a merging slot heads for 2 + 1 = 3.
    for (auto* slot : _mergeSlots)
        if (!in(_previousMergeSlots, slot)) conveyor->SetSpeedOffset(slot, conveyor->UnscaledSpeed * 0.5f);
    for (auto* slot : _previousMergeSlots)
        if (!in(_mergeSlots, slot)) conveyor->SetSpeedOffset(slot, 0);
    // Keeps this sorted set for the next update's comparison.
    _previousMergeSlots.swap(_mergeSlots);
}

}  // namespace tidewind
