#pragma once
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <typeindex>

#include "core/bootstrap/scene_scope_base.h"
#include "engine/di/container_builder.h"
#include "engine/ecs/world.h"
#include "engine/scene/scene.h"

namespace tidewind {

struct LevelSheetLevel;

// The scope of the game and main-menu scenes: the level's world, its systems (game scene
// only), the level row, `Level` and `LevelTransitionData`.
class SceneScope : public SceneScopeBase {
    using ComponentRegistrar = std::function<void(engine::ContainerBuilder&, engine::Component*)>;
    static std::map<std::type_index, ComponentRegistrar>& SceneComponentTypes();

public:
    // Scene components of this type, when exactly one is in the scene, are injectable by type.
    template <class T>
    static void RegisterSceneComponentType() {
        SceneComponentTypes()[typeid(T)] = [](engine::ContainerBuilder& b, engine::Component* c) {
            b.RegisterComponent(static_cast<T*>(c)).AsSelf();
        };
    }

    engine::ecs::World* World() const { return _world.get(); }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void Configure(engine::ContainerBuilder& builder);
    void HandleSceneComponents(engine::ContainerBuilder& builder);
    void HandleWorld(engine::ContainerBuilder& builder);
    void HandleSystems(engine::ContainerBuilder& builder);
    void HandleSheetContainer(engine::ContainerBuilder& builder);

    engine::LifetimeScope* _bootstrapScope = nullptr;
    std::shared_ptr<engine::ecs::World> _world;
    const LevelSheetLevel* _currentLevel = nullptr;
    const std::set<int> _transitionLevels{0, 1};
};

// Fills scene 4: the scope and the objects the level needs (conveyor path, camera).
void BuildGameScene(engine::Scene scene);
// The ground with its floor grid, after the scene's scope.
void BuildLevelGround();
// Declares the gameplay component types to the template registry; call once at start-up.
void RegisterGameplayComponents();

}  // namespace tidewind
