#pragma once
#include "core/util/scene_h.h"
#include "engine/object/component.h"

namespace tidewind {

// The tracking-consent scene: this platform shows no prompt, so it moves on at once.
class iOSATTHandler : public engine::Component {
protected:
    void Start() override { Util::SceneH::LoadNextScene(); }
};

// A start-up scene that needs nothing but to hand over to the next one.
class LoadNextScene : public engine::Component {
protected:
    void Start() override { Util::SceneH::LoadNextScene(); }
};

}  // namespace tidewind
