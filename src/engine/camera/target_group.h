#pragma once
#include <vector>

#include "engine/math/math.h"
#include "engine/object/component.h"
#include "engine/object/object.h"
#include "engine/object/transform.h"

namespace tidewind::engine {

// Points a camera keeps in view together. Each member counts as a sphere of its
// radius around its position; members of weight 0 or gone count for nothing.
class CameraTargetGroup : public Component {
public:
    struct Target {
        Handle<Transform> target;
        float weight = 1;
        float radius = 0;
    };

    void AddMember(Transform* target, float weight, float radius);
    void RemoveMember(Transform* target);
    int FindMember(const Transform* target) const;
    const std::vector<Target>& Targets() const { return _targets; }

    // Recomputes the box now; the framing also asks for it every time it frames.
    void DoUpdate();
    // The world box around every counted member; empty when none counts.
    const Bounds& BoundingBox() const { return _bounds; }
    bool IsEmpty() const { return _empty; }

private:
    std::vector<Target> _targets;
    Bounds _bounds;
    bool _empty = true;
};

}  // namespace tidewind::engine
