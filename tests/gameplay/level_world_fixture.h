#pragma once
// A level world over hand-made sheet rows: the conveyor, the scene scope and the
// systems a test adds, on a manual frame clock; carriers, blocks and slots come
// from the shipped templates.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/bootstrap/scene_scope_base.h"
#include "core/bootstrap/scope_h.h"
#include "core/data_containers/data_assets.h"
#include "core/prefs/pref_cache.h"
#include "core/util/util_components.h"
#include "core/views/game_behaviour_base.h"
#include "data/sheets/sheet.h"
#include "engine/bus/global_message_pipe.h"
#include "engine/di/container_builder.h"
#include "engine/di/lifetime_scope.h"
#include "engine/prefs/memory_preference_store.h"
#include "engine/prefs/player_prefs.h"
#include "engine/render/camera.h"
#include "engine/render/engine_components.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_manager.h"
#include "engine/spline/spline.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"
#include "engine/ui/ui_components.h"
#include "gameplay/blocks/block.h"
#include "gameplay/carriers/carrier.h"
#include "gameplay/config/gameplay_configs.h"
#include "gameplay/conveyor/conveyor.h"
#include "gameplay/conveyor/conveyor_slot.h"
#include "gameplay/level/level.h"
#include "gameplay/level/scene_scope.h"
#include "gameplay/level/system_base.h"
#include "services/pools/prefab_module.h"

namespace tidewind::test {

// Holds the test's container where pooled views look for the scene's scope.
struct BoardScope : SceneScopeBase {
    void Set(std::shared_ptr<engine::LifetimeScope> container) { _container = std::move(container); }
};

// A level world with the build, fill, slot and speed systems over hand-made sheet rows; the
// carriers, blocks and slots come from the shipped templates.
struct LevelWorldTest : ::testing::Test {
    std::shared_ptr<engine::ecs::World> world = std::make_shared<engine::ecs::World>();
    std::shared_ptr<engine::LifetimeScope> scope;
    std::shared_ptr<engine::MessageBus> bus;
    std::shared_ptr<ConveyorConfig> conveyorConfig = std::make_shared<ConveyorConfig>();
    std::shared_ptr<CarrierConfig> carrierConfig = std::make_shared<CarrierConfig>();
    std::shared_ptr<CameraConfig> cameraConfig = std::make_shared<CameraConfig>();
    std::shared_ptr<Blocks> blocks;
    std::shared_ptr<Carriers> carrierTemplates;
    std::shared_ptr<PrefabModule> pools = std::make_shared<PrefabModule>();
    CarrierSheetRow carriers;
    SplineSheetLayout spline;
    std::shared_ptr<LevelSheetLevel> row = std::make_shared<LevelSheetLevel>();
    Conveyor* conveyor = nullptr;
    engine::Camera* cameraForScope = nullptr;
    std::vector<std::shared_ptr<SystemBase>> systems;
    // More registrations for the scene scope, before Start.
    std::function<void(engine::ContainerBuilder&)> configure;

    void SetUp() override {
        engine::FrameLoop::Main().Reset();
        engine::SceneManager::Reset();
        engine::PlayerPrefs::SetStore(std::make_unique<engine::MemoryPreferenceStore>());
        PrefCaches::ResetCaches();
        ScopeH::ResetCache();
        GameBehaviourBase::InstanceIDToEntity.clear();
        engine::RegisterEngineComponents();
        engine::RegisterSplineComponents();
        engine::RegisterUiComponentTypes();  // the carriers' world views
        RegisterUtilComponents();  // the theme registries the templates carry
        RegisterGameplayComponents();
        DataAssets::ResetCache();  // its templates died with the last test's scene objects
        blocks = DataAssets::Load<Blocks>("Data/Blocks");
        carrierTemplates = DataAssets::Load<Carriers>("Data/Carriers");
        conveyorConfig->SlotPrefab = engine::Resources::LoadTemplate("Prefabs/Conveyor/ConveyorSlot");
        conveyorConfig->Speed = 2;
        conveyorConfig->SlotCollisionDistance = 1;
        CarrierConfig::SizeArgs size;
        size.SingleColorMultiplier = 1;
        size.SlotElementCount = 2;
        carrierConfig->Sizes[PhysicsType::FreeAdaptive] = size;
        carriers.Read(SheetJson::parse(R"({"Id": 1, "Colors": {"A": ["R", "B"], "B": ["G", "R"], "Z": ["B"]},
                                           "Features": "-"})"));
        carriers.OnLoaded();
        // a closed square path of side 6 with carriers A and B beside it; Y has no column
        spline.Spacing = 1;
        spline.Closed = true;
        spline.Data.Cells = {{"1", 0, 0}, {"2", 6, 0},     {"3", 6, 6}, {"4", 0, 6},
                             {"A", 2, 2}, {"B\n90", 4, 2}, {"-", 1, 1}, {"Y", 3, 4}};
        row->Spline.Target = &spline;
        row->Carriers.Target = &carriers;
        row->SlotCount = 2;
    }
    void TearDown() override {
        // the container goes before the scene objects it was given
        if (scope) scope->Dispose();
        scope.reset();
        engine::SceneManager::Reset();
        world->Dispose();
        ScopeH::ResetCache();
        GameBehaviourBase::InstanceIDToEntity.clear();
        engine::PlayerPrefs::SetStore(nullptr);
        PrefCaches::ResetCaches();
        engine::FrameLoop::Main().Reset();
    }
    template <class T>
    T* Add() {
        auto s = std::make_shared<T>();
        systems.push_back(s);
        return s.get();
    }
    void Start() {
        auto* go = engine::GameObject::Create("Conveyor");
        go->AddComponent<engine::Spline>();
        conveyor = go->AddComponent<Conveyor>();
        engine::ContainerBuilder builder;
        engine::RegisterMessageBus(builder);
        builder.RegisterInstance(world).AsSelf();
        builder.RegisterInstance(conveyorConfig).AsSelf();
        builder.RegisterInstance(carrierConfig).AsSelf();
        builder.RegisterInstance(cameraConfig).AsSelf();
        builder.RegisterInstance(row).AsSelf();
        builder.RegisterInstance(std::make_shared<Level>(0, row.get())).AsSelf();
        builder.RegisterComponent(conveyor).AsSelf();
        builder.RegisterInstance(pools).AsSelf();
        if (cameraForScope) builder.RegisterComponent(cameraForScope).AsSelf();
        if (blocks) builder.RegisterInstance(blocks).AsSelf();
        if (carrierTemplates) builder.RegisterInstance(carrierTemplates).AsSelf();
        if (configure) configure(builder);
        scope = builder.Build();
        engine::GameObject::Create("SceneScope")->AddComponent<BoardScope>()->Set(scope);
        bus = scope->Resolve<engine::MessageBus>();
        conveyor->Inject(*scope);
        auto group = std::make_shared<engine::ecs::SystemGroup>();
        for (auto& s : systems) {
            s->SetResolver(scope.get());
            group->Add(s);
        }
        world->AddGroup(group, 0);
        world->AttachToLoop();
    }
    static int64_t Frame() { return engine::Time::frameCount(); }

    // Board views rented from the shipped templates, as the level build rents them; after Start.
    Carrier* RentCarrier() {
        return RentView<Carrier>(carrierTemplates ? carrierTemplates->Get(FeatureType::None) : nullptr);
    }
    Block* RentBlock() { return RentView<Block>(blocks ? blocks->Get(FeatureType::None) : nullptr); }
    ConveyorSlot* RentSlot() { return RentView<ConveyorSlot>(conveyorConfig->SlotPrefab.Get()); }
    template <class T>
    T* RentView(engine::GameObject* original) {
        auto* go = original ? pools->Rent(original) : nullptr;
        return go ? go->GetComponent<T>() : nullptr;
    }
};

}  // namespace tidewind::test
