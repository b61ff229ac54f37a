#pragma once
#include "engine/async/task.h"

namespace tidewind {

struct AreaSheetRow;

// What the main-menu state asks of the home screens; the screens register the implementation.
class IHomeScreens {
public:
    virtual ~IHomeScreens() = default;

    virtual void ShowHomeNavigation() = 0;
    virtual void DisableNavigation() = 0;
    virtual void RestoreNavigation() = 0;
    virtual void UpdateArea() = 0;
    virtual void PlayAreaAnimation() = 0;
    // Ends when the area-completed presentation has closed; previous is null for the first area.
    virtual engine::Task<> Complete(const AreaSheetRow* previous, const AreaSheetRow& unlocked) = 0;
};

}  // namespace tidewind
