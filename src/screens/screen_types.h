#pragma once

namespace tidewind {

// Makes the game screens known to templates and to the screens' scope.
void RegisterScreenTypes();

}  // namespace tidewind
