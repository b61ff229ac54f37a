#include "sdk/providers/rewarded_video_screen.h"

#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "engine/time/time.h"
#include "platform/sdk/publisher_sdk.h"
#include "screens/loading/system_monitors.h"
#include "ui/monitors/monitors.h"

namespace tidewind {

void RewardedVideoScreen::Initialize() {
    platform::PublisherSdk::Instance().SetRewardedScreen(
        [this](float seconds, std::function<void(bool)> ended) { return Show(seconds, std::move(ended)); });
}

void RewardedVideoScreen::Dispose() {
    platform::PublisherSdk::Instance().SetRewardedScreen(nullptr);
}

bool RewardedVideoScreen::Show(float seconds, std::function<void(bool)> ended) {
    // The screens are built after the services; ask for them only when a video plays.
    auto monitors = _resolver.TryResolve<Monitors>();
    auto* screen = monitors ? monitors->TryGet<FakeAdMonitor>() : nullptr;
    if (!screen) {
        engine::Log::Info("[RewardedVideoScreen] No video screen: the rewarded video plays unseen");
        return false;
    }
    // The countdown runs on unscaled time; the game's own time waits for the video.
    float timeScale = engine::Time::timeScale();
    engine::Time::SetTimeScale(0);
    screen->Show(seconds, [timeScale, ended = std::move(ended)](bool watched) {
        engine::Time::SetTimeScale(timeScale);
        ended(watched);
    });
    return true;
}

}  // namespace tidewind
