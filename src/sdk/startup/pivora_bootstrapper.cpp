#include "sdk/startup/pivora_bootstrapper.h"

#include "core/bootstrap/bootstrap_scope.h"
#include "core/util/scene_h.h"
#include "platform/sdk/publisher_sdk.h"

namespace tidewind {

void PivoraBootstrapper::Start() {
    _subscription = platform::PublisherSdk::Instance().SubscribeOnInitFinishedEvent([this] { OnInitFinished(); });
}

void PivoraBootstrapper::OnDestroy() {
    if (_subscription) platform::PublisherSdk::Instance().UnsubscribeOnInitFinishedEvent(_subscription);
    _subscription = 0;
}

void PivoraBootstrapper::OnInitFinished() {
    auto& sdk = platform::PublisherSdk::Instance();
    sdk.UnsubscribeOnInitFinishedEvent(_subscription);
    _subscription = 0;
    auto& args = BootstrapScope::InitializeArgs();
    for (auto& [name, text] : sdk.GetItemsJson()) args.emplace(name, text);
    Util::SceneH::LoadNextScene();
}

}  // namespace tidewind
