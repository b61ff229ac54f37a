#pragma once
// Features that cover a row of carriers with one object: locks opened by key blocks, carpets
// that free one carrier per completion, and connected groups that open on a member's completion.
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/colors/color_type.h"
#include "core/views/game_behaviour_base.h"
#include "engine/math/math.h"
#include "engine/object/transform.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "gameplay/carriers/block_interfaces.h"
#include "gameplay/level/system_base.h"

namespace tidewind {

class Block;
class Carrier;
class Features;
class Level;
class PrefabModule;
struct LevelSheetLevel;

// A row's carriers by the X + Z of their pivots, ascending, and its two ends: the left end is the
// first when the direction first -> last agrees with the first pivot's right axis.
struct CarrierRow {
    std::vector<Carrier*> Ordered;
    Carrier* LeftEnd = nullptr;
    Carrier* RightEnd = nullptr;
};
CarrierRow OrderRow(const std::vector<Carrier*>& carriers);
engine::Transform* PivotOf(Carrier* carrier);

class KeyBlockGroup;
struct KeyBlockCollectMessage {
    KeyBlockGroup* Key = nullptr;
};

class KeyBlockGroup : public GameBehaviourBase, public IBlockFeature {
public:
    engine::Transform* Model = nullptr;
    ColorType Color;

    void OnReturn() override;
    bool IsCompatibleWith(Block*) override { return true; }
    bool CanBlockToLoseSystem() override { return !_isCollected; }
    void Initialize();
    void SetColorType(ColorType color) { Color = color; }
    void AddBlock(Block* block);
    void Collect();
    void ResetModel();
    bool IsCollected() const { return _isCollected; }
    const std::vector<Block*>& GetBlocks() const { return _blocks; }

private:
    bool _isCollected = false;
    std::vector<Block*> _blocks;
};

class KeyBlockGroupSystem : public SystemBase {
public:
    KeyBlockGroup* KeyOf(ColorType color) const;

protected:
    void Inject(engine::IObjectResolver& resolver) override;
    void BuildMessages(engine::DisposableBag& bag) override;

private:
    void CreateKeys(Carrier* carrier);

    std::shared_ptr<Features> _features;
    std::shared_ptr<PrefabModule> _prefabModule;
    std::shared_ptr<Level> _level;
    std::unordered_map<ColorType, KeyBlockGroup*> _keyByColor;
    std::unordered_map<Block*, KeyBlockGroup*> _keyByBlock;
};

class LockCarrierGroup : public GameBehaviourBase {
public:
    // The whole unlock, from the key's flight to the freed row.
    static constexpr float UnlockSeconds = 2.18f;

    engine::Transform* Lock = nullptr;
    engine::Transform* UnlockPoint = nullptr;
    float ForwardOffset = 0;
    engine::SkinnedMeshRenderer* FrontDoor = nullptr;
    engine::SkinnedMeshRenderer* TopDoor = nullptr;
    engine::Transform *Left = nullptr, *Right = nullptr, *Center = nullptr, *Door = nullptr;
    float CenterScaleOffset = 0, DoorScaleOffset = 0;

    void OnReturn() override;
    void Initialize();
    void SetColorType(ColorType color) { _colorType = color; }
    ColorType GetColorType() const { return _colorType; }
    void AddCarrier(Carrier* carrier) { _carriers.push_back(carrier); }
    const std::vector<Carrier*>& Carriers() const { return _carriers; }
    // Starts the unlock; `flyKey` is false for a second lock of the key's colour.
    void Unlock(KeyBlockGroup* key, bool flyKey = true);
    void OnLevelAnimationStart();
    void OnLevelAnimationEnd();

private:
    engine::Task<> UnlockSequence(KeyBlockGroup* key, bool flyKey);
    engine::Task<> Step(engine::MotionHandle motion);

    ColorType _colorType;
    std::vector<Carrier*> _carriers;
};

class LockCarrierGroupSystem : public SystemBase {
public:
    const std::vector<LockCarrierGroup*>& LocksOf(ColorType color) const;

protected:
    void Inject(engine::IObjectResolver& resolver) override;
    void BuildMessages(engine::DisposableBag& bag) override;

private:
    void CreateLocks();

    std::shared_ptr<LevelSheetLevel> _levelRow;
    std::shared_ptr<Features> _features;
    std::shared_ptr<PrefabModule> _prefabModule;
    std::shared_ptr<Level> _level;
    // every lock of a colour opens with its key
    std::unordered_map<ColorType, std::vector<LockCarrierGroup*>> _groupsByColor;
};

// A carpet: its carriers can neither be tapped nor take blocks; each completion in the level
// frees the one at the greatest X + Z end.
class CarpetCarrierGroup : public GameBehaviourBase {
public:
    virtual void Initialize() {}
    virtual void AddCarrier(Carrier*) {}
    virtual void RevealNext() {}
    virtual void OnLevelAnimationStart() {}
    virtual void OnLevelAnimationEnd() {}
};

// The carpet that slides and narrows towards the other end.
class CarpetCarrierGroupControl : public CarpetCarrierGroup {
public:
    engine::Transform* Model = nullptr;
    engine::Transform *Left = nullptr, *Right = nullptr;
    float WidthOffset = 0;

    void OnReturn() override;
    void Initialize() override;
    void AddCarrier(Carrier* carrier) override { _carriers.push_back(carrier); }
    void RevealNext() override;
    void OnLevelAnimationStart() override;
    void OnLevelAnimationEnd() override;
    const std::vector<Carrier*>& Carriers() const { return _carriers; }

private:
    void PlaceModel(float duration);

    std::optional<engine::Vector3> _modelMoveDirection;
    std::vector<Carrier*> _carriers;
};

// The tiled carpet: a divider between each two covered carriers and a roll at its end; each reveal
// narrows it over the freed carrier, drops a divider and spins the roll.
class CarpetCarrierGroupV2 : public CarpetCarrierGroup {
public:
    static constexpr float UpdateSeconds = 0.5f;
    static constexpr float ShrinkSeconds = 0.25f;

    engine::Transform* Model = nullptr;
    engine::Transform *Left = nullptr, *Right = nullptr;
    float WidthOffset = 0;
    engine::Renderer* Carpet = nullptr;
    float ForwardOffset = 0, BackOffset = 0;
    engine::GameObject* DividerPrefab = nullptr;
    engine::Transform* Roll = nullptr;

    void Inject(engine::IObjectResolver& resolver) override;
    void OnReturn() override;
    void Initialize() override;
    void AddCarrier(Carrier* carrier) override { _carriers.push_back(carrier); }
    void RevealNext() override;
    const std::vector<Carrier*>& Carriers() const { return _carriers; }
    const std::vector<engine::GameObject*>& Dividers() const { return _dividers; }
    // The tiling count the carpet shows.
    float TilingCount() const { return _previousCarrierCount; }

private:
    void BuildModel();
    void UpdateModel(Carrier* first, Carrier* last);
    void SetTiling(float count);

    std::shared_ptr<PrefabModule> _prefabModule;
    float _previousCarrierCount = 0;
    std::vector<Carrier*> _carriers;
    std::vector<engine::GameObject*> _dividers;
};

class CarpetCarrierGroupSystem : public SystemBase {
public:
    const std::vector<CarpetCarrierGroup*>& Groups() const { return _groups; }

protected:
    void Inject(engine::IObjectResolver& resolver) override;
    void BuildMessages(engine::DisposableBag& bag) override;

private:
    std::shared_ptr<LevelSheetLevel> _levelRow;
    std::shared_ptr<Features> _features;
    std::shared_ptr<PrefabModule> _prefabModule;
    std::vector<CarpetCarrierGroup*> _groups;
};

// A tape across a row: its carriers take blocks but cannot be tapped until one of them completes.
class ConnectedCarrierGroup : public GameBehaviourBase {
public:
    engine::Transform* Model = nullptr;
    engine::Transform *Left = nullptr, *Right = nullptr;
    float WidthOffset = 0;
    engine::Renderer* TileModel = nullptr;

    void OnReturn() override;
    void Initialize();
    void AddCarrier(Carrier* carrier) { _carriers.push_back(carrier); }
    void Complete();
    void OnLevelAnimationStart();
    void OnLevelAnimationEnd();
    const std::vector<Carrier*>& Carriers() const { return _carriers; }

private:
    std::vector<Carrier*> _carriers;
};

class ConnectedCarrierGroupSystem : public SystemBase {
protected:
    void Inject(engine::IObjectResolver& resolver) override;
    void BuildMessages(engine::DisposableBag& bag) override;

private:
    std::shared_ptr<LevelSheetLevel> _levelRow;
    std::shared_ptr<Features> _features;
    std::shared_ptr<PrefabModule> _prefabModule;
    std::unordered_map<Carrier*, ConnectedCarrierGroup*> _groupByCarrier;
};

}  // namespace tidewind
