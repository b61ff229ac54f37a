/*
 * Keeps a list of weighted targets and computes the world box that encloses their spheres.
 */
#include "engine/camera/target_group.h"

#include <algorithm>

namespace tidewind::engine {

void CameraTargetGroup::AddMember(Transform* target, float weight, float radius) {
    // A target already in the group keeps its old weight and radius.
    if (!target || FindMember(target) >= 0) return;
    _targets.push_back({Handle<Transform>(target), weight, std::max(0.0f, radius)});
}

void CameraTargetGroup::RemoveMember(Transform* target) {
    int i = FindMember(target);
    if (i >= 0) _targets.erase(_targets.begin() + i);
}

int CameraTargetGroup::FindMember(const Transform* target) const {
    for (size_t i = 0; i < _targets.size(); ++i)
        if (_targets[i].target.Get() == target) return static_cast<int>(i);
    return -1;
}

void CameraTargetGroup::DoUpdate() {
    _empty = true;
    _bounds = {};
    for (const auto& t : _targets) {
        auto* tr = t.target.Get();
        if (!tr || t.weight <= 0) continue;
        Vector3 p = tr->position(), r{t.radius, t.radius, t.radius};
        if (_empty) {
            // The first counted member sets the box, so the world origin is not drawn in. Members
            // at x 0 with radius 1 and x 5 with radius 2 give -1 to 7. Weight only includes or
            // excludes; it does not scale.
            _bounds = {p, r};
            _empty = false;
            continue;
        }
        _bounds.Encapsulate(p - r);
        _bounds.Encapsulate(p + r);
    }
}

}  // namespace tidewind::engine
