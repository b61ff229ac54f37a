#pragma once
#include "services/views/home_screens.h"

namespace tidewind {
namespace engine {
class IObjectResolver;
}
class Monitors;

// The home pager, the home page and the area popup, as the main-menu state drives them.
class HomeScreens : public IHomeScreens {
public:
    explicit HomeScreens(engine::IObjectResolver& resolver) : _resolver(resolver) {}

    void ShowHomeNavigation() override;
    void DisableNavigation() override;
    void RestoreNavigation() override;
    void UpdateArea() override;
    void PlayAreaAnimation() override;
    engine::Task<> Complete(const AreaSheetRow* previous, const AreaSheetRow& unlocked) override;

private:
    Monitors* Registry() const;
    engine::IObjectResolver& _resolver;
};

// Makes the home screens known to templates and the screens' scope.
void RegisterHomeScreenTypes();

}  // namespace tidewind
