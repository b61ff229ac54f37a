#pragma once
#include "core/bootstrap/installer_base.h"
#include "engine/async/task.h"
#include "engine/di/container_builder.h"
#include "engine/tween/tween.h"

namespace tidewind {

// Eases the global time scale; owns the one running time-scale motion.
class TimeModule : public ModuleBase, public engine::IDisposable {
public:
    using Interfaces = engine::TypeList<engine::IDisposable>;

    // Ends when the new scale is reached (or the motion is replaced).
    engine::Task<> AdjustTimeScale(float timeScale, float duration = 0, float delay = 0);
    engine::Task<> Pause(float duration = 0, float delay = 0) { return AdjustTimeScale(0, duration, delay); }
    engine::Task<> Resume(float duration = 0, float delay = 0) { return AdjustTimeScale(1, duration, delay); }

    void Dispose() override { _timeDisposable.Cancel(); }

private:
    engine::MotionHandle _timeDisposable;
};

}  // namespace tidewind
