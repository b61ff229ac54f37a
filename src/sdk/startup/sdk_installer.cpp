/*
 * Adds the SDK-backed providers to the container as singletons, each also resolvable by its
 * concrete type except where the store purchase helper decides for itself.
 */
#include "sdk/startup/sdk_installer.h"

#include "engine/di/container_builder.h"
#include "sdk/providers/dialora_provider.h"
#include "sdk/providers/pivora_provider.h"
#include "sdk/providers/preset_haptic_provider.h"
#include "sdk/providers/rewarded_video_screen.h"
#include "sdk/providers/store_purchase_provider.h"

namespace tidewind {

void SdkInstaller::Install(engine::ContainerBuilder& builder) {
    builder.Register<PivoraProvider>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
    RegisterStorePurchaseProvider(builder);
    // Exposed under this single interface, where its neighbours expose whatever they implement; a
    // further interface on the class needs its own As here.
    builder.Register<DialoraProvider>(engine::Lifetime::Singleton).AsSelf().As<IRemoteConfigProvider>();
    builder.Register<PresetHapticProvider>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
    // Where no ad network draws the videos, the stand-in video screen does.
    builder.Register<RewardedVideoScreen>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
}

}  // namespace tidewind
