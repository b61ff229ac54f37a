#pragma once
#include <string>

#include "engine/object/component.h"

namespace tidewind::engine {

// Stand-in for a video surface: it knows its clip and whether it plays; nothing is decoded.
class VideoPlayer : public Component {
public:
    std::string clip;
    bool isLooping = false;
    bool isPlaying() const { return _playing; }
    void Play() { _playing = true; }
    void Stop() { _playing = false; }

private:
    bool _playing = false;
};

}  // namespace tidewind::engine
