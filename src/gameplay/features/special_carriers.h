#pragma once
// Carriers with a rule of their own: ice (frozen until a listed carrier completes), rock (never
// tapped, a sink for its top colour), tag (one colour only, preferred for it) and tunnel (groups
// stacked in one place, one released per tap). Each sits on the carrier's own object.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/colors/color_type.h"
#include "core/extensions/direction.h"
#include "core/views/game_behaviour_base.h"
#include "core/vocabulary/game_enums.h"
#include "data/sheets/level_sheets.h"
#include "engine/math/math.h"
#include "engine/object/transform.h"
#include "gameplay/camera/level_animation_listener.h"
#include "gameplay/carriers/block_interfaces.h"
#include "gameplay/level/system_base.h"
#include "gameplay/outcome/outcome_seams.h"

namespace tidewind {

class Block;
class Carrier;
class Conveyor;
class Level;
class Particles;
class PrefabModule;

// The carrier behind a feature component on the same object.
Carrier* CarrierOf(engine::Component& feature);

class IceCarrier : public GameBehaviourBase,
                   public IFeatureProcessor,
                   public IIceCarrier,
                   public ILevelAnimationListener {
public:
    static constexpr float BreakSeconds = 1.0f;

    engine::GameObject* Model = nullptr;
    engine::Transform* BreakParticlePoint = nullptr;

    void Inject(engine::IObjectResolver& resolver) override;
    void OnRent() override;
    void ProcessFeature(FeatureType featureType, const std::string& data) override;
    void OnLevelAnimationStart() override;
    void OnLevelAnimationComplete() override;
    bool IsBroken() const override { return _isBroken; }
    void Break() override;
    bool MatchesRequiredCarrierType(const Carrier& carrier) const;
    Carrier* GetCarrier() const { return _carrier; }
    const std::vector<CarrierType>& RequiredCarrierTypes() const { return _requiredCarrierTypes; }

protected:
    void OnCreated() override;

private:
    engine::Task<> BreakSequence();

    std::shared_ptr<Particles> _particles;
    std::shared_ptr<PrefabModule> _prefabModule;
    Carrier* _carrier = nullptr;
    bool _isBroken = false;
    std::optional<engine::Vector3> _originalModelLocalPosition;
    std::vector<CarrierType> _requiredCarrierTypes;
};

class RockCarrier : public GameBehaviourBase,
                    public IFeatureProcessor,
                    public IBlockTransferHandler,
                    public ILevelAnimationListener {
public:
    engine::Transform* Barrier = nullptr;
    engine::Transform* Model = nullptr;

    void ProcessFeature(FeatureType featureType, const std::string& data) override;
    void OnLevelAnimationStart() override;
    void OnLevelAnimationComplete() override;
    bool CanTransferBlock(Block* block) override;
    bool IsBetterCarrier(Block* block) override;
    void ApplyCompleteMotion();

protected:
    void OnCreated() override;

private:
    Carrier* _carrier = nullptr;
    float _originalLocalPositionY = 0;
};

class TagCarrier : public GameBehaviourBase, public IFeatureProcessor, public IBlockTransferHandler {
public:
    engine::Transform* Model = nullptr;

    void Inject(engine::IObjectResolver& resolver) override;
    void OnRent() override;
    void ProcessFeature(FeatureType featureType, const std::string& data) override;
    bool CanTransferBlock(Block* block) override;
    bool IsBetterCarrier(Block* block) override;
    void AdjustRotation();
    void SetModelActive();
    void SetModelInactive();
    void ApplyCompleteMotion();
    ColorType RequiredColorType() const { return _requiredColorType; }
    bool IsActive() const { return _isActive; }
    engine::Quaternion ActiveRotation() const { return _activeRotation; }
    engine::Quaternion InactiveRotation() const { return _inactiveRotation; }

private:
    std::shared_ptr<Level> _level;
    Carrier* _carrier = nullptr;
    ColorType _requiredColorType;
    engine::Quaternion _activeRotation = engine::Quaternion::identity();
    engine::Quaternion _inactiveRotation = engine::Quaternion::identity();
    bool _isActive = false;
};

// The world direction a tag's flag points along for a carrier turned `angle` degrees
// (signed, about world up, from world forward): Right or Left.
Direction TagDirection(float angle);

// Instantiates a carrier's world view from its template under `parent` the first time it is asked
// for; a carrier without the template or the anchor logs once and shows no view.
engine::GameObject* EnsureCarrierView(engine::GameObject*& view, engine::GameObject* prefab,
                                      engine::Transform* parent, const char* owner);

class TunnelCarrier : public GameBehaviourBase, public IFeatureProcessor {
public:
    std::vector<engine::Transform*> Covers;
    // The count canvas: its template, the anchor it stands on, and the instance.
    engine::GameObject* ViewPrefab = nullptr;
    engine::Transform* ViewParent = nullptr;
    engine::GameObject* View = nullptr;

    void Inject(engine::IObjectResolver& resolver) override;
    void OnRent() override;
    void ProcessFeature(FeatureType featureType, const std::string& data) override;
    // The groups waiting behind the shown one.
    void UpdateView();
    int Count() const { return _count; }
    void ApplyCoverMotion();
    void OnLevelAnimationStart();
    void OnLevelAnimationEnd();
    // Shows only the blocks the next tap releases, rising out of the tunnel.
    void EnableNextTransferBlocks();
    // Puts every group into the cells of the first.
    void StackBlocks();
    Carrier* GetCarrier() const { return _carrier; }

private:
    engine::Handle<Conveyor> _conveyor;
    Carrier* _carrier = nullptr;
    int _count = 0;
};

class IceCarrierSystem : public SystemBase {
protected:
    void BuildMessages(engine::DisposableBag& bag) override;
};

class RockCarrierSystem : public SystemBase {
protected:
    void BuildMessages(engine::DisposableBag& bag) override;
};

class TagCarrierSystem : public SystemBase {
protected:
    void BuildMessages(engine::DisposableBag& bag) override;
};

class TunnelCarrierSystem : public SystemBase {
protected:
    void BuildMessages(engine::DisposableBag& bag) override;
};

}  // namespace tidewind
