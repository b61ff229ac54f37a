/*
 * Times the loose-block push and the physics simulation on a small hand-built scene: an oval
 * track, a conveyor, a container and two block systems. The frame loop, scene manager and physics
 * are global, so they are reset before and after each run. Setup follows a fixed order: the
 * container is built, the conveyor and systems get their dependencies from it, the world joins the
 * loop, and only then is the level announced and filled with blocks. The measured steps call the
 * push and the simulation directly instead of going through the frame loop.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "core/views/entity_components.h"
#include "data/remote/remote_config_module.h"
#include "engine/bus/global_message_pipe.h"
#include "engine/di/lifetime_scope.h"
#include "engine/object/game_object.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene_manager.h"
#include "engine/spline/spline.h"
#include "engine/time/frame_loop.h"
#include "gameplay/blocks/block.h"
#include "gameplay/carriers/carrier.h"
#include "gameplay/conveyor/conveyor.h"
#include "gameplay/conveyor/conveyor_messages.h"
#include "gameplay/level/level_messages.h"
#include "gameplay/physics/block_physics_systems.h"
#include "support/loose_blocks.h"

using namespace tidewind;
using engine::Vector3;

namespace {

// Has no value for any key and completes a fetch at once, so the run depends on no remote setting.
struct DefaultRemoteConfig : IRemoteConfigProvider {
    engine::Task<> Fetch() override { return engine::CompletedTask(); }
    std::optional<std::string> GetItem(const std::string&) override { return std::nullopt; }
    std::vector<std::string> GetActiveCohortNames() override { return {}; }
};

// One physics step of a level in the default physics mode: the loose-block push, then the
// simulation, with `state.range(0)` blocks riding a closed oval track.
void BM_LooseBlockFixedStep(benchmark::State& state) {
    engine::FrameLoop::Main().Reset();
    engine::SceneManager::Reset();
    engine::Physics::Reset();
    {
        auto world = std::make_shared<engine::ecs::World>();
        DefaultRemoteConfig remote;
        auto blockConfig = std::make_shared<BlockConfig>();
        auto conveyorConfig = std::make_shared<ConveyorConfig>();
        auto* go = engine::GameObject::Create("Conveyor");
        auto* spline = go->AddComponent<engine::Spline>();
        std::vector<engine::SplinePoint> points;
        // Sixteen points, 22.5 degrees apart, on an ellipse 24 wide and 12 deep: point 0 is at x
        // 12, point 4 at about z 6. The first point is not repeated, because closing the spline
        // joins the last to it.
        for (int i = 0; i < 16; ++i) {
            float a = 6.2831853f * static_cast<float>(i) / 16;
            points.push_back({{12 * std::cos(a), 0, 6 * std::sin(a)}});
        }
        spline->SetPoints(points);
        spline->SetClosed(true);
        auto* conveyor = go->AddComponent<Conveyor>();
        engine::ContainerBuilder builder;
        engine::RegisterMessageBus(builder);
        builder.RegisterInstance(world).AsSelf();
        builder.RegisterInstance(blockConfig).AsSelf();
        builder.RegisterInstance(conveyorConfig).AsSelf();
        // The module is given a plain pointer, so the provider is declared before the builder and
        // the scope and outlives both.
        builder.RegisterInstance(std::make_shared<RemoteConfigModule>(&remote)).AsSelf();
        builder.RegisterComponent(conveyor).AsSelf();
        auto scope = builder.Build();
        auto bus = scope->Resolve<engine::MessageBus>();
        conveyor->Inject(*scope);
        conveyor->Speed = 1.6f;
        auto physics = std::make_shared<BlockPhysicsSystem>();
        auto collider = std::make_shared<ConveyorColliderSystem>();
        auto group = std::make_shared<engine::ecs::SystemGroup>();
        for (std::shared_ptr<SystemBase> s : std::vector<std::shared_ptr<SystemBase>>{physics, collider}) {
            // Each system gets its resolver before its group is added to the world and can be run.
            s->SetResolver(scope.get());
            group->Add(s);
        }
        world->AddGroup(group, 0);
        world->AttachToLoop();
        engine::FrameLoop::Main().Run(1);
        bus->Publish(LevelBuildCompleteMessage{});

        const int count = static_cast<int>(state.range(0));
        // Rows of three across the deck, as slots set them down.
        const int rows = (count + 2) / 3;
        // The row count rounds up, so 100 blocks make 34 rows and block 99 sits alone in the last.
        // Integer division gives blocks 0 to 2 the same place along the track. The last row lies
        // at 33/34, short of 1, where a closed track meets its start again.
        for (int i = 0; i < count; ++i) {
            auto sample = spline->Evaluate(static_cast<double>(i / 3) / rows);
            // The remainder less one is -1, 0 or 1, which puts the three blocks of a row at -0.25,
            // 0 and 0.25 across the track.
            Vector3 across = Vector3::Cross(sample.up, sample.forward).normalized() * (0.25f * (i % 3 - 1));
            auto* block =
                test::MakeLooseReadyBlock(world, sample.position + across + Vector3{0, 0.15f, 0}, 0.12f);
            // Blocks are announced with a null slot, since this scene creates none.
            bus->Publish(ConveyorSlotAddBlockMessage{nullptr, block});
        }
        // Let the stream settle before measuring.
        for (int i = 0; i < 60; ++i) {
            // Sixty steps of 0.02 make 1.2 simulated seconds, run before the allocation count is
            // read so that warm-up allocations stay out of the result.
            physics->OnUpdate(0.02f);
            engine::Physics::Simulate(0.02f);
        }
        long before = allocations.load();
        for (auto _ : state) {
            // The push goes before the simulation so that the same step acts on it; the settling
            // loop keeps the same order and step length.
            physics->OnUpdate(0.02f);
            engine::Physics::Simulate(0.02f);
        }
        state.counters["allocs_per_step"] =
            static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
        // Disposed while the container and the conveyor still exist; the global resets wait until
        // this block has released its locals.
        world->Dispose();
    }
    engine::FrameLoop::Main().Reset();
    engine::SceneManager::Reset();
    engine::Physics::Reset();
}
BENCHMARK(BM_LooseBlockFixedStep)->Arg(100)->Arg(300)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
