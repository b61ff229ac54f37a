#pragma once
#include "engine/async/task.h"

namespace tidewind {

// A service whose start-up is asynchronous and run by the bootstrap state,
// not by the container.
class IProviderInitialize {
public:
    virtual ~IProviderInitialize() = default;
    virtual engine::Task<> InitializeAsync() = 0;
};

}  // namespace tidewind
