/*
 * Moves blocks along the conveyor by physics force, and builds the triggers and the collider that
 * go with it. When the level is built, BlockPhysicsSystem samples the conveyor spline into a
 * spatial hash that maps a position to a point further along the track. A block landing in a slot
 * becomes a live body, OnUpdate pushes it towards such a point, and leaving the slot makes it
 * kinematic again. BlockTriggerSystem sets a trigger upstream of each carrier that hands passing
 * blocks to the intake, while ConveyorColliderSystem lays a deck with two rails along the track.
 */
#include "gameplay/physics/block_physics_systems.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/extensions/spline_extensions.h"
#include "core/util/extensions.h"
#include "core/views/entity_components.h"
#include "data/remote/remote_config_module.h"
#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/render/mesh.h"
#include "engine/spline/spline.h"
#include "engine/time/time.h"
#include "gameplay/blocks/block.h"
#include "gameplay/carriers/carrier.h"
#include "gameplay/conveyor/conveyor.h"
#include "gameplay/conveyor/conveyor_messages.h"
#include "gameplay/conveyor/conveyor_slot.h"
#include "gameplay/level/level_messages.h"
#include "gameplay/transfer/carrier_intake.h"

namespace tidewind {

using engine::Vector3;

namespace {

constexpr float kFreeMaximumDeltaTime = 0.018f;
constexpr float kSandFixedDeltaTime = 0.01f;
constexpr float kSandMaximumDeltaTime = 0.04f;
constexpr float kSandForceFactor = 0.38f;
constexpr float kSandBlockRadius = 0.25f;
// The rails of the track template, for the physics types that do not set their own.
constexpr float kDefaultRailHeight = 0.6f;

BlockPhysicsConfig ReadPhysicsConfig(const std::shared_ptr<RemoteConfigModule>& module) {
    return module ? module->GetDataClassNew<BlockPhysicsConfig>() : BlockPhysicsConfig{};
}

// The floor of a quotient as a cell index; an infinite or undefined one is cell 0.
int CellIndex(float value, float cellSize) {
    // Floor rather than a plain cast keeps the cells on either side of zero apart: with cell size
    // 1, -0.5 falls in cell -1 and 0.5 in cell 0.
    double q = std::floor(static_cast<double>(value) / static_cast<double>(cellSize));
    if (!std::isfinite(q)) return 0;
    // Converting a double outside the range of int is undefined, so the value is clamped first.
    q = std::clamp(q, static_cast<double>(std::numeric_limits<int>::min()),
                   static_cast<double>(std::numeric_limits<int>::max()));
    return static_cast<int>(q);
}

// Packs three 21-bit fields: i in bits 42 to 62, j in 21 to 41, k in 0 to 20. Negative indices
// wrap, so -1 becomes 2097151. Indices 2097152 apart share a key; in a ring search that only adds
// candidates, as true distances are compared.
uint64_t CellKey(int i, int j, int k) {
    constexpr uint64_t mask = (1u << 21) - 1;
    return ((static_cast<uint64_t>(static_cast<uint32_t>(i)) & mask) << 42) |
           ((static_cast<uint64_t>(static_cast<uint32_t>(j)) & mask) << 21) |
           (static_cast<uint64_t>(static_cast<uint32_t>(k)) & mask);
}

// The carrier part projected onto the track; a carrier without one uses its own pose.
engine::Transform* ProjectPointOf(Carrier* carrier) {
    return carrier->TransferProjectPoint ? carrier->TransferProjectPoint : carrier->transform();
}

}  // namespace

void BlockTrigger::OnTriggerEnter(engine::Collider* other) {
    if (!_listener || !other) return;
    if (auto* block = other->GetComponent<Block>()) {
        // The listener may replace itself.
        auto listener = _listener;
        listener(block);
    }
}

// --- BlockPhysicsSystem ---

void BlockPhysicsSystem::Inject(engine::IObjectResolver& resolver) {
    _config = resolver.TryResolve<BlockConfig>();
    _conveyor = resolver.TryResolve<Conveyor>().get();
    _remoteConfigModule = resolver.TryResolve<RemoteConfigModule>();
    _filter = &World().GetFilter(engine::ecs::Inc<BlockView, Enabled, BlockPhysicsActive>{});
}

void BlockPhysicsSystem::BuildMessages(engine::DisposableBag& bag) {
    // Read first because the type decides what follows: None subscribes to nothing and leaves the
    // time steps alone.
    _blockPhysicsConfig = ReadPhysicsConfig(_remoteConfigModule);
    const auto type = _blockPhysicsConfig.Type;
    if (type == PhysicsType::None) return;
    if (type == PhysicsType::Free || IsSand()) {
        _stepsChanged = true;
        // Saved before either step is changed, as the steps are shared by the whole engine;
        // Dispose would otherwise restore this level's own values.
        _previousFixedDeltaTime = engine::Time::fixedDeltaTime();
        _previousMaximumDeltaTime = engine::Time::maximumDeltaTime();
        if (type == PhysicsType::Free) {
            engine::Time::SetMaximumDeltaTime(kFreeMaximumDeltaTime);
        } else {
            engine::Time::SetFixedDeltaTime(kSandFixedDeltaTime);
            engine::Time::SetMaximumDeltaTime(kSandMaximumDeltaTime);
        }
    }
    Subscribe<ConveyorSlotAddBlockMessage>(
        bag, [this](const ConveyorSlotAddBlockMessage& m) { OnBlockLanded(m.block); });
    Subscribe<ConveyorSlotRemoveBlockMessage>(
        bag, [this](const ConveyorSlotRemoveBlockMessage& m) { OnBlockLeft(m.block); });
    Subscribe<LevelBuildCompleteMessage>(bag, [this](const LevelBuildCompleteMessage&) {
        BakeSpline(_config ? _config->BakeSampleCount : 0);
    });
}

// The steps hold for this level only: menus and the next level start from the engine's own.
void BlockPhysicsSystem::Dispose() {
    if (_stepsChanged) {
        engine::Time::SetFixedDeltaTime(_previousFixedDeltaTime);
        engine::Time::SetMaximumDeltaTime(_previousMaximumDeltaTime);
        _stepsChanged = false;
    }
    SystemBase::Dispose();
}

// Ring 1 takes in all 27 cells around and including the centre, so there is no ring 0. Ring 2
// visits only the 98 outer cells of its 5 x 5 x 5 cube, so searching outwards does not go over the
// inner cells again.
template <class F>
void BlockPhysicsSystem::ForEachInRing(int cx, int cy, int cz, int r, F&& visit) const {
    for (int dx = -r; dx <= r; ++dx)
        for (int dy = -r; dy <= r; ++dy)
            for (int dz = -r; dz <= r; ++dz) {
                // Beyond the first ring only the cube's surface is new.
                if (r >= 2 && std::abs(dx) != r && std::abs(dy) != r && std::abs(dz) != r) continue;
                auto it = _spatialHash.find(CellKey(cx + dx, cy + dy, cz + dz));
                if (it != _spatialHash.end()) visit(it->second);
            }
}

// Turns the spline into lookup tables so that a block's push costs no spline evaluation.
// _bakedPositions and _bakedTargetPositions share an index: entry i of the second is the point
// ForceDirectionOffset along the track from entry i of the first. The tables are cleared first, so
// a bake that finds no spline leaves them empty.
void BlockPhysicsSystem::BakeSpline(int sampleCount) {
    _bakedPositions.clear();
    _bakedTargetPositions.clear();
    _spatialHash.clear();
    _firstRing.clear();
    _cellSize = _config && _config->CellSize > 0 ? _config->CellSize : 1.0f;
    auto* conveyor = _conveyor.Get();
    auto* spline = conveyor ? conveyor->GetSpline() : nullptr;
    if (!spline || sampleCount <= 0) {
        engine::Log::Warning("[BlockPhysicsSystem] Nothing to bake: no conveyor spline or no samples");
        return;
    }
    const float offset = _config ? _config->ForceDirectionOffset : 0.0f;
    _bakedPositions.resize(sampleCount);
    _bakedTargetPositions.resize(sampleCount);
    for (int i = 0; i < sampleCount; ++i) {
        // Spreads the samples from 0 to 1 with both ends included: 5 samples give 0, 0.25, 0.5,
        // 0.75 and 1. A single sample sits at 0, which avoids dividing by zero.
        double p = sampleCount > 1 ? static_cast<double>(i) / static_cast<double>(sampleCount - 1) : 0.0;
        _bakedPositions[i] = spline->EvaluatePosition(p);
        double q = spline->IsClosed() ? Extensions::TravelUnclamped(*spline, p, offset)
                                      : spline->Travel(p, offset, engine::SplineDirection::Forward);
        _bakedTargetPositions[i] = spline->EvaluatePosition(q);
    }
    _spatialHash.reserve(static_cast<size_t>(sampleCount) * 2);
    for (int i = 0; i < sampleCount; ++i) {
        auto& list = _spatialHash[HashPosition(_bakedPositions[i])];
        if (list.empty()) list.reserve(4);
        list.push_back(i);
    }
    // every cell with a sample in its first ring, its candidates gathered as the search would
    std::vector<std::array<int, 3>> cells;
    for (int i = 0; i < sampleCount; ++i) {
        const Vector3 p = _bakedPositions[i];
        const std::array<int, 3> c{CellIndex(p.x, _cellSize), CellIndex(p.y, _cellSize),
                                   CellIndex(p.z, _cellSize)};
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    const std::array<int, 3> n{c[0] + dx, c[1] + dy, c[2] + dz};
                    // Insertion succeeds only for a new key, so a cell near several samples is
                    // listed once and its candidates are gathered once.
                    if (_firstRing.try_emplace(CellKey(n[0], n[1], n[2])).second) cells.push_back(n);
                }
    }
    for (const auto& c : cells) {
        auto& candidates = _firstRing[CellKey(c[0], c[1], c[2])];
        ForEachInRing(c[0], c[1], c[2], 1, [&](const std::vector<int>& list) {
            candidates.insert(candidates.end(), list.begin(), list.end());
        });
    }
}

uint64_t BlockPhysicsSystem::HashPosition(Vector3 position) const {
    return CellKey(CellIndex(position.x, _cellSize), CellIndex(position.y, _cellSize),
                   CellIndex(position.z, _cellSize));
}

// Finds the nearest sample by searching rings outwards, and returns that sample's target rather
// than the sample itself. The search ends at the first ring that holds a sample; rings further out
// are not compared. MaxSearchRadius counts cells, so radius 3 with cell size 0.5 reaches at least
// 1.5 units each way.
Vector3 BlockPhysicsSystem::GetTargetForcePosition(Vector3 p) const {
    const int maxRadius = _config ? _config->MaxSearchRadius : 0;
    const int cx = CellIndex(p.x, _cellSize), cy = CellIndex(p.y, _cellSize), cz = CellIndex(p.z, _cellSize);
    int best = -1;
    float bestDistance = std::numeric_limits<float>::max();
    auto consider = [&](const std::vector<int>& list) {
        for (int i : list) {
            float d = (p - _bakedPositions[i]).sqrMagnitude();
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
    };
    for (int r = 1; r <= maxRadius; ++r) {
        if (r == 1) {
            // the first ring's samples were gathered at the bake; a cell without them has none
            if (auto it = _firstRing.find(CellKey(cx, cy, cz)); it != _firstRing.end()) consider(it->second);
        } else {
            ForEachInRing(cx, cy, cz, r, consider);
        }
        if (best >= 0) break;
    }
    // With nothing in range, no samples or no config, the target is one unit below, so
    // PushDirection points straight down.
    return best >= 0 ? _bakedTargetPositions[best] : p + Vector3{0, -1, 0};
}

Vector3 BlockPhysicsSystem::PushDirection(Vector3 position) const {
    Vector3 d = GetTargetForcePosition(position) - position;
    float length = d.magnitude();
    return length > 0.00001f ? d / length : Vector3::zero();
}

// Hands a block over to physics when a slot takes it. The settings come before the first push so
// that mass and drag already apply to it. Without a config the body is left as it was.
void BlockPhysicsSystem::OnBlockLanded(Block* block) {
    if (!block || !_config) return;
    auto* body = block->Body();
    if (!body) return;
    body->mass = _config->Mass;
    body->drag = _config->Drag;
    body->angularDrag = _config->AngularDrag;
    body->maxLinearVelocity = _config->MaxLinearVelocity;
    // OnUpdate skips kinematic bodies, so this is what admits the block to the steady push;
    // OnBlockLeft sets it back.
    body->isKinematic = false;
    body->detectCollisions = true;
    auto* collider = block->GetComponent<engine::SphereCollider>();
    if (collider) collider->SetEnabled(true);
    if (IsSand()) {
        body->useGravity = false;
        if (collider) collider->radius = kSandBlockRadius;
    }
    body->AddForce(PushDirection(block->transform()->position()) * _config->InitialImpulseForce,
                   engine::ForceMode::Impulse);
}

void BlockPhysicsSystem::OnBlockLeft(Block* block) {
    if (!block) return;
    if (auto* body = block->Body()) body->isKinematic = true;
}

void BlockPhysicsSystem::OnUpdate(float) {
    if (_blockPhysicsConfig.Type == PhysicsType::None || !_filter || !_config) return;
    auto* conveyor = _conveyor.Get();
    const float speed = conveyor ? conveyor->Speed : 0.0f;
    // Scales with conveyor speed, so a stopped or absent conveyor pushes nothing. A ConveyorForce
    // of 10 at speed 2 gives 20, or 7.6 for the sand types.
    const float push = _config->ConveyorForce * speed * (IsSand() ? kSandForceFactor : 1.0f);
    auto& views = World().GetPool<BlockView>();
    _filter->ForEach([&](int entity) {
        auto* block = views.Get(entity).Behaviour;
        auto* body = block ? block->Body() : nullptr;
        if (!body || body->isKinematic) return;
        Vector3 position = block->transform()->position();
        if (position.y < 0) {
            // Fell off the track: back on it, at rest.
            if (_bakedTargetPositions.empty()) return;
            body->SetPosition(Util::Extensions::GetRandom(_bakedTargetPositions));
            // Without this the block would keep the speed of its fall at the new place.
            body->SetVelocity(Vector3::zero());
            body->SetAngularVelocity(Vector3::zero());
            return;
        }
        body->AddForce(PushDirection(position) * push);
    });
}

// --- BlockTriggerSystem ---

void BlockTriggerSystem::Inject(engine::IObjectResolver& resolver) {
    _conveyor = resolver.TryResolve<Conveyor>().get();
    _conveyorConfig = resolver.TryResolve<ConveyorConfig>();
    _blockTransferSystem = resolver.TryResolve<ICarrierIntake>();
    _remoteConfigModule = resolver.TryResolve<RemoteConfigModule>();
}

void BlockTriggerSystem::BuildMessages(engine::DisposableBag& bag) {
    if (ReadPhysicsConfig(_remoteConfigModule).Type == BlockPhysicsConfig::PhysicsType::None) return;
    Subscribe<LevelBuildCompleteMessage>(bag,
                                         [this](const LevelBuildCompleteMessage&) { AddCarrierTriggers(); });
}

// Places one trigger per carrier. The carrier is projected onto the spline, then the trigger is
// moved CarrierTriggerOffset against the direction of travel, so a block reaches it before the
// carrier.
void BlockTriggerSystem::AddCarrierTriggers() {
    auto* conveyor = _conveyor.Get();
    auto* spline = conveyor ? conveyor->GetSpline() : nullptr;
    if (!spline) {
        engine::Log::Warning("[BlockTriggerSystem] No conveyor spline: no carrier triggers");
        return;
    }
    const float offset = _conveyorConfig ? _conveyorConfig->CarrierTriggerOffset : 0.0f;
    auto& views = World().GetPool<CarrierView>();
    for (int i = 0; i < views.Count(); ++i) {
        Carrier* carrier = views.Get(views.EntityAt(i)).Behaviour;
        if (!carrier) continue;
        double q = spline->Project(ProjectPointOf(carrier)->position());
        double upstream = Extensions::TravelUnclamped(*spline, q, offset, engine::SplineDirection::Backward);
        auto sample = spline->Evaluate(upstream);

        auto* go = engine::GameObject::Create("Trigger");
        go->AddComponent<engine::BoxCollider>()->isTrigger = true;
        auto* trigger = go->AddComponent<BlockTrigger>();
        go->transform()->SetPositionAndRotation(sample.position + Vector3::up(),
                                                engine::Quaternion::LookRotation(sample.forward));
        go->transform()->SetLocalScale({2, 2, 0.2f});
        // A handle rather than the raw pointer: the trigger is an object of its own and may
        // outlive the carrier, in which case the listener finds null and ignores the pass.
        engine::Handle<Carrier> target(carrier);
        trigger->AddListener([this, target](Block* block) {
            auto* c = target.Get();
            // Only blocks riding the conveyor; one that already sits in a carrier stays there, and one
            // still jumping into its slot is left to land (taking it would cut the slot's jump short).
            if (!c || !_blockTransferSystem || !dynamic_cast<ConveyorSlot*>(block->Container()) ||
                block->IsContainerModified())
                return;
            // One list for every pass, so a pass allocates nothing: the intake copies it
            // before it takes anything.
            static std::vector<Block*> one(1);
            one[0] = block;
            _blockTransferSystem->HandleCarrierTrigger(c, one);
        });
        _triggers.push_back(go);
    }
}

// --- ConveyorColliderSystem ---

float ConveyorRailHeight(BlockPhysicsConfig::PhysicsType type, float fallback) {
    // Types not listed, Free and None among them, take the fallback.
    switch (type) {
        case BlockPhysicsConfig::PhysicsType::SandLoop:
            return 0.388f;
        case BlockPhysicsConfig::PhysicsType::SandLoopLite:
            return 0.49f;
        case BlockPhysicsConfig::PhysicsType::FlatCubes:
            return 0.55f;
        default:
            return fallback;
    }
}

// Builds an open channel of three strips, left rail, deck and right rail, by sampling the spline
// at evenly spaced parameters. There is one ring more than there are segments: 2 segments give 3
// rings, 12 vertices and 12 triangles. Vertices are stored in the local space of the given
// transform, or just as the spline gives them when it is null.
std::shared_ptr<engine::Mesh> BuildConveyorColliderMesh(engine::Spline& spline, engine::Transform* space,
                                                        float halfWidth, float railHeight, int segments) {
    segments = std::max(segments, 1);
    std::vector<Vector3> vertices;
    std::vector<int> triangles;
    vertices.reserve(static_cast<size_t>(segments + 1) * 4);
    // Per ring: left rail top, left deck edge, right deck edge, right rail top.
    for (int i = 0; i <= segments; ++i) {
        auto s = spline.Evaluate(static_cast<double>(i) / segments);
        // Normalizing before scaling keeps the width constant even where up and forward are not
        // unit length or not at right angles.
        Vector3 right = Vector3::Cross(s.up, s.forward).normalized() * halfWidth;
        Vector3 up = s.up.normalized() * railHeight;
        for (Vector3 p :
             {s.position - right + up, s.position - right, s.position + right, s.position + right + up})
            vertices.push_back(space ? space->InverseTransformPoint(p) : p);
    }
    for (int i = 0; i < segments; ++i) {
        // Here a and b are the first vertices of neighbouring rings. For segment 0 the deck, side
        // 1, gets triangles 1, 5, 2 and 2, 5, 6. The three strips share this winding, so they all
        // face the same side of the channel.
        int a = i * 4, b = a + 4;
        for (int side = 0; side < 3; ++side)  // left rail, deck, right rail
            triangles.insert(triangles.end(),
                             {a + side, b + side, a + side + 1, a + side + 1, b + side, b + side + 1});
    }
    auto mesh = std::make_shared<engine::Mesh>("Conveyor Collider");
    mesh->SetVertices(std::move(vertices));
    mesh->SetTriangles(std::move(triangles));
    mesh->RecalculateBounds();
    return mesh;
}

void ConveyorColliderSystem::Inject(engine::IObjectResolver& resolver) {
    _conveyor = resolver.TryResolve<Conveyor>().get();
    _conveyorConfig = resolver.TryResolve<ConveyorConfig>();
    _remoteConfigModule = resolver.TryResolve<RemoteConfigModule>();
}

// Subscribes whatever the physics type, None included, unlike the other two systems here.
void ConveyorColliderSystem::BuildMessages(engine::DisposableBag& bag) {
    Subscribe<LevelBuildCompleteMessage>(bag, [this](const LevelBuildCompleteMessage&) { BuildCollider(); });
}

void ConveyorColliderSystem::BuildCollider() {
    auto* conveyor = _conveyor.Get();
    auto* spline = conveyor ? conveyor->GetSpline() : nullptr;
    if (!spline) {
        engine::Log::Warning("[ConveyorColliderSystem] No conveyor spline: the track has no collider");
        return;
    }
    engine::GameObject* go = nullptr;
    if (_conveyorConfig && _conveyorConfig->ColliderPrefab) {
        go = engine::Instantiate(_conveyorConfig->ColliderPrefab, spline->transform());
    } else {
        go = engine::GameObject::Create("Conveyor Collider");
        go->transform()->SetParent(spline->transform(), false);
    }
    // The prefab may carry its collider on a child, so the mesh is later built in that collider's
    // space, not in the root's.
    auto* collider = go->GetComponentInChildren<engine::MeshCollider>(true);
    if (!collider) collider = go->AddComponent<engine::MeshCollider>();

    // The deck holds a slot's row of blocks; the rails' height is the physics type's.
    const auto type = ReadPhysicsConfig(_remoteConfigModule).Type;
    const auto* size = conveyor->SizeArgs();
    const float spacing = _conveyorConfig ? _conveyorConfig->SlotElementOffset : 0.3f;
    const int row = size ? std::max(size->SlotElementCount, 1) : 1;
    // Leaves one full spacing beyond the centres of the outermost blocks. A row of 3 at 0.3 gives
    // 0.6; a single block gives 0.3, which is raised to 0.4.
    const float halfWidth = std::max(0.4f, spacing * static_cast<float>(row + 1) * 0.5f);
    const float length = spline->CalculateLength();
    // One segment for each 0.25 of length: a track of 10 gets 40. The cap of 4096 is reached at
    // length 1024, beyond which the segments grow longer.
    const int segments = std::clamp(static_cast<int>(std::ceil(length / 0.25f)), 1, 4096);
    collider->sharedMesh = BuildConveyorColliderMesh(*spline, collider->transform(), halfWidth,
                                                     ConveyorRailHeight(type, kDefaultRailHeight), segments);
    _collider = go;
}

}  // namespace tidewind
