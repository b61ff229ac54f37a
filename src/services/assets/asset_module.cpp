/*
 * Keeps the ids of the asset loads in flight and announces each start and finish on the message
 * bus. AddAssetHandle records a new id and leaves a detached Track coroutine to await the load and
 * remove the id again.
 */
#include "services/assets/asset_module.h"

#include <algorithm>

#include "engine/di/object_resolver.h"

namespace tidewind {

AssetModule::AssetModule(engine::IObjectResolver& resolver)
    : _assetLoadStartPub(resolver.Resolve<engine::MessageBus>()->GetPublisher<AssetLoadStartMessage>()),
      _assetLoadCompletePub(
          resolver.Resolve<engine::MessageBus>()->GetPublisher<AssetLoadCompleteMessage>()) {}

void AssetModule::AddAssetHandle(AssetLoadHandle handle) {
    // An id already in flight is ignored and publishes no second start message.
    if (std::find(_assetHandles.begin(), _assetHandles.end(), handle.Id) != _assetHandles.end()) return;
    _assetLoadStartPub.Publish({});
    // Recorded before Track starts, because a load that has already completed could otherwise
    // erase its id before it was added.
    _assetHandles.push_back(handle.Id);
    Track(std::move(handle)).Forget();
}

engine::Task<> AssetModule::Track(AssetLoadHandle handle) {
    try {
        co_await handle.Completion;
    } catch (...) {
        // A failed load is finished too: the loading screen must not wait for it.
    }
    // Erased before publishing so the flag describes what is left: with loads 1 and 2 pending,
    // finishing 1 sends false and then finishing 2 sends true.
    std::erase(_assetHandles, handle.Id);
    _assetLoadCompletePub.Publish({_assetHandles.empty()});
}

}  // namespace tidewind
