/*
 * Runs the one-shot helps a player picks during a level, from selection to use or cancellation.
 * BoosterSystem instantiates the template for the chosen type, makes that object the touch
 * interceptor and destroys it again in Drop. The capacity and undo boosters act on their first
 * frame and complete at once, while the shuffle booster waits for a touch on a carrier. The
 * lasting work sits in the three booster systems, so coroutines they start go on after the booster
 * object is gone. Completion reports and consumes the item, and cancellation does neither.
 */
#include "gameplay/features/boosters.h"

#include <algorithm>

#include "core/data_containers/asset_refs.h"
#include "core/data_containers/core_data_assets.h"
#include "core/data_containers/data_assets.h"
#include "core/extensions/motion_extensions.h"
#include "core/states/game_state_base.h"
#include "core/util/extensions.h"
#include "core/vocabulary/enum_names.h"
#include "core/vocabulary/extensions.h"
#include "engine/async/loop_awaiters.h"
#include "engine/camera/camera_brain.h"
#include "engine/camera/group_framing.h"
#include "engine/camera/virtual_camera.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "engine/object/component_registry.h"
#include "engine/object/game_object.h"
#include "engine/render/camera.h"
#include "gameplay/blocks/block.h"
#include "gameplay/carriers/carrier.h"
#include "gameplay/conveyor/conveyor_slot.h"
#include "gameplay/features/special_carriers.h"
#include "gameplay/level/level_messages.h"
#include "gameplay/transfer/transfer_messages.h"
#include "services/analytics/analytics_module.h"
#include "services/audio/audio_module.h"
#include "services/economy/economy_module.h"
#include "services/interaction/interaction_module.h"
#include "services/outline/outline_module.h"
#include "services/pools/prefab_module.h"
#include "services/views/game_screens.h"

namespace tidewind {

using engine::Log;
using engine::Tween;
using engine::Vector3;

// The lookup uses find, so asking for a type without a record doesn't add one to the map. The
// fallback is static because the method returns a reference that has to outlive the call.
const Boosters::Data& Boosters::Get(BoosterType type) const {
    static const Data empty;
    auto it = Collection.find(type);
    return it == Collection.end() ? empty : it->second;
}

// ---- the booster objects ---------------------------------------------------------------------

void BoosterBase::Awake() {
    if (auto* go = gameObject()) BoosterCamera = go->GetComponentInChildren<engine::VirtualCamera>(true);
}

void BoosterBase::Inject(engine::IObjectResolver& resolver) {
    // System is a borrowed pointer that may be null, so the boosters test it before use.
    // BoosterSystem::Select sets it again after injection.
    System = resolver.TryResolve<BoosterSystem>().get();
}

bool BoosterBase::CanSelect(engine::IObjectResolver&) {
    return true;
}

// The base ignores touches. Only a booster that needs a target, such as the shuffle one, overrides
// this.
void BoosterBase::Intercept(const engine::Finger&, const engine::RaycastHit&) {}

namespace {
// True while at least one camera's brain is blending, whichever virtual cameras are involved.
bool RigIsBlending() {
    for (auto* camera : engine::Camera::All())
        if (auto* brain = camera->GetComponent<engine::CameraBrain>(); brain && brain->IsBlending())
            return true;
    return false;
}

// Outlives the booster until the view has blended back to the scene camera.
engine::Task<> DestroyAfterBlend(engine::Handle<engine::GameObject> camera) {
    // The lowered priority needs a frame to reach the brain. Without this wait the loop could find
    // no blend running yet and the camera would vanish before the view had moved.
    co_await engine::NextFrame();
    while (camera.Get() && RigIsBlending()) co_await engine::NextFrame();
    // The handle is read again because the camera may have been destroyed during the waits.
    if (auto* go = camera.Get()) engine::Object::Destroy(go);
}
}  // namespace

void BoosterBase::OnDestroy() {
    // The camera was found among this object's children, so it would be destroyed along with the
    // booster. It is therefore given a low priority, detached from the hierarchy and handed to a
    // task that destroys it later. The task holds a handle and nothing of the booster, which is
    // gone by then.
    auto* camera = BoosterCamera;
    BoosterCamera = nullptr;
    if (!camera || !camera->gameObject()) return;
    // the view goes back to the scene camera before the booster's camera disappears
    for (auto* c : camera->gameObject()->GetComponents<engine::Component>()) c->SetEnabled(true);
    camera->Priority = -1;
    camera->transform()->SetParent(nullptr, true);
    DestroyAfterBlend(engine::Handle<engine::GameObject>(camera->gameObject())).Forget();
}

void CapacityBooster::Inject(engine::IObjectResolver& resolver) {
    BoosterBase::Inject(resolver);
    _capacityBoosterSystem = resolver.TryResolve<CapacityBoosterSystem>().get();
}

// BoosterSystem::CanSelect calls this on the template, which has never been injected. The system
// therefore comes from the resolver argument and not from the member field, which is still null
// there.
bool CapacityBooster::CanSelect(engine::IObjectResolver& resolver) {
    auto system = resolver.TryResolve<CapacityBoosterSystem>();
    return system && system->HasCapacityCarrier();
}

// Runs from Start, after Select has injected the booster. Complete destroys this object through
// Drop, so it has to be the last call.
void CapacityBooster::OnFirstFrame() {
    if (_capacityBoosterSystem) _capacityBoosterSystem->IncreaseCapacity();
    if (System) System->Complete();
}

void ShuffleBooster::Inject(engine::IObjectResolver& resolver) {
    BoosterBase::Inject(resolver);
    _shuffleBoosterSystem = resolver.TryResolve<ShuffleBoosterSystem>().get();
    _sceneFraming = resolver.TryResolve<engine::CameraGroupFraming>().get();
}

// Only asks whether the system exists. Whether a particular carrier can be shuffled is decided at
// the touch, in TryShuffle.
bool ShuffleBooster::CanSelect(engine::IObjectResolver& resolver) {
    return resolver.TryResolve<ShuffleBoosterSystem>() != nullptr;
}

void ShuffleBooster::OnFirstFrame() {
    if (_shuffleBoosterSystem) _shuffleBoosterSystem->ShowHighlight();
    // the booster's camera frames what the scene camera frames, from its own angle
    auto* scene = _sceneFraming.Get();
    // Without a camera or a scene framing the booster still works, since the highlight is already
    // up. Only the special view is left out.
    if (!BoosterCamera || !scene) return;
    auto* framing = BoosterCamera->GetComponent<engine::CameraGroupFraming>();
    if (!framing) framing = BoosterCamera->gameObject()->AddComponent<engine::CameraGroupFraming>();
    framing->TargetGroup = scene->TargetGroup;
    framing->CenterOffset = scene->CenterOffset;
    framing->MinimumDistance = scene->MinimumDistance;
    // the template's turn is an offset from the scene camera's view
    auto* tr = BoosterCamera->transform();
    // This reads the local rotation and overwrites it with the combined one, so it may run only
    // once per instance. A second run would apply the scene camera's rotation twice.
    tr->SetRotation(scene->transform()->rotation() * tr->localRotation());
}

// Completing and cancelling both destroy the object, so taking the highlight down here covers
// both, as well as destruction from elsewhere.
void ShuffleBooster::OnDestroy() {
    BoosterBase::OnDestroy();
    if (_shuffleBoosterSystem) _shuffleBoosterSystem->HideHighlight();
}

// One touch settles the booster: an accepted carrier completes it, while a miss or a refused
// carrier cancels it without using up the item. The hit may be on a child of the carrier, so the
// search goes up through the parents.
void ShuffleBooster::Intercept(const engine::Finger&, const engine::RaycastHit& hit) {
    if (!System) return;
    auto* tr = hit.transform();
    auto* carrier = tr && tr->gameObject() ? tr->gameObject()->GetComponentInParent<Carrier>(true) : nullptr;
    if (carrier && _shuffleBoosterSystem && _shuffleBoosterSystem->TryShuffle(carrier)) {
        System->Complete();
    } else {
        System->TryCancel();
    }
}

void UndoBooster::Inject(engine::IObjectResolver& resolver) {
    BoosterBase::Inject(resolver);
    _undoBoosterSystem = resolver.TryResolve<UndoBoosterSystem>().get();
}

// Like the other CanSelect overrides, this runs on the uninjected template and so resolves the
// system itself.
bool UndoBooster::CanSelect(engine::IObjectResolver& resolver) {
    auto system = resolver.TryResolve<UndoBoosterSystem>();
    return system && system->CanUndo();
}

void UndoBooster::OnFirstFrame() {
    if (_undoBoosterSystem) _undoBoosterSystem->Undo();
    if (System) System->Complete();
}

// ---- the selection ---------------------------------------------------------------------------

void BoosterSystem::Inject(engine::IObjectResolver& resolver) {
    // A collection registered with the container wins, and the data asset is loaded only when
    // there is none.
    _boosters = resolver.TryResolve<Boosters>();
    if (!_boosters) _boosters = DataAssets::Load<Boosters>("Data/Boosters");
    _interactionModule = resolver.TryResolve<InteractionModule>();
    _analyticsModule = resolver.TryResolve<AnalyticsModule>();
    _audioModule = resolver.TryResolve<AudioModule>();
    _economyModule = resolver.TryResolve<EconomyModule>();
}

void BoosterSystem::BuildMessages(engine::DisposableBag& bag) {
    Subscribe<GameStateExitMessage>(bag, [this](const GameStateExitMessage& m) {
        // Leaving play with a booster still selected cancels it, so it isn't consumed. The name is
        // wrapped in a string_view to compare the text and not the pointers.
        if (m.State && std::string_view(m.State->Name()) == "GamePlayingState") TryCancel();
    });
}

void BoosterSystem::Dispose() {
    // The interceptor is a booster object of this level, so the interaction module must let go of
    // it before the system shuts down.
    if (_interactionModule) _interactionModule->ClearTouchInterceptor();
    SystemBase::Dispose();
}

// Asks the component on the template, so a button can be checked without creating anything. A
// missing record, template or booster component gives false.
bool BoosterSystem::CanSelect(BoosterType type) {
    auto* prefab = _boosters ? _boosters->Get(type).BoosterPrefab.Get() : nullptr;
    auto* booster = prefab ? prefab->GetComponent<BoosterBase>() : nullptr;
    return booster && _resolver && booster->CanSelect(*_resolver);
}

void BoosterSystem::Select(BoosterType type) {
    // The current booster has to let go first, and if it refuses, the new selection is dropped. By
    // the time the template is checked below, the earlier booster is already gone.
    if (!TryCancel()) return;
    auto* prefab = _boosters ? _boosters->Get(type).BoosterPrefab.Get() : nullptr;
    if (!prefab || !prefab->GetComponent<BoosterBase>()) {
        Log::Warning("[BoosterSystem] No booster template for {}", EnumName(type));
        return;
    }
    SelectedType = type;
    auto* go = engine::Instantiate(prefab);
    auto* booster = go->GetComponent<BoosterBase>();
    // Injection has to happen before the booster's Start, because OnFirstFrame uses the systems
    // resolved here. Setting System afterwards makes sure that Complete and TryCancel reach the
    // system that holds this instance.
    if (_resolver) booster->Inject(*_resolver);
    booster->System = this;
    _instance = booster;
    if (_interactionModule) _interactionModule->SetTouchInterceptor(booster);
    Log::Info("[BoosterSystem] Booster {} selected", EnumName(type));
    Publish(BoosterSelectedMessage{});
    if (_audioModule && _audioModule->Sounds)
        _audioModule->GetPlayer().Play(_audioModule->Sounds->BoosterSelect);
}

// Clears SelectedType before destroying the object, so a nested Complete or TryCancel returns
// early. Callers that still need the type must read it before calling this.
void BoosterSystem::Drop() {
    SelectedType = BoosterType::None;
    if (auto* booster = _instance.Get()) engine::Object::Destroy(booster->gameObject());
    _instance = nullptr;
    if (_interactionModule) _interactionModule->ClearTouchInterceptor();
}

// Returns true when no booster is selected afterwards, including when there was none to begin
// with. False means that the booster itself refused to go.
bool BoosterSystem::TryCancel() {
    if (SelectedType == BoosterType::None) return true;
    if (auto* booster = _instance.Get(); booster && !booster->TryCancel()) return false;
    Log::Info("[BoosterSystem] Booster {} cancelled", EnumName(SelectedType));
    Drop();
    Publish(BoosterCanceledMessage{});
    return true;
}

void BoosterSystem::Complete() {
    if (SelectedType == BoosterType::None) return;
    // Drop resets SelectedType, so the type is copied for the message published after it. The
    // early return above keeps a second call from consuming another unit.
    auto type = SelectedType;
    if (_analyticsModule) _analyticsModule->UseBooster(type);
    if (_economyModule) {
        EconomyTransaction t;
        t.Placement = Extensions::ToAnalyticsName(type) + "_used";
        t.Item = Extensions::ToEconomyItem(type);
        t.Units = 1;
        // the booster has acted already; a refusal changes nothing
        _economyModule->TryConsume(t);
    }
    Log::Info("[BoosterSystem] Booster {} used", EnumName(type));
    Drop();
    Publish(BoosterCompletedMessage{type});
}

// ---- capacity --------------------------------------------------------------------------------

void CapacityBoosterSystem::Inject(engine::IObjectResolver& resolver) {
    _prefabModule = resolver.TryResolve<PrefabModule>();
    _particles = resolver.TryResolve<Particles>();
    // Spare carriers are the entities that have a CarrierView but no Enabled component.
    _filterDisabled = &World().GetFilter(engine::ecs::Inc<CarrierView>{}, engine::ecs::Exc<Enabled>{});
}

Carrier* CapacityBoosterSystem::ChooseCarrier() const {
    if (!_filterDisabled) return nullptr;
    Carrier* choice = nullptr;
    auto& views = World().GetPool<CarrierView>();
    _filterDisabled->ForEach([&](int e) {
        auto* c = views.Get(e).Behaviour;
        if (!c) return;
        // With spares of types other, Y, other, Y in filter order, the choice goes from the first
        // to the second, stays there, and ends on the fourth.
        if (!choice || c->Type == CarrierType::Y) choice = c;
    });
    return choice;
}

bool CapacityBoosterSystem::HasCapacityCarrier() const {
    return ChooseCarrier() != nullptr;
}

void CapacityBoosterSystem::IncreaseCapacity() {
    IncreaseCapacityAsync().Forget();
}

engine::Task<> CapacityBoosterSystem::IncreaseCapacityAsync() {
    auto* carrier = ChooseCarrier();
    if (!carrier) {
        Log::Info("[CapacityBoosterSystem] No spare carrier to switch on");
        co_return;
    }
    carrier->SetShown(true);
    Log::Info("[CapacityBoosterSystem] Spare carrier {} switched on", EnumName(carrier->Type));
    // Sent after the carrier is shown, so that listeners measuring the board can take it into
    // account.
    Publish(CameraUpdateBoundsMessage{});
    auto* tr = carrier->transform();
    // The centre is read before the scale motion starts, and serves both as the point to scale
    // around and as the place for the particles.
    auto center = tr->position();
    carrier->Register(Extensions::BindToLocalScaleAround(
        Tween::Create(Vector3{0.5f, 0.5f, 0.5f}, Vector3::one(), 0.4f).WithEase(engine::Ease::InOutBack), tr,
        center));
    try {
        // The particles appear 0.1 s into the 0.4 s growth. If the scene load token is cancelled
        // during the delay, the coroutine ends without renting them.
        auto wait = engine::Delay(0.1f, false, SceneLoadToken);
        co_await wait;
    } catch (const engine::OperationCanceledException&) {
        co_return;
    }
    if (_prefabModule && _particles && _particles->CarrierSpawn)
        _prefabModule->Rent(_particles->CarrierSpawn, center, tr->rotation());
}

// ---- shuffle ---------------------------------------------------------------------------------

void ShuffleBoosterSystem::Inject(engine::IObjectResolver& resolver) {
    _screens = resolver.TryResolve<IGameScreens>();
    _outlineModule = resolver.TryResolve<OutlineModule>();
    _enabledCarriers = &World().GetFilter(engine::ecs::Inc<CarrierView, Enabled>{});
}

// The first reason that applies is returned, and TryShuffle logs it. A carrier of one colour is
// refused because it has no second group to change places with.
const char* ShuffleBoosterSystem::RefusalOf(const Carrier& carrier) {
    if (carrier.IsEmpty()) return "empty";
    if (carrier.IsComplete()) return "complete";
    if (!carrier.CanBeginTransfer()) return "locked";
    if (carrier.IsTransferringOrAddingBlocks()) return "busy";
    if (carrier.AreAllBlocksSameColor()) return "one colour";
    // A tunnel shows one group at a time and hides the rest inside; reordering them would
    // send hidden blocks onto the track, so its order is the tunnel's and stays.
    if (carrier.gameObject() && carrier.gameObject()->GetComponent<TunnelCarrier>()) return "tunnel";
    return nullptr;
}

bool ShuffleBoosterSystem::TryShuffle(Carrier* carrier) {
    if (!carrier) return false;
    if (auto* why = RefusalOf(*carrier)) {
        Log::Info("[ShuffleBoosterSystem] Carrier {} cannot be shuffled: {}", carrier->Entity(), why);
        return false;
    }
    // True means that the shuffle was started, not that it has finished. The blocks are still
    // moving when the booster completes.
    Shuffle(carrier).Forget();
    return true;
}

engine::Task<> ShuffleBoosterSystem::Shuffle(Carrier* carrier) {
    std::vector<std::vector<Block*>> groups;
    // Takes the carrier apart one colour group at a time. Each pass must remove at least one
    // block, or the loop would not end.
    while (!carrier->IsEmpty()) {
        std::vector<Block*> group;
        carrier->FindBlocksWithSameColor(group);
        std::reverse(group.begin(), group.end());
        for (auto* b : group) carrier->RemoveBlock(b);
        groups.push_back(std::move(group));
    }
    // Groups taken off as c, b, a are turned to a, b, c, so that an index stands for the place a
    // group gets when added back. The shuffle then works against the old layout, and blocks of one
    // group stay together.
    std::reverse(groups.begin(), groups.end());
    Util::Extensions::ShuffleDeranged(groups);
    // Grouping and transfer stay off from here until every block has landed, so the carrier isn't
    // used while its blocks are in the air.
    carrier->DisableGroupBlock();
    carrier->DisableTransfer(carrier);
    Log::Info("[ShuffleBoosterSystem] Carrier {} shuffled into {} groups", carrier->Entity(), groups.size());
    std::vector<engine::Task<>> motions;
    for (auto& group : groups)
        for (auto* block : group) {
            // The start is read before AddBlock and the end right after it, so AddBlock must have
            // placed the block by the time it returns. The motion then puts the block back at its
            // start and plays the way over.
            auto from = block->transform()->position();
            carrier->AddBlock(block, 0, false).Forget();
            auto to = block->transform()->position();
            motions.push_back(ApplyShuffleGroupBlockMotion(carrier, block, from, to));
        }
    auto token = SceneLoadToken;
    try {
        // Travel time grows with distance, so the blocks land at different moments and the slowest
        // one decides when the carrier is released. On cancellation the message and the release
        // are both skipped.
        auto all = engine::WhenAll(std::move(motions));
        auto landed = engine::AttachExternalCancellation(std::move(all), token);
        co_await landed;
    } catch (const engine::OperationCanceledException&) {
        co_return;
    }
    Publish(ShuffleCarrierMessage{carrier});
    carrier->EnableGroupBlock();
    carrier->EnableTransfer(carrier);
}

engine::Task<> ShuffleBoosterSystem::ApplyShuffleGroupBlockMotion(Carrier* carrier, Block* block,
                                                                  Vector3 from, Vector3 to) {
    auto* tr = block->transform();
    auto diff = to - from;
    float distance = diff.magnitude();
    // A block that keeps its place has no direction, and dividing by its distance would give
    // invalid numbers. With a zero direction the side step vanishes too, and the block just rises
    // and comes down.
    Vector3 d = distance <= 0.00001f ? Vector3{} : diff * (1.0f / distance);
    Vector3 u = carrier->transform()->up();
    // The side step is perpendicular to both the travel and the carrier's up. Travelling along (1,
    // 0, 0) with up (0, 1, 0) gives a side of (0, 0, 0.75) and a lift of (0, 2, 0).
    Vector3 side = Vector3::Cross(d, u) * 0.75f;
    Vector3 lift = u * 2.0f;
    struct Step {
        Vector3 target;
        float duration;
        engine::Ease ease;
    };
    // Both ends carry the same offset, so this equals the direct distance. A block moving 3 units
    // crosses in 0.48 s, and its five steps take 0.2 + 0.3 + 0.48 + 0.15 + 0.1 = 1.23 s.
    float travel = Vector3::Distance(from + lift + side, to + lift + side);
    const Step steps[] = {{from + lift, 0.2f, engine::Ease::InOutSine},
                          {from + lift + side, 0.3f, engine::Ease::InOutBack},
                          {to + lift + side, 0.16f * travel, engine::Ease::InOutSine},
                          {to + lift, 0.15f, engine::Ease::InOutSine},
                          {to, 0.1f, engine::Ease::Linear}};
    tr->SetPosition(from);
    engine::Handle<engine::Transform> h(tr);
    for (const auto& step : steps) {
        // Each step starts from where the block is now, so the steps join without a jump. The
        // setter goes through the handle because the block may be destroyed while the motion runs.
        auto motion = Tween::Create(tr->position(), step.target, step.duration)
                          .WithEase(step.ease)
                          .Bind([h](Vector3 p) {
                              if (auto* t = h.Get()) t->SetPosition(p);
                          });
        carrier->Register(motion);
        auto wait = motion.ToTask(SceneLoadToken);
        co_await wait;
        // Stops when the block is gone, since the next step would read the position of a dead
        // transform.
        if (!h.Get()) co_return;
    }
}

void ShuffleBoosterSystem::ShowHighlight() {
    // The raycaster is disabled under this system as its key, and HideHighlight has to restore it
    // with the same one.
    if (_screens) _screens->DisableRaycaster(this);
    // The board dims and only the carriers a tap may shuffle stand out, lit through the mask.
    if (_outlineModule) _outlineModule->DeactivateRender();
    if (_screens) _screens->ShowMask(ShuffleMaskAlpha);
    auto& views = World().GetPool<CarrierView>();
    if (_enabledCarriers)
        _enabledCarriers->ForEach([&](int e) {
            // The highlight tests CanBeginTransfer alone, while a tap goes through the full list
            // in RefusalOf.
            auto* c = views.Get(e).Behaviour;
            if (c && c->Highlight && c->CanBeginTransfer()) c->Highlight->SetActive(true);
        });
}

void ShuffleBoosterSystem::HideHighlight() {
    if (_screens) _screens->RestoreRaycaster(this);
    if (_outlineModule) _outlineModule->ActivateRender();
    if (_screens) _screens->HideMask();
    auto& views = World().GetPool<CarrierView>();
    if (_enabledCarriers)
        _enabledCarriers->ForEach([&](int e) {
            // No transfer test here: a carrier's state may have changed since it was lit, and it
            // must still go dark.
            auto* c = views.Get(e).Behaviour;
            if (c && c->Highlight) c->Highlight->SetActive(false);
        });
}

// ---- undo ------------------------------------------------------------------------------------

void UndoBoosterSystem::BuildMessages(engine::DisposableBag& bag) {
    Subscribe<BlockTransferCompleteMessage>(bag, [this](const BlockTransferCompleteMessage& m) {
        // Each completed transfer replaces the previous one, so only the latest can be undone.
        _previousCarrier = m.carrier;
        _blocks = m.Blocks;
        _hasBlocks = true;
    });
}

template <class F>
void UndoBoosterSystem::ForEachUndoable(F&& visit) const {
    if (!_hasBlocks) return;
    // Only blocks that have landed on a slot and not been taken in since come back; a block in
    // a carrier stays where it is, whether that carrier is complete or not.
    for (auto it = _blocks.rbegin(); it != _blocks.rend(); ++it) {
        // The cast gives null for a block held by something other than a slot, which leaves it
        // out. If blocks 1, 2, 3 were sent and 2 is already in a carrier, the visits are 3, then
        // 1.
        auto* slot = dynamic_cast<ConveyorSlot*>((*it)->Container());
        if (slot && !slot->IsElementBeingAdded() && (*it)->gameObject()) visit(*it);
    }
}

void UndoBoosterSystem::UndoableBlocks(std::vector<Block*>& blocks) const {
    blocks.clear();
    ForEachUndoable([&](Block* b) { blocks.push_back(b); });
}

// Undo is all or nothing: with three blocks riding and room for two, this returns false.
bool UndoBoosterSystem::CanUndo() const {
    auto* carrier = _previousCarrier.Get();
    if (!carrier || !_hasBlocks || carrier->IsComplete() || carrier->IsTransferringOrAddingBlocks())
        return false;
    int count = 0;
    ForEachUndoable([&](Block*) { ++count; });
    return count > 0 && carrier->GetAvailableSpaceCount() >= count;
}

void UndoBoosterSystem::Undo() {
    auto* carrier = _previousCarrier.Get();
    if (CanUndo()) {
        // The list is complete before the first block moves, because AddBlock changes the
        // containers that the selection tests.
        std::vector<Block*> blocks;
        UndoableBlocks(blocks);
        Log::Info("[UndoBoosterSystem] {} blocks go back to carrier {}", blocks.size(), carrier->Entity());
        for (auto* b : blocks) carrier->AddBlock(b, 0, true).Forget();
    }
    // The record is cleared even when nothing could be brought back, so another undo needs a new
    // transfer first.
    _previousCarrier = nullptr;
    _blocks.clear();
    _hasBlocks = false;
}

// ---- registration ----------------------------------------------------------------------------

namespace {
// Fills the collection from JSON. A missing Collection leaves it empty, and a bad entry is skipped
// with a warning while the rest are still read.
void ReadBoosters(Boosters& b, const nlohmann::json& j, engine::TemplateReader& reader) {
    auto it = j.find("Collection");
    if (it == j.end() || !it->is_object()) return;
    for (auto& [key, entry] : it->items()) {
        auto type = ParseEnum<BoosterType>(key);
        if (!type || !entry.is_object()) {
            reader.Warn(fmt::format("booster entry \"{}\" skipped: no such booster type", key));
            continue;
        }
        // Creates the record if needed. Fields absent from the entry keep their current value,
        // which is empty for a new record.
        auto& data = b.Collection[*type];
        if (auto p = entry.find("BoosterPrefab"); p != entry.end())
            engine::FieldIO<engine::Handle<engine::GameObject>>::Read(*p, data.BoosterPrefab, reader);
        // Pairs each JSON key with the member it fills, so one loop reads all three images.
        std::pair<const char*, engine::SpritePtr Boosters::Data::*> sprites[] = {
            {"Icon", &Boosters::Data::Icon},
            {"Background", &Boosters::Data::Background},
            {"BackgroundDisabled", &Boosters::Data::BackgroundDisabled}};
        for (auto& [name, member] : sprites)
            if (auto s = entry.find(name); s != entry.end()) data.*member = AssetRefs::ReadSprite(*s);
    }
}
}  // namespace

void RegisterBoosterTypes() {
    // The asset's registration marks the whole set as done, so calling this again registers
    // nothing twice.
    if (DataAssets::Find("Boosters")) return;
    DataAssets::Register<Boosters>("Boosters").Reader(ReadBoosters);
    engine::ComponentRegistry::Register<CapacityBooster>("CapacityBooster");
    engine::ComponentRegistry::Register<ShuffleBooster>("ShuffleBooster");
    engine::ComponentRegistry::Register<UndoBooster>("UndoBooster");
}

}  // namespace tidewind
