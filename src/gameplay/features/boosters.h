#pragma once
// One-shot helps picked while a level is played: the selection, and the capacity, shuffle and
// undo boosters with their systems.
#include <map>
#include <memory>
#include <vector>

#include "core/data_containers/data.h"
#include "core/vocabulary/game_enums.h"
#include "engine/async/task.h"
#include "engine/di/container_builder.h"
#include "engine/math/math.h"
#include "engine/object/component.h"
#include "engine/object/object.h"
#include "engine/ui/ui_assets.h"
#include "gameplay/level/system_base.h"
#include "gameplay/outcome/outcome_seams.h"
#include "services/interaction/interactable.h"

namespace tidewind {

class AnalyticsModule;
class AudioModule;
class Block;
class BoosterSystem;
class Carrier;
class EconomyModule;
class IGameScreens;
class OutlineModule;
class InteractionModule;
class Particles;
class PrefabModule;
namespace engine {
class GameObject;
class VirtualCamera;
class CameraGroupFraming;
}  // namespace engine

struct BoosterSelectedMessage {};
struct BoosterCanceledMessage {};
struct BoosterCompletedMessage {
    BoosterType Type = BoosterType::None;
};
struct ShuffleCarrierMessage {
    Carrier* carrier = nullptr;
};

// Per booster type its template and the bar's images.
class Boosters : public Data {
public:
    struct Data {
        engine::Handle<engine::GameObject> BoosterPrefab;
        engine::SpritePtr Icon, Background, BackgroundDisabled;
    };
    std::map<BoosterType, Data> Collection;
    // The empty record for a type without one.
    const Data& Get(BoosterType type) const;
};

// A selected booster's object: it takes the level's touches until it completes or is cancelled.
class BoosterBase : public engine::Component, public ITouchInterceptor {
public:
    BoosterSystem* System = nullptr;
    engine::VirtualCamera* BoosterCamera = nullptr;

    virtual void Inject(engine::IObjectResolver& resolver);
    virtual bool CanSelect(engine::IObjectResolver& resolver);
    virtual bool TryCancel() { return true; }
    void Intercept(const engine::Finger& finger, const engine::RaycastHit& hit) override;

protected:
    void Awake() override;
    void OnDestroy() override;
    virtual void OnFirstFrame() {}
    void Start() final { OnFirstFrame(); }
};

class CapacityBooster : public BoosterBase {
public:
    void Inject(engine::IObjectResolver& resolver) override;
    bool CanSelect(engine::IObjectResolver& resolver) override;

protected:
    void OnFirstFrame() override;

private:
    class CapacityBoosterSystem* _capacityBoosterSystem = nullptr;
};

class ShuffleBooster : public BoosterBase {
public:
    void Inject(engine::IObjectResolver& resolver) override;
    bool CanSelect(engine::IObjectResolver& resolver) override;
    void Intercept(const engine::Finger& finger, const engine::RaycastHit& hit) override;

protected:
    void OnFirstFrame() override;
    void OnDestroy() override;

private:
    class ShuffleBoosterSystem* _shuffleBoosterSystem = nullptr;
    // The scene camera's framing: what the booster's camera keeps in view too.
    engine::Handle<engine::CameraGroupFraming> _sceneFraming;
};

class UndoBooster : public BoosterBase {
public:
    void Inject(engine::IObjectResolver& resolver) override;
    bool CanSelect(engine::IObjectResolver& resolver) override;

protected:
    void OnFirstFrame() override;

private:
    class UndoBoosterSystem* _undoBoosterSystem = nullptr;
};

class BoosterSystem : public SystemBase {
public:
    void Select(BoosterType type);
    bool TryCancel();
    void Complete();
    bool CanSelect(BoosterType type);
    bool Selected() const { return SelectedType != BoosterType::None; }
    BoosterType SelectedType = BoosterType::None;
    BoosterBase* BoosterInstance() const { return _instance.Get(); }
    void Dispose() override;

protected:
    void Inject(engine::IObjectResolver& resolver) override;
    void BuildMessages(engine::DisposableBag& bag) override;

private:
    void Drop();

    std::shared_ptr<Boosters> _boosters;
    std::shared_ptr<InteractionModule> _interactionModule;
    std::shared_ptr<AnalyticsModule> _analyticsModule;
    std::shared_ptr<AudioModule> _audioModule;
    std::shared_ptr<EconomyModule> _economyModule;
    engine::Handle<BoosterBase> _instance;
};

class CapacityBoosterSystem : public SystemBase, public ICapacityBooster {
public:
    using Interfaces = engine::TypeList<ICapacityBooster>;
    bool HasCapacityCarrier() const override;
    void IncreaseCapacity() override;
    // The spare carrier the next increase switches on: the last Y among them, else the first.
    Carrier* ChooseCarrier() const;

protected:
    void Inject(engine::IObjectResolver& resolver) override;

private:
    engine::Task<> IncreaseCapacityAsync();

    engine::ecs::Filter* _filterDisabled = nullptr;
    std::shared_ptr<PrefabModule> _prefabModule;
    std::shared_ptr<Particles> _particles;
};

class ShuffleBoosterSystem : public SystemBase {
public:
    static constexpr float ShuffleMaskAlpha = 0.95f;

    bool CanShuffle() const { return true; }
    // Why a carrier cannot be shuffled; none when it can.
    static const char* RefusalOf(const Carrier& carrier);
    bool TryShuffle(Carrier* carrier);
    engine::Task<> Shuffle(Carrier* carrier);
    void ShowHighlight();
    void HideHighlight();
    engine::Task<> ApplyShuffleGroupBlockMotion(Carrier* carrier, Block* block, engine::Vector3 fromPosition,
                                                engine::Vector3 toPosition);

protected:
    void Inject(engine::IObjectResolver& resolver) override;

private:
    std::shared_ptr<IGameScreens> _screens;
    std::shared_ptr<OutlineModule> _outlineModule;
    engine::ecs::Filter* _enabledCarriers = nullptr;
};

class UndoBoosterSystem : public SystemBase {
public:
    bool CanUndo() const;
    void Undo();
    // The blocks an undo would bring back: those still riding, last sent first.
    void UndoableBlocks(std::vector<Block*>& blocks) const;

protected:
    void BuildMessages(engine::DisposableBag& bag) override;

private:
    // Calls `visit` with each undoable block, last sent first; asked every frame, so it lists nothing.
    template <class F>
    void ForEachUndoable(F&& visit) const;

    engine::Handle<Carrier> _previousCarrier;
    std::vector<Block*> _blocks;
    bool _hasBlocks = false;
};

// Declares the booster components and the `Boosters` data asset.
void RegisterBoosterTypes();

}  // namespace tidewind
