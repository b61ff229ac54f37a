#pragma once
#include "engine/di/container_builder.h"
#include "engine/di/entry_points.h"

namespace tidewind {

// No ad network draws its videos on this machine, so the SDK's rewarded videos play on the
// stand-in video screen (a countdown with a close button) for their play time; the game stands
// still beneath it, as it does under a full-screen ad on a phone.
class RewardedVideoScreen : public engine::IInitializable, public engine::IDisposable {
public:
    using Interfaces = engine::TypeList<engine::IInitializable, engine::IDisposable>;

    explicit RewardedVideoScreen(engine::IObjectResolver& resolver) : _resolver(resolver) {}
    void Initialize() override;
    void Dispose() override;

private:
    bool Show(float seconds, std::function<void(bool)> ended);

    engine::IObjectResolver& _resolver;
};

}  // namespace tidewind
