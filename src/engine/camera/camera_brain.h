#pragma once
#include "engine/object/component.h"
#include "engine/object/object.h"

namespace tidewind::engine {

class VirtualCamera;

// The camera rig's driver on the camera object: after the frame's updates it
// moves the camera to the live virtual camera with the highest priority and
// takes its lens. With no live virtual camera the camera stays where it is.
class CameraBrain : public Component {
public:
    // The virtual camera followed last, or null.
    VirtualCamera* ActiveVirtualCamera() const;
    // What LateUpdate does; tests and the app call it after moving things by hand.
    void ManualUpdate();

protected:
    void LateUpdate() override { ManualUpdate(); }

private:
    Handle<VirtualCamera> _active;
};

}  // namespace tidewind::engine
