/*
 * Gives ice, rock, tag and tunnel carriers the behaviour that sets them apart from plain ones. A
 * feature component finds the Carrier on its own object, takes its rule from the level data in
 * ProcessFeature and changes what that carrier allows. The system that closes each section listens
 * for level and carrier messages and passes them to the components, through the view pools or by
 * looking on the message's carrier. Ice, rock and tunnel ignore feature data until the carrier has
 * been found, so creation or renting must come first. Motions are tweens that reach their
 * transforms through handles and skip a step once the transform is gone.
 */
#include "gameplay/features/special_carriers.h"

#include <cmath>

#include "core/data_containers/core_data_assets.h"
#include "core/extensions/direction.h"
#include "core/extensions/motion_extensions.h"
#include "core/util/vector3h.h"
#include "core/vocabulary/enum_names.h"
#include "engine/async/loop_awaiters.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/ui/graphic.h"
#include "gameplay/blocks/block.h"
#include "gameplay/carriers/carrier.h"
#include "gameplay/carriers/carrier_messages.h"
#include "gameplay/conveyor/conveyor.h"
#include "gameplay/level/level.h"
#include "gameplay/level/level_messages.h"
#include "gameplay/transfer/transfer_messages.h"
#include "services/pools/prefab_module.h"

namespace tidewind {

using engine::Log;
using engine::Quaternion;
using engine::Tween;
using engine::Vector3;

// Gives null when the feature has no object or the object has no Carrier, so callers store the
// result and test it before use.
Carrier* CarrierOf(engine::Component& feature) {
    auto* go = feature.gameObject();
    return go ? go->GetComponent<Carrier>() : nullptr;
}

namespace {
// A carrier that can take a block in right now: a preference for a carrier that cannot
// would make every other carrier refuse that colour.
bool CanTakeNow(const Carrier* carrier) {
    // The null test stands first, so a feature may pass a carrier it never found.
    return carrier && !carrier->IsFull() && !carrier->IsComplete() && carrier->CanBeginTransfer() &&
           carrier->gameObject() && carrier->gameObject()->activeInHierarchy();
}

template <class T, class F>
void ForEachView(engine::ecs::World& world, F&& fn) {
    auto& views = world.GetPool<BehaviourView<T>>();
    // The views are copied out before fn runs, so fn may add or remove pool entries without
    // upsetting the index loop. The copies are plain pointers: fn must not destroy a view whose
    // turn is still to come.
    std::vector<T*> list;
    for (int i = 0; i < views.Count(); ++i)
        if (auto* v = views.Get(views.EntityAt(i)).Behaviour) list.push_back(v);
    for (auto* v : list) fn(v);
}

// Finds a feature by its carrier's entity, which works only when the feature view is registered
// under that same entity. A null carrier, a negative entity or a missing entry gives null.
template <class T>
T* ViewOf(engine::ecs::World& world, Carrier* carrier) {
    if (!carrier) return nullptr;
    int e = carrier->Entity();
    auto& views = world.GetPool<BehaviourView<T>>();
    return e >= 0 && views.Has(e) ? views.Get(e).Behaviour : nullptr;
}

// Degrees about world up from world forward to `forward`, -180..180.
float SignedYaw(Vector3 forward) {
    // x comes before z so that zero lies on world forward and the angle grows towards +x: forward
    // (1, 0, 0) gives 90 and (0, 0, -1) gives 180. The factor turns radians into degrees.
    return std::atan2(forward.x, forward.z) * 57.29578f;
}
}  // namespace

// ---- ice -------------------------------------------------------------------------------------

void IceCarrier::Inject(engine::IObjectResolver& resolver) {
    GameBehaviourBase::Inject(resolver);
    _particles = resolver.TryResolve<Particles>();
    _prefabModule = resolver.TryResolve<PrefabModule>();
}

void IceCarrier::OnCreated() {
    _carrier = CarrierOf(*this);
    // The resting place is read once, before any level animation moves the model. Without a model
    // it stays empty and both animation methods do nothing.
    if (Model) _originalModelLocalPosition = Model->transform()->localPosition();
    GameBehaviourBase::OnCreated();
}

void IceCarrier::OnRent() {
    // A repeated call while rented must stop here, or it would drop the required types already
    // collected.
    if (IsRented()) return;
    GameBehaviourBase::OnRent();
    _isBroken = false;
    _requiredCarrierTypes.clear();
    if (Model) Model->SetActive(true);
    // Registered twice: IceCarrierSystem walks the concrete type, while the second entry lets the
    // ice be found by its interface alone.
    RegisterView<IceCarrier>();
    RegisterView<IIceCarrier>();
}

// Each call adds one type to the list, and completing a carrier of any listed type is enough to
// break the ice. Text that names no carrier type returns before the carrier is frozen.
void IceCarrier::ProcessFeature(FeatureType featureType, const std::string& data) {
    if (featureType != FeatureType::Ice || !_carrier) return;
    auto type = ParseEnum<CarrierType>(data);
    if (!type) return;
    _requiredCarrierTypes.push_back(*type);
    // The component passes itself with both locks, and BreakSequence must hand back the same
    // pointer when it lifts them.
    _carrier->DisableInteraction(this);
    _carrier->DisableTransfer(this);
}

// With an empty list nothing matches, so a completed carrier never breaks that ice.
bool IceCarrier::MatchesRequiredCarrierType(const Carrier& carrier) const {
    return std::find(_requiredCarrierTypes.begin(), _requiredCarrierTypes.end(), carrier.Type) !=
           _requiredCarrierTypes.end();
}

// Starts the sequence without waiting for it: the caller goes on while IsBroken() is still false.
void IceCarrier::Break() {
    BreakSequence().Forget();
}

// Opens the carrier in two steps: transfers at once, interaction only after BreakSeconds, when the
// model is hidden and the particles are rented.
engine::Task<> IceCarrier::BreakSequence() {
    if (!_carrier) co_return;
    _carrier->EnableTransfer(this);
    Log::Info("[IceCarrier] Carrier {} ice breaking", _carrier->Entity());
    try {
        auto wait = engine::Delay(BreakSeconds, false, SceneLoadToken);
        co_await wait;
    } catch (const engine::OperationCanceledException&) {
        // A scene load cancels the wait. Leaving here keeps the rest from touching a carrier or
        // model that may be going away with the scene.
        co_return;
    }
    // Set before interaction returns, so whatever reacts to that change already sees the ice as
    // broken.
    _isBroken = true;
    _carrier->EnableInteraction(this);
    if (Model) Model->SetActive(false);
    if (_prefabModule && _particles && _particles->CarrierIceBreak && BreakParticlePoint)
        _prefabModule->Rent(_particles->CarrierIceBreak, BreakParticlePoint->position(),
                            BreakParticlePoint->rotation());
    Log::Info("[IceCarrier] Carrier {} ice broken", _carrier->Entity());
}

void IceCarrier::OnLevelAnimationStart() {
    if (!Model || !_originalModelLocalPosition) return;
    // Measured from the stored resting place and not the current one, so a second start does not
    // sink the model further.
    Model->transform()->SetLocalPosition(*_originalModelLocalPosition - Vector3{0, 3, 0});
}

void IceCarrier::OnLevelAnimationComplete() {
    if (!Model || !_originalModelLocalPosition) return;
    auto* tr = Model->transform();
    // Only the height is animated; x and z are read afresh at each step. With a resting height of
    // 0.5 the model climbs from -2.5 to 0.5 in 0.4 seconds.
    Register(Tween::Create(tr->localPosition().y, _originalModelLocalPosition->y, 0.4f)
                 .Bind([h = engine::Handle<engine::Transform>(tr)](float y) {
                     if (auto* t = h.Get())
                         t->SetLocalPosition({t->localPosition().x, y, t->localPosition().z});
                 }));
}

void IceCarrierSystem::BuildMessages(engine::DisposableBag& bag) {
    Subscribe<CarrierCompleteMessage>(bag, [this](const CarrierCompleteMessage& m) {
        if (!m.carrier) return;
        // The completed carrier is usually not the frozen one: its type is held against every
        // unbroken ice in the world, so one completion can break several.
        ForEachView<IceCarrier>(World(), [&](IceCarrier* ice) {
            if (!ice->IsBroken() && ice->MatchesRequiredCarrierType(*m.carrier)) ice->Break();
        });
    });
}

// ---- rock ------------------------------------------------------------------------------------

void RockCarrier::OnCreated() {
    _carrier = CarrierOf(*this);
    // ApplyCompleteMotion lowers the barrier for good, so its starting height is kept for
    // ProcessFeature to restore.
    if (Barrier) _originalLocalPositionY = Barrier->localPosition().y;
    GameBehaviourBase::OnCreated();
}

void RockCarrier::ProcessFeature(FeatureType featureType, const std::string&) {
    if (featureType != FeatureType::Rock || !_carrier) return;
    // RockCarrier has no step that lifts this lock; even a completed rock stays closed to
    // interaction by it.
    _carrier->DisableInteraction(this);
    if (Barrier) {
        auto p = Barrier->localPosition();
        Barrier->SetLocalPosition({p.x, _originalLocalPositionY, p.z});
    }
}

// Refuses no block by itself; the colour rule lives in IsBetterCarrier, as a preference.
bool RockCarrier::CanTransferBlock(Block*) {
    return true;
}

// Claims a block only while the carrier can take it, holds a single colour, and that colour is the
// block's. CanTakeNow must run before the colour questions because it covers a missing carrier.
bool RockCarrier::IsBetterCarrier(Block* block) {
    return block && CanTakeNow(_carrier) && _carrier->AreAllBlocksSameColor() &&
           block->GetColorType() == _carrier->GetNextColorType();
}

void RockCarrier::ApplyCompleteMotion() {
    if (!Barrier) return;
    Register(Tween::Create(Barrier->localPosition().y, -0.2f, 0.5f)
                 .Bind([h = engine::Handle<engine::Transform>(Barrier)](float y) {
                     if (auto* t = h.Get())
                         t->SetLocalPosition({t->localPosition().x, y, t->localPosition().z});
                 }));
}

void RockCarrier::OnLevelAnimationStart() {
    if (Model) Model->SetPosition(Model->position() - Vector3{0, 2, 0});
}

void RockCarrier::OnLevelAnimationComplete() {
    if (!Model) return;
    Register(Tween::Create(-2.0f, 0.0f, 0.5f).Bind([h = engine::Handle<engine::Transform>(Model)](float y) {
        if (auto* t = h.Get()) t->SetLocalPosition({t->localPosition().x, y, t->localPosition().z});
    }));
}

void RockCarrierSystem::BuildMessages(engine::DisposableBag& bag) {
    Subscribe<CarrierCompleteMessage>(bag, [](const CarrierCompleteMessage& m) {
        // RockCarrier registers no view of its own here, so it is looked up on the completed
        // carrier's object.
        auto* go = m.carrier ? m.carrier->gameObject() : nullptr;
        if (auto* rock = go ? go->GetComponent<RockCarrier>() : nullptr) {
            Log::Info("[RockCarrier] Carrier {} filled: the barrier drops", m.carrier->Entity());
            rock->ApplyCompleteMotion();
        }
    });
}

// ---- tag -------------------------------------------------------------------------------------

Direction TagDirection(float angle) {
    // Examples: 0 and 90 give Right, while 180 and -90 fall through to Left.
    if (angle > -45 && angle < 45) return Direction::Right;
    if (angle > 45 && angle <= 135) return Direction::Right;
    return Direction::Left;
}

void TagCarrier::Inject(engine::IObjectResolver& resolver) {
    GameBehaviourBase::Inject(resolver);
    _level = resolver.TryResolve<Level>();
}

void TagCarrier::OnRent() {
    if (IsRented()) return;
    if (!_carrier) _carrier = CarrierOf(*this);
    GameBehaviourBase::OnRent();
    RegisterView<TagCarrier>();
}

void TagCarrier::ProcessFeature(FeatureType featureType, const std::string& data) {
    if (featureType != FeatureType::Tag) return;
    // ApplyCompleteMotion leaves the flag shrunk to almost nothing, so a reused one needs its full
    // scale back.
    if (Model) Model->SetLocalScale(Vector3::one());
    // The level translates the text into a colour; without a level the text itself is used as the
    // colour.
    _requiredColorType = _level ? _level->GetColor(data) : ColorType(data);
    if (Model) InjectColorType(_requiredColorType, Model->gameObject());
    if (_carrier)
        InjectColorType(_requiredColorType,
                        _carrier->HeadRenderer ? _carrier->HeadRenderer->gameObject() : nullptr);
}

// This is a hard rule, unlike the rock's: a block of another colour, or no block, is refused.
bool TagCarrier::CanTransferBlock(Block* block) {
    return block && block->GetColorType() == _requiredColorType;
}

bool TagCarrier::IsBetterCarrier(Block* block) {
    return CanTransferBlock(block) && CanTakeNow(_carrier);
}

// Works out both poses of the flag from the way the carrier faces, so it must run after the
// carrier has been placed and turned. TagCarrierSystem calls it when the level build is complete.
void TagCarrier::AdjustRotation() {
    if (!_carrier) return;
    float angle = SignedYaw(_carrier->transform()->forward());
    _activeRotation = Extensions::ToLookRotation(TagDirection(angle));
    if (Model) Model->SetRotation(_activeRotation);
    // Multiplying on the right turns the flag about its own forward axis, so the inactive pose is
    // the active one rolled by 90 degrees.
    _inactiveRotation = _activeRotation * Quaternion::AngleAxis(90, Vector3::forward());
    // Taken straight from the carrier, so the flag starts in the right pose without a tween and
    // later messages act only on a change.
    _isActive = _carrier->CanInteract();
    if (Model) Model->SetRotation(_isActive ? _activeRotation : _inactiveRotation);
}

void TagCarrier::SetModelActive() {
    if (_isActive) return;
    _isActive = true;
    if (!Model) return;
    // Raising the flag takes 0.6 seconds, while lowering it is immediate. Both rotations are
    // captured by value, so the tween does not read the component again.
    Register(Tween::Create(0.0f, 1.0f, 0.6f)
                 .Bind([h = engine::Handle<engine::Transform>(Model), from = _inactiveRotation,
                        to = _activeRotation](float t) {
                     if (auto* m = h.Get()) m->SetRotation(Quaternion::Slerp(from, to, t));
                 }));
}

void TagCarrier::SetModelInactive() {
    if (!_isActive) return;
    _isActive = false;
    if (Model) Model->SetRotation(_inactiveRotation);
}

void TagCarrier::ApplyCompleteMotion() {
    if (!Model) return;
    // InBack first swells the flag slightly past full size and then shrinks it. With the delay the
    // motion ends 0.75 seconds after completion.
    Register(Tween::Create(Vector3::one(), Util::Vector3H::AlmostZero, 0.5f)
                 .WithEase(engine::Ease::InBack)
                 .WithDelay(0.25f)
                 .Bind([h = engine::Handle<engine::Transform>(Model)](Vector3 s) {
                     if (auto* m = h.Get()) m->SetLocalScale(s);
                 }));
}

void TagCarrierSystem::BuildMessages(engine::DisposableBag& bag) {
    Subscribe<LevelBuildCompleteMessage>(bag, [this](const LevelBuildCompleteMessage&) {
        ForEachView<TagCarrier>(World(), [](TagCarrier* tag) { tag->AdjustRotation(); });
    });
    Subscribe<CarrierInteractUpdateMessage>(bag, [this](const CarrierInteractUpdateMessage& m) {
        auto* tag = ViewOf<TagCarrier>(World(), m.carrier);
        if (!tag) return;
        // The message is taken only as a sign that something changed; the carrier is asked for its
        // present state, and nothing happens if the flag already shows it.
        if (m.carrier->CanInteract() && !tag->IsActive()) tag->SetModelActive();
        if (!m.carrier->CanInteract() && tag->IsActive()) tag->SetModelInactive();
    });
    Subscribe<CarrierCompleteMessage>(bag, [this](const CarrierCompleteMessage& m) {
        if (auto* tag = ViewOf<TagCarrier>(World(), m.carrier)) tag->ApplyCompleteMotion();
    });
}

// ---- tunnel ----------------------------------------------------------------------------------

engine::GameObject* EnsureCarrierView(engine::GameObject*& view, engine::GameObject* prefab,
                                      engine::Transform* parent, const char* owner) {
    // The instance is written back through the reference, so a carrier that is rented again keeps
    // its first view instead of gaining another.
    if (view) return view;
    if (!prefab || !parent) {
        Log::Warning("[{}] No view template or anchor: the carrier shows no view", owner);
        return nullptr;
    }
    view = engine::Instantiate(prefab, parent);
    if (view) {
        // Clears the template's own offset and turn, so the view stands exactly on its anchor.
        view->transform()->SetLocalPosition({});
        view->transform()->SetLocalRotation(engine::Quaternion::identity());
        view->SetActive(true);
    }
    return view;
}

void TunnelCarrier::Inject(engine::IObjectResolver& resolver) {
    GameBehaviourBase::Inject(resolver);
    // Only a handle is kept, which does not own the conveyor, so every use checks Get() and falls
    // back to a group size of 0.
    _conveyor = resolver.TryResolve<Conveyor>().get();
}

void TunnelCarrier::OnRent() {
    if (IsRented()) return;
    if (!_carrier) _carrier = CarrierOf(*this);
    GameBehaviourBase::OnRent();
    _count = 0;
    EnsureCarrierView(View, ViewPrefab, ViewParent, "TunnelCarrier");
    RegisterView<TunnelCarrier>();
}

// Does not look at the feature type: any feature passed in sets the carrier up as a tunnel. The
// block limit becomes one conveyor group.
void TunnelCarrier::ProcessFeature(FeatureType, const std::string&) {
    if (!_carrier) return;
    _carrier->DisableGroupBlock();
    int group = _conveyor.Get() ? _conveyor->Numbers.GroupBlockCount : 0;
    _carrier->SetCustomMaxBlockCount(group);
    for (auto* cover : Covers)
        if (cover) cover->SetLocalScale(Vector3::one());
    _carrier->DisableTransferMotion();
}

void TunnelCarrier::StackBlocks() {
    int group = _conveyor.Get() ? _conveyor->Numbers.GroupBlockCount : 0;
    // The group size must be positive, because it divides the index below.
    if (!_carrier || group <= 0) return;
    const auto& blocks = _carrier->GetBlocks();
    // With a group of 4, blocks 0, 4 and 8 all get the cell of block 0, so the groups lie on top
    // of each other.
    for (int i = 0; i < static_cast<int>(blocks.size()); ++i)
        blocks[i]->transform()->SetLocalPosition(
            _carrier->CoordinateToLocalPosition(_carrier->GetBlockCoordinate(i % group)));
}

// Must follow StackBlocks, since the place where each block stands now is taken as the end of its
// rise.
void TunnelCarrier::EnableNextTransferBlocks() {
    if (!_carrier) return;
    std::vector<Block*> next;
    _carrier->FindNextTransferBlocks(next);
    Vector3 center;
    for (auto* b : next) center = center + b->transform()->position();
    if (!next.empty()) center = center * (1.0f / static_cast<float>(next.size()));
    // Everything outside the next group is hidden, so the stacked groups do not show through each
    // other. If no group is left, all blocks are hidden and the covers stay still.
    for (auto* b : _carrier->GetBlocks())
        if (auto* go = b->gameObject()) go->SetActive(std::find(next.begin(), next.end(), b) != next.end());
    if (next.empty()) return;
    ApplyCoverMotion();
    for (auto* b : next) {
        auto* tr = b->transform();
        // Read before the block is moved down, or the target would be lost.
        auto to = tr->localPosition();
        auto* parent = tr->parent();
        // The whole group starts from one point below its centre and fans out on the way up. The
        // point is in world space, so it is converted to the parent's space, in which the tween
        // runs.
        auto below = center - Vector3{0, 1.51f, 0};
        auto from = parent ? parent->InverseTransformPoint(below) : below;
        tr->SetLocalPosition(from);
        // Registered on the block and not on the tunnel, so the motion belongs to the block that
        // moves.
        b->Register(Tween::Create(from, to, 0.2f)
                        .WithDelay(0.2f)
                        .Bind([h = engine::Handle<engine::Transform>(tr)](Vector3 p) {
                            if (auto* t = h.Get()) t->SetLocalPosition(p);
                        }));
    }
}

void TunnelCarrier::ApplyCoverMotion() {
    for (auto* cover : Covers) {
        if (!cover) continue;
        engine::Handle<engine::Transform> h(cover);
        auto setX = [h](float x) {
            if (auto* t = h.Get()) t->SetLocalScale({x, t->localScale().y, t->localScale().z});
        };
        // The covers narrow to nothing by 0.25 seconds and begin to widen at 0.4, the moment the
        // blocks, which rise from 0.2 to 0.4, arrive. Change these times together with those in
        // EnableNextTransferBlocks.
        Register(Tween::Create(1.0f, 0.0f, 0.25f).Bind(setX));
        Register(Tween::Create(0.0f, 1.0f, 0.25f).WithDelay(0.4f).Bind(setX));
    }
}

void TunnelCarrier::UpdateView() {
    int group = _conveyor.Get() ? _conveyor->Numbers.GroupBlockCount : 0;
    int held = _carrier ? static_cast<int>(_carrier->GetBlocks().size()) : 0;
    // The shown group is not counted: 12 blocks in groups of 4 give 2 waiting. With 3 blocks the
    // division gives 0, and the clamp keeps the result from becoming -1.
    _count = group > 0 ? std::max(0, held / group - 1) : 0;
    // A missing view, child or text skips only the display; _count is already up to date.
    auto* count = View ? View->transform()->Find("Count") : nullptr;
    if (auto* text = count ? count->gameObject()->GetComponent<engine::StyledText>() : nullptr)
        text->text = std::to_string(_count);
}

void TunnelCarrier::OnLevelAnimationStart() {
    transform()->SetLocalScale(Util::Vector3H::AlmostZero);
}

void TunnelCarrier::OnLevelAnimationEnd() {
    Register(Tween::Create(Vector3{}, Vector3::one(), 0.25f)
                 .Bind([h = engine::Handle<engine::Transform>(transform())](Vector3 s) {
                     if (auto* t = h.Get()) t->SetLocalScale(s);
                 }));
}

void TunnelCarrierSystem::BuildMessages(engine::DisposableBag& bag) {
    Subscribe<CarrierBlockCreateCompleteMessage>(bag, [this](const CarrierBlockCreateCompleteMessage&) {
        ForEachView<TunnelCarrier>(World(), [](TunnelCarrier* tunnel) {
            // The order matters: stacking fixes the cells, and the next step then reads them as
            // targets for the rising blocks.
            tunnel->StackBlocks();
            tunnel->EnableNextTransferBlocks();
            tunnel->UpdateView();
        });
    });
    Subscribe<BlockTransferCompleteMessage>(bag, [this](const BlockTransferCompleteMessage& m) {
        // Leaves early in levels without tunnels, sparing a component lookup on each transfer.
        if (World().GetPool<BehaviourView<TunnelCarrier>>().Count() == 0) return;
        auto* go = m.carrier ? m.carrier->gameObject() : nullptr;
        auto* tunnel = go ? go->GetComponent<TunnelCarrier>() : nullptr;
        if (!tunnel) return;
        // Blocks are not restacked after a transfer; only the shown group and the count are
        // renewed.
        tunnel->EnableNextTransferBlocks();
        tunnel->UpdateView();
        Log::Info("[TunnelCarrier] Carrier {} opens its next group, {} waiting", m.carrier->Entity(),
                  tunnel->Count());
    });
    // This message shrinks the tunnels, and they stay tiny until the carrier-complete message
    // below grows them back.
    Subscribe<LevelAnimationEnterStartMessage>(bag, [this](const LevelAnimationEnterStartMessage&) {
        ForEachView<TunnelCarrier>(World(), [](TunnelCarrier* t) { t->OnLevelAnimationStart(); });
    });
    Subscribe<LevelAnimationCarrierCompleteMessage>(bag, [this](const LevelAnimationCarrierCompleteMessage&) {
        ForEachView<TunnelCarrier>(World(), [](TunnelCarrier* t) { t->OnLevelAnimationEnd(); });
    });
}

}  // namespace tidewind
