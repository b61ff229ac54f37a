#pragma once
#include "engine/async/cancellation.h"
#include "engine/async/task.h"
#include "engine/object/component.h"
#include "sdk/facade/pivora_records.h"

namespace tidewind {

// The publisher-SDK scene: once the SDK has initialised, hands its remote items to the bootstrap
// scene and moves on to it. An SDK that never answers does not hold the game: after
// `TimeoutSeconds` start-up goes on with the records' defaults.
class PivoraBootstrapper : public engine::Component {
public:
    static constexpr float TimeoutSeconds = 10.0f;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void OnInitFinished(const pivora::PivoraInitCallbackResult& result);
    engine::Task<> TimeOut(engine::CancellationToken token);
    void Leave();
    int _subscription = 0;
    bool _done = false;
    engine::CancellationTokenSource _timeout;
};

}  // namespace tidewind
