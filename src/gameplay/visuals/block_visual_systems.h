#pragma once
// The board's looks that follow play: which run a tap would send is outlined.
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/math/math.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/tween/tween.h"
#include "gameplay/level/system_base.h"
#include "services/outline/outline_module.h"

namespace tidewind {

class Carrier;
class Block;
class BlockConfig;
class Colors;
class PrefabModule;
class RemoteConfigModule;
class SettingsModule;
struct BlockNextTransferUpdateMessage;

// The carrier's merged group meshes were just updated.
struct CarrierBlockGroupUpdateMessage {
    Carrier* carrier = nullptr;
};

// Which piece a block takes: the sides that must be exposed, the mesh and its turn.
struct BlockPieceRule {
    std::vector<engine::Vector3Int> Directions;
    engine::Quaternion Rotation;
    engine::MeshPtr Mesh;
};
// The fixed table of corner, edge and flat pieces, in the order they are tried.
std::vector<BlockPieceRule> BlockPieceRules(const BlockConfig& config);
// The first rule none of whose sides is covered; `covered` tells whether a side is.
template <class Covered>
const BlockPieceRule* ChooseBlockPiece(const std::vector<BlockPieceRule>& rules, Covered&& covered) {
    for (const auto& rule : rules) {
        bool free = true;
        for (auto d : rule.Directions)
            if (covered(d)) {
                free = false;
                break;
            }
        if (free) return &rule;
    }
    return nullptr;
}

// Bevels only the outer edges of a carrier's same-colour regions, and shows one merged mesh over
// each complete colour group.
class BlockCarrierMeshSystem : public SystemBase {
public:
    void SetCarrierBlockMesh(Carrier* carrier, Block* block);
    void HandleGroupBlocks(Carrier* carrier);
    const std::vector<BlockPieceRule>& Rules() const { return _rules; }

protected:
    void Inject(engine::IObjectResolver& resolver) override;
    void BuildMessages(engine::DisposableBag& bag) override;

private:
    void StyleCarrier(Carrier* carrier);

    std::shared_ptr<BlockConfig> _blockConfig;
    std::shared_ptr<RemoteConfigModule> _remoteConfigModule;
    std::vector<BlockPieceRule> _rules;
    bool _isBlockCreateComplete = false;
    bool _combine = true;
    std::vector<Block*> _layer;
};

// Floats a colour-blind shape over every merged group mesh; drawn while the setting is on.
class BlockGroupShapeSystem : public SystemBase {
public:
    void OnAwake() override;
    void OnUpdate(float deltaTime) override;
    void Dispose() override;
    void CreateShape(Carrier* carrier, engine::Renderer* group);
    void RemoveShape(Carrier* carrier, engine::Renderer* group);
    bool HasShape(engine::Renderer* group) const { return _viewByGroup.count(group) > 0; }
    engine::GameObject* Canvas() const { return _canvas.Get(); }

protected:
    void Inject(engine::IObjectResolver& resolver) override;
    void BuildMessages(engine::DisposableBag& bag) override;

private:
    engine::Task<> RemoveShapeTask(Carrier* carrier, engine::Renderer* group);

    std::shared_ptr<BlockConfig> _blockConfig;
    std::shared_ptr<PrefabModule> _prefabModule;
    std::shared_ptr<Colors> _colors;
    std::shared_ptr<SettingsModule> _settingsModule;
    engine::Handle<engine::GameObject> _canvas;
    std::unordered_map<engine::Renderer*, engine::Handle<engine::GameObject>> _viewByGroup;
    std::unordered_map<engine::GameObject*, engine::MotionGroup> _motionsByView;
};

// Outlines the blocks (and their merged group mesh) that the next tap would send out.
class BlockOutlineSystem : public SystemBase {
public:
    static constexpr float OutlineWidth = 2;

    void CreateOutlineInstance(engine::GameObject* target, const engine::MeshPtr& mesh);
    void RemoveOutlineInstance(engine::GameObject* target);
    bool HasOutline(const engine::GameObject* target) const;
    size_t OutlineCount() const { return _outlines.size(); }

protected:
    void Inject(engine::IObjectResolver& resolver) override;
    void BuildMessages(engine::DisposableBag& bag) override;

private:
    void OnNextTransferUpdate(const BlockNextTransferUpdateMessage& m);

    std::shared_ptr<OutlineModule> _outlineModule;
    // by instance id: a pooled block keeps its id across rents
    std::unordered_map<int, OutlineEntity> _outlines;
};

// Listens for next-transfer marks; dark blocks have no look of their own yet.
class BlockDarkSystem : public SystemBase {
protected:
    void BuildMessages(engine::DisposableBag& bag) override;
};

// Follows the carrier's transfers; its outline has no look of its own yet.
class CarrierOutlineSystem : public SystemBase {
protected:
    void BuildMessages(engine::DisposableBag& bag) override;
};

}  // namespace tidewind
