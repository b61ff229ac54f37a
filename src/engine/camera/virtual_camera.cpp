/*
 * Keeps a registry of virtual cameras, from construction to destruction, and picks the one to
 * follow from it. Enabling a camera stamps it with a rising number that settles ties in priority.
 */
#include "engine/camera/virtual_camera.h"

#include "engine/camera/group_framing.h"
#include "engine/object/game_object.h"
#include "engine/render/instance_list.h"

namespace tidewind::engine {
using Instances = detail::InstanceList<VirtualCamera>;

namespace {
int64_t NextActivation() {
    static int64_t sequence = 0;
    return ++sequence;
}
}  // namespace

VirtualCamera::VirtualCamera() {
    Instances::Add(this, _registryIndex);
}

VirtualCamera::VirtualCamera(const VirtualCamera& other)
    : Component(other), Priority(other.Priority), FieldOfView(other.FieldOfView) {
    // The copy is an object of its own, so it registers itself and does not take over the other's
    // registry index.
    Instances::Add(this, _registryIndex);
}

VirtualCamera::~VirtualCamera() {
    Instances::Remove(_registryIndex, &VirtualCamera::_registryIndex);
}

const std::vector<VirtualCamera*>& VirtualCamera::All() {
    return Instances::All();
}

void VirtualCamera::OnEnable() {
    _activation = NextActivation();
}

VirtualCamera* VirtualCamera::Highest() {
    VirtualCamera* best = nullptr;
    for (auto* c : All()) {
        if (!c->isActiveAndEnabled()) continue;
        // With priority 10 and activations 3 and 7, the camera with 7 wins; one with priority 11
        // beats both, whatever its activation.
        if (!best || c->Priority > best->Priority ||
            (c->Priority == best->Priority && c->_activation > best->_activation))
            best = c;
    }
    return best;
}

void VirtualCamera::UpdateState(float aspect) {
    if (auto* framing = GetComponent<CameraGroupFraming>(); framing && framing->enabled())
        framing->Frame(*this, aspect);
}

}  // namespace tidewind::engine
