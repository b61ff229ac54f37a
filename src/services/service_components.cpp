/*
 * Enters the audio source and two service components in the component registry, binding field
 * names to the members they set.
 */
#include "services/service_components.h"

#include "engine/audio/audio_source.h"
#include "engine/object/component_registry.h"
#include "services/outline/outline_renderer.h"
#include "services/pools/prefab_returner_on_disable.h"

namespace tidewind {

void RegisterServiceComponents() {
    // One name stands for the whole set: once it is found, a repeated call returns before anything
    // is registered twice.
    if (engine::ComponentRegistry::Find("PrefabReturnerOnDisable")) return;
    engine::ComponentRegistry::Register<engine::AudioSource>("AudioSource")
        .Field("clip", &engine::AudioSource::clip)
        .Field("volume", &engine::AudioSource::volume)
        .Field("pitch", &engine::AudioSource::pitch)
        .Field("mute", &engine::AudioSource::mute)
        .Field("loop", &engine::AudioSource::loop)
        .Field("playOnAwake", &engine::AudioSource::playOnAwake);
    // No fields are bound here, so this type is known by its name alone.
    engine::ComponentRegistry::Register<PrefabReturnerOnDisable>("PrefabReturnerOnDisable");
    engine::ComponentRegistry::Register<OutlineRenderer>("OutlineRenderer")
        .Field("Mode", &OutlineRenderer::Mode)
        .Field("Color", &OutlineRenderer::Color)
        .Field("Width", &OutlineRenderer::Width);
}

}  // namespace tidewind
