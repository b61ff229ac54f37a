#include "game/installers/game_installers.h"

#include "engine/di/container_builder.h"
#include "game/installers/modules.h"
#include "game/states/game_screens.h"
#include "game/states/game_states.h"
#include "screens/home/home_screens.h"
#include "screens/meta/rate_us_monitor.h"
#include "screens/meta/support_monitor.h"
#include "screens/outcome/outcome_screens.h"
#include "screens/tutorial/level_tutorials.h"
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
    // What the states open: the HUD's give-up flow and input blocker, the home, the outcome screens.
    builder.Register<GameScreens>(engine::Lifetime::Singleton).AsSelf().As<IGameScreens>();
    builder.Register<HomeScreens>(engine::Lifetime::Singleton).AsSelf().As<IHomeScreens>();
    builder.Register<OutcomeScreens>(engine::Lifetime::Singleton).AsSelf().As<ILevelOutcomeScreens>();
}

void ModuleInstaller::Install(engine::ContainerBuilder& builder) {
    RegisterModules(builder, Modules{});
    // What pooled views ask of the pools and the scene module, below them.
    builder.Register<ViewServices>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
    // How the tutorial runner reaches the tutorial screens, above it.
    builder.Register<TutorialScreens>(engine::Lifetime::Singleton).As<ITutorialScreens>();
    // The rating prompt of the analytics facade opens the screen layer's popup.
    builder.Register<RateUsPopup>(engine::Lifetime::Singleton).As<IRateUsPopup>();
    // The level's pause screen opens the support form of the meta screens.
    builder.Register<SupportPopup>(engine::Lifetime::Singleton).As<ISupportPopup>();
}

}  // namespace tidewind
