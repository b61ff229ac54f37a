/*
 * Ties component names and field keys to C++ types and members, so that components can be made and
 * filled from JSON templates. Plain values are bound by a member pointer through Field; meshes and
 * materials need loading through RenderAssets, so MeshFilter and MeshRenderer supply Reader
 * callbacks that take the JSON themselves. Registration has to come before a template that names
 * these components is read.
 */
#include "engine/render/engine_components.h"

#include "engine/audio/audio_listener.h"
#include "engine/camera/camera_brain.h"
#include "engine/camera/group_framing.h"
#include "engine/camera/target_group.h"
#include "engine/camera/virtual_camera.h"
#include "engine/object/component_registry.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_assets.h"
#include "engine/render/renderer.h"

namespace tidewind::engine {

// Can be called repeatedly: the physics registration is called each time, while the rest is done
// once.
void RegisterEngineComponents() {
    RegisterPhysicsComponents();
    // "Camera" stands for the whole set below. If that name were registered elsewhere first, none
    // of the components after this line would be registered.
    if (ComponentRegistry::Find("Camera")) return;
    // The key is a string separate from the member, so renaming a member in code need not change
    // the key that templates use, while changing the string does.
    ComponentRegistry::Register<Camera>("Camera")
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("orthographic", &Camera::orthographic)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("depth", &Camera::depth)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("clearFlags", &Camera::clearFlags)
        .Field("cullingMask", &Camera::cullingMask);
    // No fields are bound, so this entry offers only the type under its name.
    ComponentRegistry::Register<AudioListener>("AudioListener");
    ComponentRegistry::Register<CameraBrain>("CameraBrain");
    // Keys follow the spelling of the members, hence "FieldOfView" here but "fieldOfView" on
    // Camera.
    ComponentRegistry::Register<VirtualCamera>("VirtualCamera")
        .Field("Priority", &VirtualCamera::Priority)
        .Field("FieldOfView", &VirtualCamera::FieldOfView)
        .Field("BlendSeconds", &VirtualCamera::BlendSeconds);
    ComponentRegistry::Register<CameraTargetGroup>("CameraTargetGroup");
    ComponentRegistry::Register<CameraGroupFraming>("CameraGroupFraming")
        .Field("FramingSize", &CameraGroupFraming::FramingSize)
        .Field("CenterOffset", &CameraGroupFraming::CenterOffset)
        .Field("MinimumDistance", &CameraGroupFraming::MinimumDistance);
    ComponentRegistry::Register<Light>("Light")
        .Field("type", &Light::type)
        .Field("color", &Light::color)
        .Field("intensity", &Light::intensity)
        .Field("shadows", &Light::shadows);
    // A setting added to ParticleSystem is not picked up by itself; it needs its own Field entry
    // here to be bound to a key.
    ComponentRegistry::Register<ParticleSystem>("ParticleSystem")
        .Field("duration", &ParticleSystem::duration)
        .Field("looping", &ParticleSystem::looping)
        .Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Field("startLifetime", &ParticleSystem::startLifetime)
        .Field("startSpeed", &ParticleSystem::startSpeed)
        .Field("startSize", &ParticleSystem::startSize)
        .Field("startSpin", &ParticleSystem::startSpin)
        .Field("startColor", &ParticleSystem::startColor)
        .Field("startColorAlt", &ParticleSystem::startColorAlt)
        .Field("endColor", &ParticleSystem::endColor)
        .Field("endSizeMultiplier", &ParticleSystem::endSizeMultiplier)
        .Field("gravity", &ParticleSystem::gravity)
        .Field("drag", &ParticleSystem::drag)
        .Field("rateOverTime", &ParticleSystem::rateOverTime)
        .Field("rateOverDistance", &ParticleSystem::rateOverDistance)
        .Field("burstCount", &ParticleSystem::burstCount)
        .Field("shape", &ParticleSystem::shape)
        .Field("shapeRadius", &ParticleSystem::shapeRadius)
        .Field("shapeAngle", &ParticleSystem::shapeAngle)
        .Field("simulationSpace", &ParticleSystem::simulationSpace)
        .Field("stopAction", &ParticleSystem::stopAction)
        .Field("maxParticles", &ParticleSystem::maxParticles)
        .Field("sprite", &ParticleSystem::sprite)
        .Field("additive", &ParticleSystem::additive)
        .Field("seed", &ParticleSystem::seed);
    // "mesh": a built-in shape or a mesh resource.
    ComponentRegistry::Register<MeshFilter>("MeshFilter")
        .Reader([](MeshFilter& f, const nlohmann::json& j, TemplateReader& reader) {
            auto it = j.find("mesh");
            // An absent key is not an error: sharedMesh keeps the value it had, and no warning is
            // given.
            if (it == j.end()) return;
            // Checked before get<std::string>(), which throws on a JSON value of another type.
            if (!it->is_string()) return reader.Warn("field \"mesh\" of MeshFilter is not a name; none kept");
            f.sharedMesh = RenderAssets::LoadMesh(it->get<std::string>());
        });
    // "materials": material resource paths, or inline materials (each its own).
    ComponentRegistry::Register<MeshRenderer>("MeshRenderer")
        .Field("shadowCastingMode", &MeshRenderer::shadowCastingMode)
        .Field("receiveShadows", &MeshRenderer::receiveShadows)
        .Reader([](MeshRenderer& r, const nlohmann::json& j, TemplateReader& reader) {
            auto it = j.find("materials");
            if (it == j.end()) return;
            // Anything but an array leaves the renderer's materials as they were, even a single
            // path given as a bare string.
            if (!it->is_array()) return reader.Warn("field \"materials\" of MeshRenderer is not a list");
            // Collected apart and handed over in one call, so the list replaces the renderer's
            // materials as a whole.
            std::vector<MaterialPtr> materials;
            for (auto& m : *it) {
                // A string is loaded by path, while an object builds a material in place, named
                // "Material" if it gives no name. An entry of another type is warned about and
                // dropped without leaving a gap: in ["a", 5, "b"], "b" ends up at index 1, not 2.
                if (m.is_string())
                    materials.push_back(RenderAssets::LoadMaterial(m.get<std::string>()));
                else if (m.is_object())
                    materials.push_back(
                        RenderAssets::MaterialFromJson(m, m.value("name", std::string("Material"))));
                else
                    reader.Warn("an entry of \"materials\" of MeshRenderer is neither a path nor a material");
            }
            // Reached for an empty array too, which passes an empty list, unlike a missing key,
            // which returns earlier.
            r.SetSharedMaterials(std::move(materials));
        });
}

}  // namespace tidewind::engine
