#pragma once
#include "platform/sdk/publisher_sdk.h"

namespace tidewind::qev {

// The publisher SDK's ads over the ad network: the SDK asks for loads and shows, the network's
// events come back to it (impressions on the plugin's thread, the rest on the main thread).
class QevMediationAdapter : public platform::IMediatedAdNetwork {
public:
    void Load(bool rewarded) override;
    void Show(bool rewarded) override;
    void WaitIdle(int timeoutMs) override;

    // Subscribes to the network's events and attaches to the SDK; once per process.
    static void Attach();
};

// Installs the ad network's start-up into the publisher SDK's: when the SDK initialises, the ad
// network starts with the SDK's consent. Called once by the composition root.
struct AdNetworkStartup {
    static void Install();
    // Back to a fresh process: the bridge, events, executor, signals and plugin; for tests.
    static void Reset();
};

}  // namespace tidewind::qev
