#pragma once
#include "engine/object/component.h"

namespace tidewind {

// The publisher-SDK scene: once the SDK has initialised, hands its remote items
// to the bootstrap scene and moves on to it.
class PivoraBootstrapper : public engine::Component {
protected:
    void Start() override;
    void OnDestroy() override;

private:
    void OnInitFinished();
    int _subscription = 0;
};

}  // namespace tidewind
