#pragma once
#include <memory>

#include "engine/audio/audio_source.h"

namespace tidewind::engine {

// Plays the sources through the sound device: mono float samples mixed in the
// device's callback thread, so the voice list is guarded.
class SdlAudioOutput {
public:
    // None, with one log line, when there is no sound device.
    static std::shared_ptr<IAudioOutput> TryOpen();
};

}  // namespace tidewind::engine
