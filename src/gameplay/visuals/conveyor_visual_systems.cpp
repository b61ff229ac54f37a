/*
 * Puts the moving and fixed trim on the conveyor and keeps it in step with play. When the level is
 * built, the arrow and end-piece systems rent prefabs and place them along the spline, which may
 * be gone later, so it is held by handle. The warning colour and the slot-mode bars are worked out
 * afresh in OnUpdate from the conveyor's current state. The physics type splits the work: without
 * physics, settled blocks are hidden under stretched bars, and with it, a trigger on the far end
 * piece sends blocks back to the start. The components used by templates must be registered before
 * those templates are read.
 */
#include "gameplay/visuals/conveyor_visual_systems.h"

#include <algorithm>
#include <cmath>

#include "core/extensions/spline_extensions.h"
#include "core/views/renderer_property_registry.h"
#include "data/remote/remote_config_module.h"
#include "engine/async/loop_awaiters.h"
#include "engine/log/log.h"
#include "engine/object/component_registry.h"
#include "engine/physics/physics.h"
#include "engine/spline/spline.h"
#include "engine/spline/spline_mesh.h"
#include "engine/time/time.h"
#include "gameplay/blocks/block.h"
#include "gameplay/conveyor/conveyor.h"
#include "gameplay/conveyor/conveyor_messages.h"
#include "gameplay/conveyor/conveyor_slot.h"
#include "gameplay/grid/grid.h"
#include "gameplay/level/level_messages.h"
#include "gameplay/physics/block_physics_systems.h"
#include "services/pools/prefab_module.h"

namespace tidewind {

using engine::Log;

namespace {
// The conveyor's own spline wins over one registered by itself in the scope. The result may be
// null, so callers keep it in a handle and test it before use.
engine::Spline* SplineOf(engine::IObjectResolver& resolver) {
    auto conveyor = resolver.TryResolve<Conveyor>();
    if (conveyor && conveyor->GetSpline()) return conveyor->GetSpline();
    return resolver.TryResolve<engine::Spline>().get();
}
}  // namespace

// The negated comparisons turn away NaN as well as zero and negative input. A length of 10 with 3
// per arrow gives floor(3.33) = 3 arrows, which ArrowDistance then spreads 3.33 apart, so the
// spacing never falls below what was asked.
int ArrowCount(float length, float perDistance) {
    if (!(perDistance > 0) || !(length > 0)) return 0;
    return static_cast<int>(std::floor(length / perDistance));
}

// ---- arrows ----

void ConveyorArrowSystem::Inject(engine::IObjectResolver& resolver) {
    _config = resolver.TryResolve<ConveyorConfig>();
    _prefabModule = resolver.TryResolve<PrefabModule>();
    _conveyor = resolver.TryResolve<Conveyor>().get();
    _spline = SplineOf(resolver);
}

void ConveyorArrowSystem::BuildMessages(engine::DisposableBag& bag) {
    Subscribe<LevelBuildCompleteMessage>(
        bag, [this](const LevelBuildCompleteMessage&) { CreateArrows().Forget(); });
}

// Works in two steps: rent the arrows and hook them to the spline, then place them one frame
// later. Neither step runs without a spline, a config with an arrow prefab and the prefab module.
engine::Task<> ConveyorArrowSystem::CreateArrows() {
    auto* spline = _spline.Get();
    if (!spline || !_config || !_config->ArrowPrefab || !_prefabModule) co_return;
    float length = spline->CalculateLength();
    int n = ArrowCount(length, _config->ArrowPerDistance);
    for (int i = 0; i < n; ++i) {
        auto* go = _prefabModule->Rent(_config->ArrowPrefab, spline->transform());
        go->transform()->SetLocalScale(engine::Vector3::one());
        auto* follower = go->GetComponent<engine::SplineFollower>();
        if (!follower) {
            Log::Error("[ConveyorArrowSystem] The arrow template has no SplineFollower");
            // The other arrows would come from the same prefab, so the first one without a
            // follower goes back to the pool and ends the whole job.
            _prefabModule->Return(go);
            co_return;
        }
        follower->SetSpline(spline);
        if (auto* conveyor = _conveyor.Get()) conveyor->AddFollower(follower);
        Arrows.emplace_back(follower);
    }
    try {
        // A scene change during this wait cancels it, and the coroutine then ends quietly without
        // placing the arrows.
        co_await engine::NextFrame(SceneLoadToken);
    } catch (const engine::OperationCanceledException&) {
        co_return;
    }
    // The raw pointer from before the wait may be dead by now, so it is fetched from the handle
    // again.
    spline = _spline.Get();
    if (!spline) co_return;
    // Spacing follows the arrows actually held. With a length of 12 and 4 arrows they sit at 0, 3,
    // 6 and 9; nothing lands on 12, which on a closed track is the same point as 0.
    int count = static_cast<int>(Arrows.size());
    for (int i = 0; i < count; ++i)
        if (auto* follower = Arrows[i].Get())
            follower->SetPercent(Extensions::TravelUnclamped(*spline, 0.0, ArrowDistance(length, count, i)));
}

// ---- end pieces ----

void ConveyorEndMeshSystem::Inject(engine::IObjectResolver& resolver) {
    _conveyorConfig = resolver.TryResolve<ConveyorConfig>();
    _prefabModule = resolver.TryResolve<PrefabModule>();
    _remoteConfigModule = resolver.TryResolve<RemoteConfigModule>();
    _spline = SplineOf(resolver);
    // Without the remote module the physics config keeps its default values.
    if (_remoteConfigModule) _blockPhysicsConfig = _remoteConfigModule->GetDataClassNew<BlockPhysicsConfig>();
}

void ConveyorEndMeshSystem::BuildMessages(engine::DisposableBag& bag) {
    Subscribe<LevelBuildCompleteMessage>(bag,
                                         [this](const LevelBuildCompleteMessage&) { CreateEndMeshes(); });
}

// A closed track has no ends and gets no pieces. On an open one both pieces are always placed, but
// the far one gets its trigger only in the physics modes.
void ConveyorEndMeshSystem::CreateEndMeshes() {
    auto* spline = _spline.Get();
    if (!spline || spline->IsClosed() || !_conveyorConfig || !_conveyorConfig->EndPrefab || !_prefabModule)
        return;
    auto start = spline->Evaluate(0.0);
    auto end = spline->Evaluate(1.0);
    auto* first = _prefabModule->Rent(_conveyorConfig->EndPrefab);
    first->transform()->SetPositionAndRotation(start.position, start.rotation());
    first->transform()->SetLocalScale(engine::Vector3::one());
    EndMeshes.emplace_back(first);
    auto* far = _prefabModule->Rent(_conveyorConfig->EndPrefab);
    // The half turn makes the far piece face the opposite way to the track sample there. The
    // teleport below reads this forward direction, so the turn affects more than looks.
    far->transform()->SetPositionAndRotation(
        end.position, end.rotation() * engine::Quaternion::AngleAxis(180, engine::Vector3::up()));
    far->transform()->SetLocalScale(engine::Vector3::one());
    EndMeshes.emplace_back(far);
    if (_blockPhysicsConfig.Type == PhysicsType::None) return;
    auto* trigger = far->GetComponent<BlockTrigger>();
    if (!trigger) trigger = far->AddComponent<BlockTrigger>();
    engine::Vector3 teleport = start.position;
    // The listener holds handles, not pointers, so once either piece is destroyed a late trigger
    // does nothing.
    trigger->AddListener([startPiece = engine::Handle<engine::GameObject>(first),
                          farPiece = engine::Handle<engine::GameObject>(far), teleport](Block* block) {
        auto* a = startPiece.Get();
        auto* b = farPiece.Get();
        if (!block || !a || !b) return;
        auto* body = block->Body();
        engine::Vector3 offset = block->transform()->position() - b->transform()->position();
        engine::Vector3 fromDir = b->transform()->forward(), toDir = a->transform()->forward();
        // Signed angle around the up axis from the far piece's forward to the start piece's,
        // turned from radians to degrees for AngleAxis. From +z to +x the cross product points up
        // and the dot product is 0, giving 90.
        float angle =
            std::atan2(engine::Vector3::Dot(engine::Vector3::Cross(fromDir, toDir), engine::Vector3::up()),
                       engine::Vector3::Dot(fromDir, toDir)) *
            57.29578f;
        // The block keeps its place relative to the piece, turned by that angle. On a straight
        // track the two forwards are opposed and the angle is a half turn, so a block 0.2 short of
        // the far end lands 0.2 past the start.
        engine::Vector3 moved =
            teleport + engine::Quaternion::AngleAxis(angle, engine::Vector3::up()) * offset;
        // Only the speed survives the jump; its direction becomes the start piece's forward. A
        // block without a body is just moved.
        float speed = body ? body->velocity().magnitude() : 0;
        block->transform()->SetPosition(moved);
        if (body) body->SetVelocity(toDir * speed);
    });
}

// ---- warning colour ----

engine::Color ConveyorWarningColor(ConveyorWarningState& state, const ConveyorConfig& config, float ratio,
                                   float t, float deltaTime) {
    engine::Color color;
    if (ratio < config.RedRatio) {
        // Moved along on every calm call, so when the ratio is reached the pulse starts from zero
        // elapsed time, at the default colour.
        state.RedStartTimestamp = t;
        // Share of the remaining way covered this frame: a modifier of 5 at 0.02 s gives 0.1. The
        // clamp stops a long frame from overshooting the default.
        float f = std::clamp(config.ColorLerpModifier * deltaTime, 0.0f, 1.0f);
        color = engine::Color::Lerp(state.Previous, state.Default, f);
    } else {
        float u = (t - state.RedStartTimestamp) * config.ColorPingPongModifier;
        // Triangle wave with a period of 2 in u: u = 0 gives 0, 0.5 gives 0.5, 1 gives full red,
        // 1.5 gives 0.5 again and 2 is back at 0.
        float p = 1 - std::fabs(std::fmod(u, 2.0f) - 1);
        color = engine::Color::Lerp(state.Default, config.SideRedColor, p);
    }
    // Stored in both branches, so that when the track clears, the ease starts from the last pulse
    // colour instead of jumping.
    state.Previous = color;
    return color;
}

void ConveyorRedSystem::Inject(engine::IObjectResolver& resolver) {
    _conveyor = resolver.TryResolve<Conveyor>().get();
    _config = resolver.TryResolve<ConveyorConfig>();
}

// Learns the resting side colour from the first renderer registered for the sides. If a link in
// that chain is missing, _ready stays false and OnUpdate never touches the colour.
void ConveyorRedSystem::OnAwake() {
    SystemBase::OnAwake();
    auto* conveyor = _conveyor.Get();
    auto* registry = conveyor ? conveyor->gameObject()->GetComponent<RendererPropertyRegistry>() : nullptr;
    if (!registry) return;
    const auto& targets = registry->GetTargets(Conveyor::SideColorKey);
    if (targets.empty() || !targets[0].TargetRenderers || targets[0].TargetRenderers->empty()) return;
    auto* renderer = targets[0].TargetRenderers->front();
    // Read from the shared material, so looking up the colour does not call for a material copy of
    // the renderer's own.
    const auto& materials = renderer->sharedMaterials();
    int slot = targets[0].MaterialIndex;
    // The index comes from the registry entry, so it is checked against the renderer's real
    // material list before use.
    if (slot < 0 || slot >= static_cast<int>(materials.size()) || !materials[slot]) return;
    _state.Default = materials[slot]->GetColor(targets[0].PropertyId);
    _state.Previous = _state.Default;
    _ready = true;
}

void ConveyorRedSystem::OnUpdate(float deltaTime) {
    auto* conveyor = _conveyor.Get();
    if (!_ready || !conveyor || !_config) return;
    float ratio = conveyor->GetOccupiedSlotRatio01(true);
    conveyor->SetSideColor(ConveyorWarningColor(_state, *_config, ratio, engine::Time::time(), deltaTime));
}

// ---- ground plane ----

void Surface::Inject(engine::IObjectResolver& resolver) {
    GameBehaviourBase::Inject(resolver);
    // the ground, like the floor grid on it, is scenery without a level-world entity
    KeepOutOfLevelWorld(*this);
    _conveyorConfig = resolver.TryResolve<ConveyorConfig>();
}

void Surface::OnFirstFrame() {
    // A height of 1.5 puts the plane at y = -1.5; without a config it stays at 0. The x and z set
    // in the scene are replaced by 0 as well.
    float height = _conveyorConfig ? _conveyorConfig->ConveyorHeight : 0;
    transform()->SetPosition({0, -height, 0});
}

// ---- spline mesh repeat counts ----

void SplineMeshAutoCount::Awake() {
    // The listener reports only later rebuilds, so the counts are also worked out once here for
    // the path as it stands.
    _splineComputer = gameObject()->GetComponent<engine::Spline>();
    _splineMesh = gameObject()->GetComponent<engine::SplineMesh>();
    if (auto* spline = _splineComputer.Get())
        _listener = spline->AddRebuildListener([this] { UpdateMeshCount(); });
    UpdateMeshCount();
}

void SplineMeshAutoCount::OnDestroy() {
    // The listener captures this component and must not outlive it. If the spline went first, the
    // handle is empty and there is nothing to unhook.
    if (auto* spline = _splineComputer.Get(); spline && _listener) spline->RemoveRebuildListener(_listener);
    _listener = 0;
}

// Each count is the path length times the multiplier, rounded up: a length of 10 at 0.75 gives
// 7.5, so 8 repeats. When two elements name the same channel, the later one wins.
void SplineMeshAutoCount::UpdateMeshCount() {
    auto* spline = _splineComputer.Get();
    if (!spline) return;
    float length = spline->CalculateLength();
    for (const auto& e : Elements) {
        if (e.TargetChannelIdx < 0) continue;
        // The table grows to fit the highest channel named, and channels in between read 0:
        // channel 3 on an empty table makes four entries.
        if (static_cast<int>(_counts.size()) <= e.TargetChannelIdx) _counts.resize(e.TargetChannelIdx + 1, 0);
        _counts[e.TargetChannelIdx] =
            engine::Mathf::CeilToInt(static_cast<double>(length) * e.LengthMultiplier);
    }
}

// ---- slot-mode stretched blocks ----

void ConveyorBlock::Inject(engine::IObjectResolver& resolver) {
    GameBehaviourBase::Inject(resolver);
    _conveyor = resolver.TryResolve<Conveyor>().get();
}

// Collects the bones depth first, with BoneParent at index 0. An inactive child is left out along
// with everything below it. Set hands out places by index, so this order decides which piece goes
// where along the bar.
void ConveyorBlock::OnCreated() {
    GameBehaviourBase::OnCreated();
    _bones.clear();
    if (!BoneParent) return;
    std::vector<engine::Transform*> stack{BoneParent};
    while (!stack.empty()) {
        auto* t = stack.back();
        stack.pop_back();
        _bones.push_back(t);
        const auto& children = t->children();
        // Pushed in reverse because the stack pops the last one first. Children A and B, with A1
        // under A, come out as A, A1, B, parents ahead of their children.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if ((*it)->gameObject()->activeSelf()) stack.push_back(*it);
    }
}

// Despite its name it changes only open splines: a run that ends close to a track end is stretched
// right up to it. With a slot distance of 0.5 the reach is 0.6, so a first slot 0.4 from the start
// snaps to 0, while one 1.0 in stays.
void ConveyorBlock::HandleClosedSpline(engine::Spline* spline, double& from, double& to) const {
    if (!spline || spline->IsClosed()) return;
    auto* conveyor = _conveyor.Get();
    float d = (conveyor ? conveyor->SlotCollisionDistance : 0) + 0.1f;
    if (spline->Travel(from, d, engine::SplineDirection::Backward) <= 0) from = 0;
    if (spline->Travel(to, d, engine::SplineDirection::Forward) >= 1) to = 1;
}

// Lays the bar from the first slot to the last, in travel order. A null argument or a slot without
// a follower leaves the bar where it was.
void ConveyorBlock::Set(engine::Spline* spline, ConveyorSlot* first, ConveyorSlot* last) {
    if (!spline || !first || !last || !first->Follower() || !last->Follower()) return;
    double from = first->Follower()->GetPercent();
    // The tiny step keeps the end past the start when the run is a single slot and both percents
    // are equal.
    double to = last->Follower()->GetPercent() + 0.0001;
    HandleClosedSpline(spline, from, to);
    float length = Extensions::CalculateLengthUnclamped(*spline, from, to);
    if (_bones.size() < 2) {
        // a single bone: it stands at the run's start
        if (!_bones.empty()) {
            auto sample = spline->Evaluate(from);
            _bones[0]->SetPositionAndRotation(sample.position, sample.rotation());
        }
        return;
    }
    // Our meshes have no skinning: every bone under BoneParent carries one piece of the bar, and
    // the pieces tile the run from EndMargin before its first slot to EndMargin after its last,
    // each as deep as its share, so the bar bends with the track.
    bool closed = spline->IsClosed();
    auto travel = [&](double start, float distance, engine::SplineDirection direction) {
        return closed ? Extensions::TravelUnclamped(*spline, start, distance, direction)
                      : spline->Travel(start, distance, direction);
    };
    double start = travel(from, EndMargin, engine::SplineDirection::Backward);
    // The margin before the run is measured from the point actually reached, not taken as
    // EndMargin; the one after the run is added in full.
    float extent = length + EndMargin + Extensions::CalculateLengthUnclamped(*spline, start, from);
    auto head = spline->Evaluate(start);
    _bones[0]->SetPositionAndRotation(head.position, head.rotation());
    int pieces = static_cast<int>(_bones.size()) - 1;
    // Bone 0 only marks the head, so the others share the extent. With five bones and an extent of
    // 1.2 each piece is 0.3 deep, centred at 0.15, 0.45, 0.75 and 1.05.
    float share = extent / static_cast<float>(pieces);
    for (int i = 0; i < pieces; ++i) {
        auto sample = spline->Evaluate(travel(start, share * (static_cast<float>(i) + 0.5f),
                                              engine::SplineDirection::Forward));
        auto* bone = _bones[i + 1];
        bone->SetPositionAndRotation(sample.position + sample.up * Lift, sample.rotation());
        auto scale = bone->localScale();
        // Only the depth is stretched; width and height stay as the template set them. The share
        // is written as a scale, so it matches the depth for a piece one unit deep.
        bone->SetLocalScale({scale.x, scale.y, share});
    }
}

void BlockSlotMeshSystem::Inject(engine::IObjectResolver& resolver) {
    _blockConfig = resolver.TryResolve<BlockConfig>();
    _prefabModule = resolver.TryResolve<PrefabModule>();
    _remoteConfigModule = resolver.TryResolve<RemoteConfigModule>();
    _conveyor = resolver.TryResolve<Conveyor>().get();
    _spline = SplineOf(resolver);
}

void BlockSlotMeshSystem::BuildMessages(engine::DisposableBag& bag) {
    // Read before subscribing, because the physics type decides whether this system does anything
    // at all.
    if (_remoteConfigModule) _blockPhysicsConfig = _remoteConfigModule->GetDataClassNew<BlockPhysicsConfig>();
    if (_blockPhysicsConfig.Type != PhysicsType::None) return;
    Subscribe<ConveyorSlotAddBlockMessage>(bag, [](const ConveyorSlotAddBlockMessage& m) {
        if (m.block && m.block->MeshRenderer()) m.block->MeshRenderer()->SetEnabled(false);
    });
    // Undoes the hiding done on entry; without it a block would leave its slot invisible.
    Subscribe<ConveyorSlotRemoveBlockMessage>(bag, [](const ConveyorSlotRemoveBlockMessage& m) {
        if (m.block && m.block->MeshRenderer()) m.block->MeshRenderer()->SetEnabled(true);
    });
}

// Rebuilds the runs from the slot links every frame. Bars are reused by position in
// _conveyorBlocks, so the k-th run found takes the k-th bar whatever it covered before.
void BlockSlotMeshSystem::OnUpdate(float) {
    if (_blockPhysicsConfig.Type != PhysicsType::None) return;
    auto* conveyor = _conveyor.Get();
    auto* spline = _spline.Get();
    if (!conveyor || !spline) return;
    float d = conveyor->SlotCollisionDistance;
    bool closed = spline->IsClosed();
    _visited.clear();
    auto visited = [this](ConveyorSlot* s) {
        return std::find(_visited.begin(), _visited.end(), s) != _visited.end();
    };
    auto& links = World().GetPool<ConveyorSlotLink>();
    auto& filter = World().GetFilter(engine::ecs::Inc<ConveyorSlotLink>{});
    size_t k = 0;
    filter.ForEach([&](int e) {
        const auto& link = links.Get(e);
        ConveyorSlot* c = link.Current;
        // an empty slot has nothing to draw over it
        if (!c || visited(c) || c->IsElementBeingAdded() || !c->HasElement()) return;
        _run.assign(1, c);
        _visited.push_back(c);
        // forward, then backward, over the linked slots that touch
        for (ConveyorSlot* s = link.Next; s && c->IsCompatibleWith(*s);) {
            // The visited test also ends the walk on a closed track whose links lead round to the
            // starting slot.
            if (visited(s) || s->IsElementBeingAdded() || !links.Has(s->Entity())) break;
            const auto& sl = links.Get(s->Entity());
            // The gap is read from the farther slot's link back toward the run, with 0.15 of
            // slack: at a slot distance of 0.5 a gap of 0.6 joins and 0.7 breaks the run.
            if (d + 0.15f < (closed ? sl.PreviousDistanceUnclamped : sl.PreviousDistance)) break;
            _run.push_back(s);
            _visited.push_back(s);
            s = sl.Next;
        }
        for (ConveyorSlot* s = link.Previous; s && c->IsCompatibleWith(*s) && !visited(s);) {
            if (!links.Has(s->Entity())) break;
            const auto& sl = links.Get(s->Entity());
            if (d + 0.15f < (closed ? sl.NextDistanceUnclamped : sl.NextDistance)) break;
            // Put in front, so the run stays in travel order and its first entry is the rearmost
            // slot.
            _run.insert(_run.begin(), s);
            _visited.push_back(s);
            s = sl.Previous;
        }
        if (!closed)
            std::sort(_run.begin(), _run.end(), [](ConveyorSlot* a, ConveyorSlot* b) {
                // Only open tracks are sorted by percent. On a closed one a run may cross the
                // seam, say from 0.95 to 0.05, and sorting would swap its ends and stretch the bar
                // round nearly the whole loop.
                return a->Follower()->GetPercent() < b->Follower()->GetPercent();
            });
        ConveyorBlock* mesh = k < _conveyorBlocks.size() ? _conveyorBlocks[k] : nullptr;
        if (!mesh && _blockConfig && _blockConfig->ConveyorBlock && _prefabModule) {
            auto* go = _prefabModule->Rent(_blockConfig->ConveyorBlock);
            mesh = go ? go->GetComponent<ConveyorBlock>() : nullptr;
            if (mesh) _conveyorBlocks.push_back(mesh);
        }
        if (!mesh) return;
        // One slot's colour serves the whole run, since the others joined by being compatible with
        // it.
        if (auto* block = c->GetFirstBlock()) mesh->InjectColorType(block->GetColorType());
        mesh->Set(spline, _run.front(), _run.back());
        _run.clear();
        // Counts only runs that got a bar, so the bars below k are those in use this frame.
        ++k;
    });
    // When runs merge or empty out, the spare bars at the back return to the pool: three bars and
    // two runs give one back.
    while (_conveyorBlocks.size() > k) {
        if (_prefabModule) _prefabModule->Return(_conveyorBlocks.back()->gameObject());
        _conveyorBlocks.pop_back();
    }
}

void RegisterConveyorVisualComponents() {
    using engine::ComponentRegistry;
    // One name stands for the whole set, so a second call registers nothing twice.
    if (ComponentRegistry::Find("Surface")) return;
    ComponentRegistry::Register<Surface>("Surface");
    ComponentRegistry::Register<ConveyorBlock>("ConveyorBlock")
        .Field("BoneParent", &ConveyorBlock::BoneParent)
        .Field("EndMargin", &ConveyorBlock::EndMargin)
        .Field("Lift", &ConveyorBlock::Lift);
    ComponentRegistry::Register<SplineMeshAutoCount>("SplineMeshAutoCount")
        .Reader([](SplineMeshAutoCount& c, const nlohmann::json& j, engine::TemplateReader& reader) {
            auto it = j.find("Elements");
            if (it == j.end()) return;
            if (!it->is_array())
                return reader.Warn("\"Elements\" must list {LengthMultiplier, TargetChannelIdx}");
            for (const auto& e : *it) {
                SplineMeshAutoCount::Element element;
                if (e.is_object()) {
                    // Missing keys fall back to a multiplier of 1 and channel 0, and an entry that
                    // is not an object becomes an element with those same defaults.
                    element.LengthMultiplier = e.value("LengthMultiplier", 1.0f);
                    element.TargetChannelIdx = e.value("TargetChannelIdx", 0);
                }
                c.Elements.push_back(element);
            }
        });
}

}  // namespace tidewind
