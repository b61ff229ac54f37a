#include "gameplay/camera/level_animation_system.h"

#include "data/remote/remote_config_module.h"
#include "engine/log/log.h"

namespace tidewind {

void LevelAnimationSystem::Inject(engine::IObjectResolver& resolver) {
    _remoteConfigModule = resolver.TryResolve<RemoteConfigModule>();
}

void LevelAnimationSystem::OnAwake() {
    SystemBase::OnAwake();
    if (_remoteConfigModule)
        _levelAnimationConfig = _remoteConfigModule->GetDataClassNew<LevelAnimationConfig>();
}

void LevelAnimationSystem::BuildMessages(engine::DisposableBag& bag) {
    Subscribe<CameraUpdateCompleteMessage>(bag, [this](const auto& m) { OnCameraUpdateComplete(m); });
    Subscribe<LevelWinMessage>(bag, [this](const auto& m) { OnLevelWin(m); });
}

void LevelAnimationSystem::OnCameraUpdateComplete(const CameraUpdateCompleteMessage& message) {
    // later framings (a spare carrier switched on) do not restart the entry
    if (_isLevelEntered) return;
    _isLevelEntered = true;
    _cameraMessage = message;
    if (_levelAnimationConfig.Enter)
        HandleLevelEnterAnimation();
    else
        Publish(LevelAnimationEnterCompleteMessage{});
}

void LevelAnimationSystem::HandleLevelEnterAnimation() {
    // The drive-in and the conveyor growth are not built yet: the entry's messages
    // follow each other at once so everything waiting on them still starts.
    engine::Log::Warning("[LevelAnimationSystem] The enter animation is not built; the level shows as built");
    Publish(LevelAnimationEnterStartMessage{});
    Publish(LevelAnimationCarrierCompleteMessage{});
    Publish(LevelAnimationEnterCompleteMessage{});
}

void LevelAnimationSystem::OnLevelWin(const LevelWinMessage&) {
    // the exit is only staged with `Exit` on, and its motions are not built yet
}

}  // namespace tidewind
