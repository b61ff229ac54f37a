#pragma once
#include <memory>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/object/component.h"

namespace tidewind::engine {

class AudioSource;

// Where sources send what they play. The default output is silent (headless
// runs and tests); a device output mixes for real.
class IAudioOutput {
public:
    virtual ~IAudioOutput() = default;
    // A play of `clip` on `source` began; `volume` includes the one-shot scale.
    virtual void OnPlay(const AudioSource& source, const AudioClip& clip, float volume, bool oneShot) = 0;
    virtual void OnStop(const AudioSource& source) = 0;
};

class AudioOutput {
public:
    // Null goes back to the silent output.
    static void Set(std::shared_ptr<IAudioOutput> output);
    static IAudioOutput& Get();
};

// Plays clips, on unscaled time: the game's time scale never slows a sound.
// `clip` is the source's own clip (music); PlayOneShot layers clips on top.
class AudioSource : public Component {
public:
    AudioClipPtr clip;
    float volume = 1;
    float pitch = 1;
    bool mute = false;
    bool loop = false;
    bool playOnAwake = true;

    void Play();
    void Stop();
    void Pause();
    void UnPause();
    void PlayOneShot(const AudioClipPtr& oneShot, float volumeScale = 1);
    // The own clip or any one-shot is sounding, and the source is not paused.
    bool isPlaying() const;
    // Seconds into the own clip.
    float time() const;

protected:
    void Awake() override;
    void OnDisable() override;

private:
    float Now() const;
    static float Duration(const AudioClip& c, float pitch);

    bool _playing = false;
    bool _paused = false;
    float _startedAt = 0;
    float _pausedAt = 0;
    float _oneShotsEndAt = -1;
};

}  // namespace tidewind::engine
