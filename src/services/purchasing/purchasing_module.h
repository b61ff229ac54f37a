#pragma once
#include "core/bootstrap/installer_base.h"

namespace tidewind {

// Registered in the module list; its behaviour arrives with its own feature.
class PurchasingModule : public ModuleBase {};

}  // namespace tidewind
