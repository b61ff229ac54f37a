#pragma once
#include <unordered_map>

#include "engine/audio/audio_source.h"

namespace tidewind {

// Plays one clip on a pooled source, with the shared per-clip cooldown, pitch
// rise on quick repeats and skip counts. A value: build, chain, Play.
class AudioPlayer {
public:
    AudioPlayer() = default;
    static AudioPlayer CreatePlayer(engine::AudioSource* source, bool mute);

    AudioPlayer& WithVolume(float volume);
    AudioPlayer& WithVolumeScale(float scale);
    AudioPlayer& WithPitch(float pitch);
    AudioPlayer& WithPitchRange(float range);
    AudioPlayer& WithPlayProbability(float probability);
    AudioPlayer& WithCooldown(float seconds);
    AudioPlayer& WithPitchIncrease(float amount, float seconds);
    AudioPlayer& WithMaxPitch(float pitch);
    AudioPlayer& WithSkipCount(int count);
    void Play(const engine::AudioClipPtr& clip);

    engine::AudioSource* Source() const { return _audioSource.Get(); }
    bool IsMuted() const { return _mute; }

    // The clock of the per-clip tables: unscaled, so paused screens (time
    // scale 0) still hear their clicks.
    static float Now();
    // The tables live for the run; tests start afresh.
    static void ResetTables();

private:
    engine::Handle<engine::AudioSource> _audioSource;
    bool _mute = false;
    float _cooldownTime = 0;
    float _pitchIncreaseCooldownTime = 0;
    float _increasePitchAmount = 0;
    float _maxPitch = 0;
    int _skipCount = 0;

    static inline std::unordered_map<int, float> LastPlayTimestampByClipInstanceID;
    static inline std::unordered_map<int, int> IncreasePitchCountByClipInstanceID;
    static inline std::unordered_map<int, int> SkipCountByClipInstanceID;
};

}  // namespace tidewind
