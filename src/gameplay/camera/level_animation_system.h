#pragma once
#include <optional>

#include "data/remote/remote_configs.h"
#include "gameplay/level/level_messages.h"
#include "gameplay/level/system_base.h"

namespace tidewind {

class RemoteConfigModule;

// Stages the level's arrival after its first framing. By default (`Enter` off) the
// level shows as built and the entry is announced complete at once.
class LevelAnimationSystem : public SystemBase {
public:
    void OnAwake() override;
    void OnCameraUpdateComplete(const CameraUpdateCompleteMessage& message);
    void OnLevelWin(const LevelWinMessage& message);
    void HandleLevelEnterAnimation();
    bool IsLevelEntered() const { return _isLevelEntered; }

protected:
    void Inject(engine::IObjectResolver& resolver) override;
    void BuildMessages(engine::DisposableBag& bag) override;

private:
    std::shared_ptr<RemoteConfigModule> _remoteConfigModule;
    LevelAnimationConfig _levelAnimationConfig;
    bool _isLevelEntered = false;
    std::optional<CameraUpdateCompleteMessage> _cameraMessage;
};

}  // namespace tidewind
