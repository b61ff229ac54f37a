#pragma once
#include <vector>

#include "engine/math/math.h"
#include "engine/object/component.h"

namespace tidewind::engine {

namespace detail {
template <class T>
class InstanceList;
}

class CameraGroupFraming;

// A pose and lens the real camera can take. The brain follows the live one
// (active and enabled) with the highest priority; among equals, the one that
// went live last.
class VirtualCamera : public Component {
public:
    int Priority = 10;
    float FieldOfView = 40;
    // Seconds the brain takes to blend the view to this camera and away from it again; 0 cuts.
    float BlendSeconds = 0;

    VirtualCamera();
    VirtualCamera(const VirtualCamera& other);
    ~VirtualCamera() override;

    // Brings the pose up to date for a screen of this aspect (framing, if any).
    void UpdateState(float aspect);
    // When it last went live; orders cameras of equal priority.
    int64_t ActivationSequence() const { return _activation; }

    static const std::vector<VirtualCamera*>& All();
    // The live camera that wins, or null.
    static VirtualCamera* Highest();

protected:
    void OnEnable() override;

private:
    int64_t _activation = 0;
    friend class detail::InstanceList<VirtualCamera>;
    size_t _registryIndex = 0;
};

}  // namespace tidewind::engine
