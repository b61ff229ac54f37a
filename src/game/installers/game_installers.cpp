#include "game/installers/game_installers.h"

#include "engine/di/container_builder.h"
#include "game/installers/modules.h"
#include "game/states/game_states.h"
#include "game/states/stand_in_screens.h"
#include "screens/outcome/outcome_screens.h"
#include "services/views/view_services.h"

namespace tidewind {
namespace {
template <class... T>
void RegisterStates(engine::ContainerBuilder& builder, engine::TypeList<T...>) {
    (builder.Register<T>(engine::Lifetime::Singleton)
         .AsSelf()
         .template As<GameStateBase>()
         .AsImplementedInterfaces(),
     ...);
}
template <class... T>
void RegisterModules(engine::ContainerBuilder& builder, engine::TypeList<T...>) {
    (builder.Register<T>(engine::Lifetime::Singleton)
         .AsSelf()
         .template As<ModuleBase>()
         .AsImplementedInterfaces(),
     ...);
}
}  // namespace

void GameMachineInstaller::Install(engine::ContainerBuilder& builder) {
    builder.Register<GameMachine>(engine::Lifetime::Singleton).AsSelf();
    RegisterStates(builder, GameStates{});
    // What the states open; the game screens take over from these stand-ins.
    builder.Register<StandInGameScreens>(engine::Lifetime::Singleton).AsSelf().As<IGameScreens>();
    builder.Register<OutcomeScreens>(engine::Lifetime::Singleton).AsSelf().As<ILevelOutcomeScreens>();
}

void ModuleInstaller::Install(engine::ContainerBuilder& builder) {
    RegisterModules(builder, Modules{});
    // What pooled views ask of the pools and the scene module, below them.
    builder.Register<ViewServices>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
}

}  // namespace tidewind
