#pragma once
#include <cstdint>

#include "engine/object/component.h"

namespace tidewind {

enum class VisibilityState : int32_t { Show = 0, Hide = 1, Destroy = 2 };

// Shows, hides or removes its object once, when the object is created.
class ReleaseBuildVisibility : public engine::Component {
public:
    VisibilityState State = VisibilityState::Hide;

protected:
    void Awake() override;
};

}  // namespace tidewind
