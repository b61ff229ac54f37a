#pragma once

namespace tidewind {

// Declares the utility library's components to the template registry.
void RegisterUtilComponents();

}  // namespace tidewind
