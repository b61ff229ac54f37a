/*
 * Tracks playback with timestamps and tells the current output when sounds start or stop. Whether
 * a source is playing, and how far it has got, is worked out from the clock on demand; the output
 * is not asked.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/time/time.h"

namespace tidewind::engine {
namespace {
class SilentOutput final : public IAudioOutput {
public:
    void OnPlay(const AudioSource&, const AudioClip&, float, bool) override {}
    void OnStop(const AudioSource&) override {}
};
std::shared_ptr<IAudioOutput>& Current() {
    static std::shared_ptr<IAudioOutput> output = std::make_shared<SilentOutput>();
    return output;
}
}  // namespace

void AudioOutput::Set(std::shared_ptr<IAudioOutput> output) {
    // Null is replaced here so that Get can dereference the pointer unchecked.
    Current() = output ? std::move(output) : std::make_shared<SilentOutput>();
}
IAudioOutput& AudioOutput::Get() {
    return *Current();
}

float AudioSource::Now() const {
    return Time::unscaledTime();
}

float AudioSource::Duration(const AudioClip& c, float pitch) {
    // The floor avoids dividing by zero: a 0.1 s clip lasts 0.05 s at pitch 2 and 10 s at pitch 0.
    return c.length() / std::max(std::fabs(pitch), 0.01f);
}

void AudioSource::Awake() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    // `_playing` stays set after a clip runs out, so a source that has played still reports a
    // stop.
    if (_playing || _oneShotsEndAt >= 0) Stop();
}

void AudioSource::Play() {
    if (!clip) return;
    _playing = true;
    _paused = false;
    _startedAt = Now();
    AudioOutput::Get().OnPlay(*this, *clip, mute ? 0 : volume, false);
}

void AudioSource::Stop() {
    _playing = false;
    _paused = false;
    _oneShotsEndAt = -1;
    AudioOutput::Get().OnStop(*this);
}

void AudioSource::Pause() {
    if (_paused || !isPlaying()) return;
    _paused = true;
    _pausedAt = Now();
}

void AudioSource::UnPause() {
    if (!_paused) return;
    _paused = false;
    const float held = Now() - _pausedAt;
    // Shifts the start by the pause: started at 10, paused at 12, resumed at 15 gives 13, so
    // time() continues from 2.
    _startedAt += held;
    if (_oneShotsEndAt >= 0) _oneShotsEndAt += held;
}

void AudioSource::PlayOneShot(const AudioClipPtr& oneShot, float volumeScale) {
    if (!oneShot) return;
    // Only the latest end is kept; a shorter one-shot cannot cut short a longer one.
    _oneShotsEndAt = std::max(_oneShotsEndAt, Now() + Duration(*oneShot, pitch));
    AudioOutput::Get().OnPlay(*this, *oneShot, mute ? 0 : volume * volumeScale, true);
}

bool AudioSource::isPlaying() const {
    if (_paused) return false;
    const float now = Now();
    if (_oneShotsEndAt >= 0 && now < _oneShotsEndAt) return true;
    if (!_playing || !clip) return false;
    return loop || now - _startedAt < Duration(*clip, pitch);
}

float AudioSource::time() const {
    if (!_playing || !clip || clip->length() <= 0) return 0;
    const float at = (_paused ? _pausedAt : Now()) - _startedAt;
    const float played = at * std::fabs(pitch);
    // After 3 s at pitch 1, a 2 s clip reports 1 when looping and 2 otherwise.
    return loop ? std::fmod(played, clip->length()) : std::min(played, clip->length());
}

}  // namespace tidewind::engine
