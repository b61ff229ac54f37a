#pragma once

namespace tidewind {

// Declares the events' sub-screens to the template registry: each template names its class.
void RegisterLiveOpsScreenTypes();

}  // namespace tidewind
