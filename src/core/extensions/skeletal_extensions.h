#pragma once
#include <memory>

#include "engine/async/task.h"
#include "engine/skeletal/skeletal.h"

namespace tidewind::Extensions {

// Completes once the entry reports complete, checked before each frame's wait.
// A missing entry completes at once; a cancelled token ends it as cancelled.
engine::Task<> WaitUntilComplete(std::shared_ptr<engine::TrackEntry> trackEntry,
                                 engine::CancellationToken token);
// Completes after the entry's first animation event; the handler stays attached.
engine::Task<> WaitUntilFirstEvent(std::shared_ptr<engine::TrackEntry> trackEntry,
                                   engine::CancellationToken token);

}  // namespace tidewind::Extensions
