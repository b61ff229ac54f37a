#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/bootstrap/installer_base.h"
#include "engine/async/task.h"
#include "engine/bus/message_bus.h"

namespace tidewind {
namespace engine {
class IObjectResolver;
}

// An asset load in flight; handles are equal when their ids are.
struct AssetLoadHandle {
    uint64_t Id = 0;
    engine::Task<> Completion;
    bool operator==(const AssetLoadHandle& other) const { return Id == other.Id; }
};

struct AssetLoadStartMessage {};
struct AssetLoadCompleteMessage {
    bool AllAssetsLoaded = false;
};

// Tracks the asset loads the screens start, for the asset-loading screen.
class AssetModule : public ModuleBase {
public:
    explicit AssetModule(engine::IObjectResolver& resolver);

    void AddAssetHandle(AssetLoadHandle handle);
    size_t PendingCount() const { return _assetHandles.size(); }

private:
    engine::Task<> Track(AssetLoadHandle handle);

    engine::Publisher<AssetLoadStartMessage> _assetLoadStartPub;
    engine::Publisher<AssetLoadCompleteMessage> _assetLoadCompletePub;
    std::vector<uint64_t> _assetHandles;
};

}  // namespace tidewind
