/*
 * Dresses the blocks on carriers: outlines for the next tap, a piece mesh chosen by a block's
 * neighbours, one merged piece in place of a full group, and a colour-blind icon above that piece.
 * Where single blocks and groups are both restyled, the blocks go first, because that step
 * switches their renderers on and the group step hides those a merged piece replaces. The group
 * step ends by publishing a group update, from which the shape system reads which merged pieces
 * are active and adds or drops icons. A per-frame update keeps those icons over their groups.
 */
#include "gameplay/visuals/block_visual_systems.h"

#include <algorithm>

#include "core/colors/colors.h"
#include "core/util/vector3h.h"
#include "data/remote/remote_config_module.h"
#include "engine/async/loop_awaiters.h"
#include "engine/di/object_resolver.h"
#include "engine/render/camera.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "gameplay/blocks/block.h"
#include "gameplay/carriers/carrier.h"
#include "gameplay/carriers/carrier_messages.h"
#include "gameplay/config/gameplay_configs.h"
#include "gameplay/transfer/transfer_messages.h"
#include "services/pools/prefab_module.h"
#include "services/settings/settings_module.h"

namespace tidewind {

void BlockOutlineSystem::Inject(engine::IObjectResolver& resolver) {
    _outlineModule = resolver.TryResolve<OutlineModule>();
}

void BlockOutlineSystem::BuildMessages(engine::DisposableBag& bag) {
    Subscribe<BlockNextTransferUpdateMessage>(
        bag, [this](const BlockNextTransferUpdateMessage& m) { OnNextTransferUpdate(m); });
}

// Works from where the block sits now, not from the message alone: a block whose container is not
// a carrier loses its outline whatever IsNextTransfer says.
void BlockOutlineSystem::OnNextTransferUpdate(const BlockNextTransferUpdateMessage& m) {
    Block* block = m.block;
    if (!block) return;
    auto* carrier = dynamic_cast<Carrier*>(block->Container());
    if (!carrier) {
        RemoveOutlineInstance(block->gameObject());
        return;
    }
    engine::Renderer* group = carrier->GetGroupBlockOf(block);
    engine::MeshFilter* groupFilter = nullptr;
    // The filter is found by the group's index, as the two lists run in parallel. If the filter
    // list is shorter, groupFilter stays null and CreateOutlineInstance adds nothing for the
    // group.
    if (group) {
        auto at = std::find(carrier->GroupBlocks.begin(), carrier->GroupBlocks.end(), group) -
                  carrier->GroupBlocks.begin();
        if (at < static_cast<long>(carrier->GroupBlockFilters.size()))
            groupFilter = carrier->GroupBlockFilters[at];
    }
    bool outline = m.IsNextTransfer;
    // a full carrier of one colour is about to complete: nothing of it will be sent
    if (carrier->HasReachedCompleteCount()) outline = outline && !carrier->AreAllBlocksSameColor();
    if (outline) {
        if (group)
            CreateOutlineInstance(group->gameObject(), groupFilter ? groupFilter->sharedMesh : nullptr);
        auto* renderer = block->MeshRenderer();
        auto* filter = block->MeshFilter();
        // The outline follows what is drawn. HandleGroupBlocks switches a block's renderer off
        // while a merged piece stands in for it, so such a block gives up its own outline and the
        // group's remains.
        if (renderer && renderer->enabled() && filter)
            CreateOutlineInstance(block->gameObject(), filter->sharedMesh);
        else
            RemoveOutlineInstance(block->gameObject());
    } else {
        if (group) RemoveOutlineInstance(group->gameObject());
        RemoveOutlineInstance(block->gameObject());
    }
}

// Keeps at most one outline per object. Several marked blocks of one group each ask for the
// group's outline, and the calls after the first return early. An existing outline also keeps its
// mesh, so a new mesh takes effect only after RemoveOutlineInstance.
void BlockOutlineSystem::CreateOutlineInstance(engine::GameObject* target, const engine::MeshPtr& mesh) {
    if (!target || !mesh || !_outlineModule || _outlines.count(target->GetInstanceID())) return;
    _outlines[target->GetInstanceID()] =
        _outlineModule->Add(target, mesh, {0, 0, 0, 1}, OutlineWidth, OutlineRenderMode::Visible);
}

// Does nothing for an object without an outline, so callers need not check first.
void BlockOutlineSystem::RemoveOutlineInstance(engine::GameObject* target) {
    if (!target) return;
    auto it = _outlines.find(target->GetInstanceID());
    if (it == _outlines.end()) return;
    if (_outlineModule) _outlineModule->Remove(it->second);
    _outlines.erase(it);
}

bool BlockOutlineSystem::HasOutline(const engine::GameObject* target) const {
    return target && _outlines.count(target->GetInstanceID());
}

void BlockDarkSystem::BuildMessages(engine::DisposableBag& bag) {
    Subscribe<BlockNextTransferUpdateMessage>(bag, [](const BlockNextTransferUpdateMessage&) {});
}

void CarrierOutlineSystem::BuildMessages(engine::DisposableBag& bag) {
    // A transfer's start and end are where a carrier outline would show; it has no look yet, and
    // an idle wait here would only reorder the frame's other tasks.
    Subscribe<BlockTransferStartMessage>(bag, [](const BlockTransferStartMessage&) {});
    Subscribe<BlockTransferCompleteMessage>(bag, [](const BlockTransferCompleteMessage&) {});
}

// ---- pieces and merged groups ----

std::vector<BlockPieceRule> BlockPieceRules(const BlockConfig& c) {
    using engine::Quaternion;
    using V = engine::Vector3Int;
    // SetCarrierBlockMesh adds these offsets to a block's carrier coordinate, where z is the
    // layer, so forward and back step to the neighbouring layers. The table holds 8 corners, 12
    // edges and one row without directions. An edge such as up and left is contained in two of the
    // corners, so the corners are listed ahead of the edges.
    const V up{0, 1, 0}, down{0, -1, 0}, left{-1, 0, 0}, right{1, 0, 0}, forward{0, 0, 1}, back{0, 0, -1};
    auto e = [](float x, float y, float z) { return Quaternion::Euler(x, y, z); };
    return {
        {{up, left, back}, e(0, 90, 0), c.CornerMesh},
        {{up, right, back}, e(0, 0, 0), c.CornerMesh},
        {{down, left, back}, e(-90, 0, 90), c.CornerMesh},
        {{down, right, back}, e(0, 0, -90), c.CornerMesh},
        {{up, left, forward}, e(0, 180, 0), c.CornerMesh},
        {{up, right, forward}, e(0, -90, 0), c.CornerMesh},
        {{down, left, forward}, e(0, 90, 180), c.CornerMesh},
        {{down, right, forward}, e(0, 180, 180), c.CornerMesh},
        {{up, left}, e(0, 90, 0), c.MiddleMesh},
        {{up, right}, e(0, -90, 0), c.MiddleMesh},
        {{down, left}, e(0, 90, 180), c.MiddleMesh},
        {{down, right}, e(-90, 0, -90), c.MiddleMesh},
        {{back, up}, e(0, 0, 0), c.MiddleMesh},
        {{back, down}, e(-90, 0, 0), c.MiddleMesh},
        {{back, left}, e(0, 0, 90), c.MiddleMesh},
        {{back, right}, e(0, 0, -90), c.MiddleMesh},
        {{forward, up}, e(0, 180, 0), c.MiddleMesh},
        {{forward, down}, e(180, 0, 0), c.MiddleMesh},
        {{forward, left}, e(0, 90, 90), c.MiddleMesh},
        {{forward, right}, e(0, -90, -90), c.MiddleMesh},
        {{}, Quaternion::identity(), c.FlatMesh},
    };
}

void BlockCarrierMeshSystem::Inject(engine::IObjectResolver& resolver) {
    _blockConfig = resolver.TryResolve<BlockConfig>();
    _remoteConfigModule = resolver.TryResolve<RemoteConfigModule>();
    // The rules copy the meshes and the combine flag is read once, so both stay as they are at
    // injection.
    if (_blockConfig) _rules = BlockPieceRules(*_blockConfig);
    if (_remoteConfigModule) _combine = _remoteConfigModule->GetDataClassNew<BlockGroupConfig>().Combine;
}

void BlockCarrierMeshSystem::BuildMessages(engine::DisposableBag& bag) {
    // Until this message arrives, added blocks are not styled one by one; this single pass then
    // styles every carrier with all its blocks in place.
    Subscribe<CarrierBlockCreateCompleteMessage>(bag, [this](const CarrierBlockCreateCompleteMessage&) {
        _isBlockCreateComplete = true;
        World().GetFilter(engine::ecs::Inc<CarrierView>{}).ForEach([this](int e) {
            StyleCarrier(World().GetPool<CarrierView>().Get(e).Behaviour);
        });
    });
    Subscribe<CarrierAddBlockMessage>(bag, [this](const CarrierAddBlockMessage& m) {
        if (!_isBlockCreateComplete || !m.carrier || !m.block) return;
        // A new block can cover faces in its own layer and in the one before it, so both are
        // chosen again. For a block at z = 3 these are layers 3 and 2.
        int z = m.carrier->GetBlockCoordinate(m.block).z;
        _layer.clear();
        m.carrier->GetBlocksInLayer(z, _layer);
        m.carrier->GetBlocksInLayer(z - 1, _layer);
        for (auto* b : _layer)
            if (!b->IsContainerModified()) SetCarrierBlockMesh(m.carrier, b);
        _layer.clear();
        // The merged piece is measured from the blocks' current positions, so it is not rebuilt
        // while blocks are still on the move.
        if (!m.carrier->IsTransferringOrAddingBlocks()) HandleGroupBlocks(m.carrier);
    });
    Subscribe<CarrierRemoveBlockMessage>(bag, [this](const CarrierRemoveBlockMessage& m) {
        // The block may have been hidden behind a merged piece. HandleGroupBlocks switches
        // renderers only for blocks in the carrier's list, so one that leaves has to be made
        // visible here.
        if (m.block && m.block->MeshRenderer()) m.block->MeshRenderer()->SetEnabled(true);
        if (m.carrier) HandleGroupBlocks(m.carrier);
    });
    Subscribe<BlockCarrierMeshUpdateMessage>(bag, [this](const BlockCarrierMeshUpdateMessage& m) {
        if (m.carrier) StyleCarrier(m.carrier);
    });
}

// The order matters: SetCarrierBlockMesh enables each block's renderer, and HandleGroupBlocks then
// disables those behind a merged piece. Swapped, both would be drawn at once.
void BlockCarrierMeshSystem::StyleCarrier(Carrier* carrier) {
    if (!carrier) return;
    for (auto* b : carrier->GetBlocks()) SetCarrierBlockMesh(carrier, b);
    HandleGroupBlocks(carrier);
}

void BlockCarrierMeshSystem::SetCarrierBlockMesh(Carrier* carrier, Block* block) {
    if (!carrier || !block) return;
    auto c = carrier->GetBlockCoordinate(block);
    // A side counts as covered only if the neighbouring cell holds a block compatible with this
    // one; an empty cell or an incompatible block leaves it open.
    auto covered = [&](engine::Vector3Int d) {
        engine::Vector3Int n{c.x + d.x, c.y + d.y, c.z + d.z};
        // For example, a block at z = 2 asking about z = 1 gets false, and so does one at z = 3
        // asking about z = 4, while 2 and 3 do look at each other.
        if (!_combine) {
            // layers pair up (0 and 1, 2 and 3): a side reaching out of the pair is not looked at
            if (c.z % 2 == 0 ? n.z < c.z : n.z > c.z) return false;
        }
        if (!carrier->IsBlockExists(n)) return false;
        auto* other = carrier->GetBlockAt(n);
        return other && block->IsCompatibleWith(*other);
    };
    const auto* rule = ChooseBlockPiece(_rules, covered);
    // Without a matching rule the block keeps its mesh, rotation and renderer state.
    if (!rule) return;
    if (rule->Mesh) block->SetMesh(rule->Mesh);
    block->transform()->SetLocalRotation(rule->Rotation);
    if (block->MeshRenderer()) block->MeshRenderer()->SetEnabled(true);
}

// Group i stands for blocks i * g to i * g + g - 1 of the carrier's list. With g = 4 and 10
// blocks, groups 0 and 1 are complete, group 2 starts at block 8 but is not full and stays hidden,
// and group 3 would start at 12 and is skipped. When g is 0 no group is touched, yet the update is
// still published.
void BlockCarrierMeshSystem::HandleGroupBlocks(Carrier* carrier) {
    if (!carrier) return;
    const auto& blocks = carrier->GetBlocks();
    int g = carrier->Numbers().GroupBlockCount;
    int n = static_cast<int>(blocks.size());
    int complete = g > 0 ? n / g : 0;
    for (int i = 0; g > 0 && i < static_cast<int>(carrier->GroupBlocks.size()); ++i) {
        auto* group = carrier->GroupBlocks[i];
        auto* filter =
            i < static_cast<int>(carrier->GroupBlockFilters.size()) ? carrier->GroupBlockFilters[i] : nullptr;
        int s = i * g;
        bool shown = i < complete;
        if (s >= n || !group) continue;
        Block* first = blocks[s];
        Block* before = s - 1 >= 1 ? blocks[s - 1] : nullptr;
        Block* last = s + g - 1 < n ? blocks[s + g - 1] : nullptr;
        Block* next = s + g < n ? blocks[s + g] : nullptr;
        Block* nextHalf = s + g + g / 2 < n ? blocks[s + g + g / 2] : nullptr;
        // The merged piece borrows its first block's materials. CreateShape later finds the icon's
        // colour from them, so they must be set before the update is published.
        if (first->MeshRenderer()) group->SetSharedMaterials(first->MeshRenderer()->sharedMaterials());
        auto* go = group->gameObject();
        // Undoes the half turn an earlier pass may have given the piece.
        go->transform()->SetLocalRotation(engine::Quaternion::identity());
        engine::MeshPtr mesh = _blockConfig ? _blockConfig->GroupBeveledMesh : nullptr;
        if (_combine) {
            // p means the run continues from the group before, q that it continues into the next
            // one. Both give the centre mesh, one gives the corner mesh, turned by 180 degrees for
            // p so that one mesh serves either end, and neither leaves the bevelled mesh.
            bool p = before && first->IsCompatibleWith(*before);
            bool q = next && first->IsCompatibleWith(*next);
            if (p && q) {
                mesh = _blockConfig ? _blockConfig->GroupCenterMesh : nullptr;
            } else if (p) {
                mesh = _blockConfig ? _blockConfig->GroupCornerMesh : nullptr;
                go->transform()->SetLocalRotation(engine::Quaternion::AngleAxis(180, engine::Vector3::up()));
            } else if (q) {
                mesh = _blockConfig ? _blockConfig->GroupCornerMesh : nullptr;
            }
            // Only the first and last blocks are compared, so a group is taken as uniform when its
            // two ends are compatible.
            shown = shown && last && first->IsCompatibleWith(*last);
            // A group that runs on into the next waits until that one is more than half filled.
            // With g = 4 and s = 4, nextHalf is block 10: with 10 blocks the group stays hidden,
            // with 11 it can show.
            if (q) shown = shown && nextHalf;
        }
        if (filter && mesh) filter->sharedMesh = mesh;
        bool active = shown && !carrier->IsGroupBlockDisabled();
        if (active) {
            // the merged piece covers its blocks: their span in the carrier's frame
            auto* parent = go->transform()->parent();
            // The bounds start inverted, so the first block sets both. The size kept is the last
            // block's, which takes the blocks of a group to be equally large.
            engine::Vector3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f}, size;
            for (int k = s; k < s + g && k < n; ++k) {
                auto* bt = blocks[k]->transform();
                auto at = parent ? parent->InverseTransformPoint(bt->position()) : bt->position();
                lo = engine::Vector3::Min(lo, at);
                hi = engine::Vector3::Max(hi, at);
                size = bt->lossyScale();
            }
            // in the group parent's units, a little inside so it never fights the faces beside it
            engine::Vector3 unit = parent ? parent->lossyScale() : engine::Vector3::one();
            // Both scales are world scales, so their quotient is the block's size in the parent's
            // units: 0.5 under a parent of 0.5 gives 1. No axis of the parent's scale may be zero.
            size = {size.x / unit.x, size.y / unit.y, size.z / unit.z};
            go->transform()->SetLocalPosition((lo + hi) * 0.5f);
            // hi - lo runs between block centres and misses half a block at each end, which the
            // added size makes up. Centres at 0 and 1 with size 1 give 1.96 instead of the full 2.
            go->transform()->SetLocalScale(hi - lo + size * 0.96f);
        }
        go->SetActive(active);
        group->SetEnabled(active);
        // Either the merged piece or its blocks are drawn, never both, so the blocks take the
        // opposite state.
        for (int k = s; k < s + g && k < n; ++k)
            if (auto* r = blocks[k]->MeshRenderer()) r->SetEnabled(!active);
    }
    // Comes after the loop because the shape system reads each group's active state.
    Publish(CarrierBlockGroupUpdateMessage{carrier});
}

// ---- colour-blind shapes ----

void BlockGroupShapeSystem::Inject(engine::IObjectResolver& resolver) {
    _blockConfig = resolver.TryResolve<BlockConfig>();
    _prefabModule = resolver.TryResolve<PrefabModule>();
    _colors = resolver.TryResolve<Colors>();
    _settingsModule = resolver.TryResolve<SettingsModule>();
}

void BlockGroupShapeSystem::OnAwake() {
    SystemBase::OnAwake();
    auto* go = engine::GameObject::Create("Block Group Shapes");
    auto* canvas = go->AddComponent<engine::Canvas>();
    canvas->renderMode = engine::RenderMode::WorldSpace;
    canvas->sortingOrder = -1;
    _canvas = go;
    // Only the canvas is switched by the setting. Icons are created and removed while it is off
    // too, so turning it on shows the current ones at once.
    go->SetActive(_settingsModule && _settingsModule->IsColorBlindActive());
}

void BlockGroupShapeSystem::Dispose() {
    _motionsByView.clear();
    SystemBase::Dispose();
}

void BlockGroupShapeSystem::BuildMessages(engine::DisposableBag& bag) {
    Subscribe<ColorBlindUpdateMessage>(bag, [this](const ColorBlindUpdateMessage& m) {
        if (auto* c = _canvas.Get()) c->SetActive(m.Active);
    });
    Subscribe<CarrierBlockGroupUpdateMessage>(bag, [this](const CarrierBlockGroupUpdateMessage& m) {
        if (!m.carrier) return;
        // The message names no single group, so all are gone through. CreateShape skips a group
        // that has an icon and RemoveShape one that has none, which makes repeated updates
        // harmless.
        for (auto* group : m.carrier->GroupBlocks) {
            if (!group) continue;
            if (group->gameObject()->activeSelf())
                CreateShape(m.carrier, group);
            else
                RemoveShape(m.carrier, group);
        }
    });
}

void BlockGroupShapeSystem::CreateShape(Carrier* carrier, engine::Renderer* group) {
    if (!carrier || !group || _viewByGroup.count(group) || !_colors || !_prefabModule || !_blockConfig ||
        !_blockConfig->BlockGroupShapePrefab || !_canvas.Get())
        return;
    // The colour is looked up from the material copied off the group's first block; a material
    // that yields no base colour gets no icon.
    ColorType color = _colors->FindColorType(group->sharedMaterial());
    if (color.Base == BaseColor::None) return;
    auto* view = _prefabModule->Rent(_blockConfig->BlockGroupShapePrefab, _canvas->transform());
    view->transform()->SetRotation(carrier->transform()->rotation());
    _viewByGroup[group] = view;
    const auto& data = _colors->Get(color);
    auto* icon = view->GetComponentInChildren<engine::Image>(true);
    auto& motions = _motionsByView[view];
    motions.Cancel();
    // The tweens hold handles and test them at each step, since the view may be gone before they
    // end.
    engine::Handle<engine::Transform> t(view->transform());
    motions.Add(engine::Tween::Create(Util::Vector3H::AlmostZero, engine::Vector3::one(), 0.2f)
                    .WithEase(engine::Ease::OutBack)
                    .Bind([t](engine::Vector3 v) {
                        if (auto* x = t.Get()) x->SetLocalScale(v);
                    }));
    if (icon) {
        icon->sprite = data.Sprite;
        icon->color = data.Color;
        engine::Handle<engine::Image> image(icon);
        // Fades up to the colour's own alpha, so a translucent colour does not end opaque.
        motions.Add(engine::Tween::Create(0.0f, data.Color.a, 0.2f).Bind([image](float a) {
            if (auto* i = image.Get()) i->color.a = a;
        }));
    }
    for (auto& h : motions.Handles()) carrier->Register(h);
}

void BlockGroupShapeSystem::RemoveShape(Carrier* carrier, engine::Renderer* group) {
    RemoveShapeTask(carrier, group).Forget();
}

engine::Task<> BlockGroupShapeSystem::RemoveShapeTask(Carrier* carrier, engine::Renderer* group) {
    auto it = _viewByGroup.find(group);
    if (it == _viewByGroup.end()) co_return;
    auto* view = it->second.Get();
    // The entry goes before the wait, so a group that fills again can get a new view while the old
    // one shrinks, and a second removal finds nothing to do.
    _viewByGroup.erase(it);
    if (!view) co_return;
    auto& motions = _motionsByView[view];
    // Stops a grow-in that is still running, which would otherwise write the same scale and alpha
    // as the shrink.
    motions.Cancel();
    engine::Handle<engine::Transform> t(view->transform());
    motions.Add(engine::Tween::Create(engine::Vector3::one(), Util::Vector3H::AlmostZero, 0.1f)
                    .Bind([t](engine::Vector3 v) {
                        if (auto* x = t.Get()) x->SetLocalScale(v);
                    }));
    if (auto* icon = view->GetComponentInChildren<engine::Image>(true)) {
        engine::Handle<engine::Image> image(icon);
        motions.Add(engine::Tween::Create(icon->color.a, 0.0f, 0.1f).Bind([image](float a) {
            if (auto* i = image.Get()) i->color.a = a;
        }));
    }
    if (carrier)
        for (auto& h : motions.Handles()) carrier->Register(h);
    engine::Handle<engine::GameObject> held(view);
    try {
        // The wait matches the 0.1 second shrink and fade; change them together, or the view
        // returns to the pool too early or lingers. If the wait is cancelled, the task ends
        // without returning the view.
        co_await engine::Delay(0.1f, false, SceneLoadToken);
    } catch (const engine::OperationCanceledException&) {
        co_return;
    }
    if (auto* v = held.Get()) {
        // Drops the motions before the view goes back, so its next use starts with an empty set.
        _motionsByView.erase(v);
        if (_prefabModule) _prefabModule->Return(v);
    }
}

void BlockGroupShapeSystem::OnUpdate(float) {
    auto* canvas = _canvas.Get();
    if (!canvas || !canvas->activeSelf()) return;
    engine::Camera* camera = nullptr;
    // There is no early exit, so the last enabled camera in the list wins; with none the heading
    // is 0.
    for (auto* c : engine::Camera::All())
        if (c->isActiveAndEnabled()) camera = c;
    float heading = camera ? camera->transform()->eulerAngles().y : 0;
    for (auto& [group, handle] : _viewByGroup) {
        auto* view = handle.Get();
        if (!view) continue;
        // Groups are raw pointers here, so a renderer must outlive its entry in the map.
        view->transform()->SetPosition(group->transform()->position() + engine::Vector3{0, 0.76f, 0});
        auto e = view->transform()->eulerAngles();
        // Takes only the turn about the vertical axis from the camera and keeps the view's other
        // two angles, so icons face along the camera's heading without tilting with it.
        view->transform()->SetEulerAngles({e.x, heading, e.z});
    }
}

}  // namespace tidewind
