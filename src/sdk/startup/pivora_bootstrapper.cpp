#include "sdk/startup/pivora_bootstrapper.h"

#include "core/bootstrap/bootstrap_scope.h"
#include "core/util/scene_h.h"
#include "engine/async/loop_awaiters.h"
#include "engine/log/log.h"
#include "sdk/facade/pivora.h"

namespace tidewind {

void PivoraBootstrapper::Start() {
    TimeOut(_timeout.Token()).Forget();
    // A subscriber after the end hears of it at once, so this may leave the scene here.
    _subscription = pivora::Pivora::SubscribeOnInitFinishedEvent(
        [this](const pivora::PivoraInitCallbackResult& result) { OnInitFinished(result); });
    if (_done) Leave();
}

void PivoraBootstrapper::OnDestroy() {
    _timeout.Cancel();
    if (_subscription) pivora::Pivora::UnSubscribeOnInitFinishedEvent(_subscription);
    _subscription = 0;
}

void PivoraBootstrapper::OnInitFinished(const pivora::PivoraInitCallbackResult&) {
    if (_done) return;
    _done = true;
    auto& args = BootstrapScope::InitializeArgs();
    for (auto& [name, text] : pivora::DialoraManager::GetItemsJson()) args.emplace(name, text);
    // Inside Start the id is not known yet: Start leaves once it is.
    if (_subscription) Leave();
}

void PivoraBootstrapper::Leave() {
    _timeout.Cancel();
    if (_subscription) pivora::Pivora::UnSubscribeOnInitFinishedEvent(_subscription);
    _subscription = 0;
    Util::SceneH::LoadNextScene();
}

engine::Task<> PivoraBootstrapper::TimeOut(engine::CancellationToken token) {
    co_await engine::Delay(TimeoutSeconds, true, token);
    if (token.IsCancellationRequested() || _done) co_return;
    _done = true;
    engine::Log::Warning(
        "[PivoraBootstrapper] The SDK did not finish initialising in {} s: starting with defaults",
        TimeoutSeconds);
    Leave();
}

}  // namespace tidewind
