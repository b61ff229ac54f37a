#pragma once
// Hidden blocks (shown grey and locked until the run above them has left) and hidden carriers
// (covered and locked until a carrier of their colour completes).
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/colors/color_type.h"
#include "core/views/game_behaviour_base.h"
#include "engine/math/math.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "gameplay/carriers/block_interfaces.h"
#include "gameplay/level/system_base.h"

namespace tidewind {

class Block;
class Carrier;
class Conveyor;
class Level;
class Materials;
class Particles;
class PrefabModule;
class SettingsModule;

struct HiddenBlockRevealMessage {
    int GroupBlockCount = 0;
};

class HiddenBlock : public GameBehaviourBase, public IBlockFeature, public IFeatureProcessor {
public:
    engine::MeshRenderer* MeshRenderer = nullptr;
    engine::MaterialPtr HiddenMaterial;
    Block* TheBlock = nullptr;

    void OnRent() override;
    bool IsCompatibleWith(Block* block) override;
    bool CanBlockToLoseSystem() override { return false; }
    void ProcessFeature(FeatureType featureType, const std::string& data) override;
    void Reveal();
    void Open();
    bool IsRevealed() const { return _revealed; }

protected:
    void OnCreated() override;

private:
    bool _revealed = false;
    engine::MaterialPtr _originalMaterial;
};

class HiddenBlockSystem : public SystemBase {
public:
    // Reveals the hidden blocks among `blocks` (one carrier's); publishes one message for them.
    void HandleBlocks(Carrier* carrier, const std::vector<Block*>& blocks);
    // The top run of the carrier when its top block is hidden.
    void RevealTop(Carrier* carrier);

protected:
    void Inject(engine::IObjectResolver& resolver) override;
    void BuildMessages(engine::DisposableBag& bag) override;

private:
    engine::Task<> Open(Carrier* carrier);

    std::shared_ptr<Particles> _particles;
    std::shared_ptr<Materials> _materials;
    std::shared_ptr<PrefabModule> _prefabModule;
    engine::Handle<Conveyor> _conveyor;
    std::unordered_map<Carrier*, engine::Vector3> _positionByCarrier;
    std::unordered_map<Carrier*, std::vector<HiddenBlock*>> _hiddenBlocksByCarrier;
};

class HiddenCarrier : public GameBehaviourBase, public IFeatureProcessor {
public:
    engine::GameObject* Model = nullptr;
    // The icon over the cover: its template, the world canvas it stands on, and the instance.
    engine::GameObject* ViewPrefab = nullptr;
    engine::Transform* ViewParent = nullptr;
    engine::GameObject* View = nullptr;

    void Inject(engine::IObjectResolver& resolver) override;
    void OnRent() override;
    void OnReturn() override;
    void ProcessFeature(FeatureType featureType, const std::string& data) override;
    void UpdateIconView();
    bool IsRevealed() const { return _isRevealed; }
    ColorType GetRequiredColorType() const { return _requiredColorType; }
    void Reveal();
    Carrier* GetCarrier() const { return _carrier; }

protected:
    void BuildMessages(engine::DisposableBag& bag) override;

private:
    std::shared_ptr<Level> _level;
    std::shared_ptr<SettingsModule> _settingsModule;
    Carrier* _carrier = nullptr;
    bool _isRevealed = false;
    ColorType _requiredColorType;
};

class HiddenCarrierSystem : public SystemBase {
protected:
    void BuildMessages(engine::DisposableBag& bag) override;
};

}  // namespace tidewind
