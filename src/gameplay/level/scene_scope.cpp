/*
 * Assembles the game scene and its dependency container. BuildGameScene creates the objects and
 * adds SceneScope last; the scope's Awake then builds the container, as a child of the bootstrap
 * one when that exists, and fills it with the scene's components, an ECS world, the gameplay
 * systems and the current level's row. RegisterGameplayComponents has to run before that, since it
 * fills the type table by which scene components are registered.
 */
#include "gameplay/level/scene_scope.h"

#include <map>

#include "core/bootstrap/bootstrap_scope.h"
#include "core/bootstrap/scope_h.h"
#include "core/prefs/prefs.h"
#include "core/views/renderer_property_registry.h"
#include "data/sheets/sheet_container.h"
#include "engine/camera/group_framing.h"
#include "engine/camera/target_group.h"
#include "engine/camera/virtual_camera.h"
#include "engine/di/lifetime_scope.h"
#include "engine/log/log.h"
#include "engine/object/component_registry.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/render_assets.h"
#include "engine/render/renderer.h"
#include "engine/resources/resources.h"
#include "engine/spline/spline.h"
#include "engine/spline/spline_mesh.h"
#include "gameplay/carriers/board_components.h"
#include "gameplay/grid/grid.h"
#include "gameplay/config/gameplay_configs.h"
#include "gameplay/features/feature_components.h"
#include "gameplay/conveyor/conveyor.h"
#include "gameplay/level/level.h"
#include "gameplay/level/level_systems.h"
#include "gameplay/level/map_loader.h"
#include "gameplay/level/scene_registry.h"
#include "gameplay/visuals/conveyor_visual_systems.h"

namespace tidewind {

using engine::Log;

// A function-local static, so it exists by the first registration whatever the order of static
// initialisation, and all scopes share it.
std::map<std::type_index, SceneScope::ComponentRegistrar>& SceneScope::SceneComponentTypes() {
    static std::map<std::type_index, ComponentRegistrar> types;
    return types;
}

void SceneScope::Awake() {
    auto* root = ScopeH::FindScope<BootstrapScope>();
    // Set before configure runs, because HandleSheetContainer reads it; null means a standalone
    // container and no level row.
    _bootstrapScope = root ? root->Container() : nullptr;
    auto configure = [this](engine::ContainerBuilder& b) { Configure(b); };
    if (_bootstrapScope) {
        _container = _bootstrapScope->CreateChild(configure);
    } else {
        engine::ContainerBuilder builder;
        configure(builder);
        _container = builder.Build();
    }
}

void SceneScope::OnDestroy() {
    ScopeComponent::OnDestroy();
    // The base teardown comes first, while the world still exists. The world is null if Configure
    // never ran.
    if (_world) _world->Dispose();
}

void SceneScope::Configure(engine::ContainerBuilder& builder) {
    // pooled views draw their colour offsets through this one block
    builder.RegisterInstance(std::make_shared<engine::MaterialPropertyBlock>()).AsSelf();
    // Exposed under its interfaces too, so that it can be found as a startable and a disposable
    // and not only by its own type.
    builder.Register<SceneRegistry>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
    HandleSceneComponents(builder);
    // the conveyor is a scene object: it takes its configs once the container exists
    builder.RegisterBuildCallback([](engine::IObjectResolver& resolver) {
        // A scene without exactly one Conveyor has none registered from its objects, hence the
        // tolerant lookup.
        if (auto conveyor = resolver.TryResolve<Conveyor>()) conveyor->Inject(resolver);
    });
    // Goes before HandleSystems, which adds its group to the world created here.
    HandleWorld(builder);
    HandleSystems(builder);
    // Goes before Level is made below, because it sets the _currentLevel that Level receives.
    HandleSheetContainer(builder);
    int index = Prefs::Level.Value();
    builder.RegisterInstance(std::make_shared<Level>(index, _currentLevel)).AsSelf();
    builder
        .RegisterInstance(std::make_shared<LevelTransitionData>(
            LevelTransitionData{_transitionLevels.contains(index - 1), _transitionLevels.contains(index)}))
        .AsSelf();
}

void SceneScope::HandleSceneComponents(engine::ContainerBuilder& builder) {
    // Keyed by exact dynamic type, so a derived component is counted apart from its base and needs
    // its own entry in the type table.
    std::map<std::type_index, std::vector<engine::Component*>> byType;
    int sceneHandle = gameObject()->scene().handle;
    for (auto* root : gameObject()->scene().GetRootGameObjects()) {
        for (auto* c : root->GetComponentsInChildren<engine::Component>(false)) {
            // The scope leaves itself out, and so does any component whose object belongs to
            // another scene.
            if (c == this || c->gameObject()->scene().handle != sceneHandle) continue;
            byType[typeid(*c)].push_back(c);
        }
    }
    // A type that occurs twice is ambiguous: not registered at all.
    for (auto& [type, list] : byType) {
        // Two cameras in the scene, for example, mean that neither is registered and a lookup for
        // one finds nothing from here.
        if (list.size() != 1) continue;
        auto it = SceneComponentTypes().find(type);
        if (it != SceneComponentTypes().end()) it->second(builder, list.front());
    }
}

void SceneScope::HandleWorld(engine::ContainerBuilder& builder) {
    _world = std::make_shared<engine::ecs::World>();
    _world->AttachToLoop();
    builder.RegisterInstance(_world).AsSelf();
}

void SceneScope::HandleSystems(engine::ContainerBuilder& builder) {
    // Scenes with another build index still get a world, but no gameplay systems.
    if (gameObject()->scene().buildIndex != 4) return;
    auto group = std::make_shared<engine::ecs::SystemGroup>();
    std::vector<std::shared_ptr<SystemBase>> systems;
    for (auto& entry : LevelSystems()) {
        auto system = entry.Create();
        group->Add(system, true);
        // The object already in the group is registered, so whoever resolves a system gets the one
        // the world runs.
        entry.Register(builder, system);
        systems.push_back(system);
    }
    // The list is captured by value because the callback runs after this function has returned.
    // Systems receive a plain pointer to the resolver and do not keep it alive.
    builder.RegisterBuildCallback([systems](engine::IObjectResolver& resolver) {
        for (auto& s : systems) s->SetResolver(&resolver);
    });
    _world->AddGroup(group, 0);
}

void SceneScope::HandleSheetContainer(engine::ContainerBuilder& builder) {
    std::shared_ptr<SheetContainer> sheets;
    if (_bootstrapScope) sheets = _bootstrapScope->TryResolve<SheetContainer>();
    if (!sheets || !sheets->Levels || sheets->Levels->Count() == 0) {
        Log::Warning("[SceneScope] No sheet container: the scene has no level row");
        // Leaves the row and the theme unregistered and _currentLevel untouched; the rest of
        // Configure carries on.
        return;
    }
    int maxOffset = sheets->Constants ? sheets->Constants->GetInt(GameConstant::MaxLevelOffset) : 0;
    const auto& row = sheets->Levels->GetCurrent(maxOffset, 0);
    // This pointer shares ownership of the whole sheet container while pointing at one row, so the
    // row lives as long as anyone holds it. It is the sheet's own row, not a copy: a write through
    // it changes the sheet.
    builder.RegisterInstance(std::shared_ptr<LevelSheetLevel>(sheets, const_cast<LevelSheetLevel*>(&row)))
        .AsSelf();
    ThemeType theme = row.Theme;
    // Default in the row means "pick by rotation": the theme then comes from the sheets and the
    // frequency constant. A row that names a theme keeps it, and without constants Default stays.
    // Only the local copy changes.
    if (theme == ThemeType::Default && sheets->Constants)
        theme = sheets->Levels->GetNextTheme(sheets->Constants->GetInt(GameConstant::ThemeFrequency));
    builder.RegisterInstance(std::make_shared<ThemeType>(theme)).AsSelf();
    // A plain pointer, valid while the sheets live; the registration above holds them.
    _currentLevel = &row;
}

void BuildGameScene(engine::Scene) {
    auto* scope = engine::GameObject::Create("SceneScope");
    auto* conveyor = engine::GameObject::Create("Conveyor");
    conveyor->AddComponent<engine::Spline>();
    // the track, laid along the path as the build shapes it
    conveyor->AddComponent<engine::SplineMesh>();
    auto* track = conveyor->AddComponent<engine::MeshRenderer>();
    track->SetSharedMaterial(engine::RenderAssets::LoadMaterial("Materials/Conveyor"));
    // the warning tint paints the track's sides alone
    auto* sides = conveyor->AddComponent<RendererPropertyRegistry>();
    sides->AddRenderer(track);
    sides->PropertyDefinitions.push_back({Conveyor::SideColorKey, "_SideColor", 0});
    conveyor->AddComponent<SplineMeshAutoCount>()->Elements.push_back({4, 0});
    conveyor->AddComponent<Conveyor>();
    // The level's view: the rig's brain on the start-up camera follows it; the board's
    // framing fills its target group.
    auto* view = engine::GameObject::Create("Level Camera");
    view->transform()->SetRotation(engine::Quaternion::Euler(62, 0, 0));
    view->AddComponent<engine::VirtualCamera>();
    auto* group = view->AddComponent<engine::CameraTargetGroup>();
    view->AddComponent<engine::CameraGroupFraming>()->TargetGroup = group;
    // MapLoader reads the bootstrap container, not the scene's, so it can be added ahead of the
    // scope.
    engine::GameObject::Create("MapLoader")->AddComponent<MapLoader>();
    // the scope configures from what the scene holds, so it goes on last
    scope->AddComponent<SceneScope>();
}

// A missing template leaves the scene without a ground and is not reported here.
void BuildLevelGround() {
    // The ground and its floor grid take their configs from the scope, so they follow it; the
    // level environment finds the ground by name.
    if (auto* surface = engine::Resources::LoadTemplate("Prefabs/Level/Surface"))
        engine::Instantiate(surface)->SetName("Surface");
}

// Call this before a SceneScope wakes: the scope reads the table once, while configuring, and
// silently skips component types that are absent from it.
void RegisterGameplayComponents() {
    RegisterGameplayDataAssets();
    engine::ComponentRegistry::Register<SceneScope>("SceneScope");
    engine::ComponentRegistry::Register<MapLoader>("MapLoader");
    RegisterBoardComponents();
    RegisterFeatureComponents();
    RegisterGridComponents();
    RegisterConveyorVisualComponents();
    SceneScope::RegisterSceneComponentType<engine::Spline>();
    // the level's entry animation clips the track's mesh
    SceneScope::RegisterSceneComponentType<engine::SplineMesh>();
    SceneScope::RegisterSceneComponentType<engine::Camera>();
    SceneScope::RegisterSceneComponentType<engine::CameraTargetGroup>();
    SceneScope::RegisterSceneComponentType<engine::CameraGroupFraming>();
    SceneScope::RegisterSceneComponentType<Conveyor>();
}

}  // namespace tidewind
