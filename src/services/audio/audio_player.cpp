/*
 * Configures a borrowed audio source through chained calls and then decides in Play whether the
 * clip is heard. Volume and pitch settings are written to the source at once, while cooldown,
 * pitch rise, cap and skip count wait in the player until Play. The static tables are keyed by
 * clip instance id, so separate players of the same clip share their timing and counts.
 */
#include "services/audio/audio_player.h"

#include "engine/random/random.h"
#include "engine/time/time.h"

namespace tidewind {

float AudioPlayer::Now() {
    return engine::Time::unscaledTime();
}

void AudioPlayer::ResetTables() {
    LastPlayTimestampByClipInstanceID.clear();
    IncreasePitchCountByClipInstanceID.clear();
    SkipCountByClipInstanceID.clear();
}

AudioPlayer AudioPlayer::CreatePlayer(engine::AudioSource* source, bool mute) {
    AudioPlayer player;
    player._audioSource = source;
    player._mute = mute;
    return player;
}

AudioPlayer& AudioPlayer::WithVolume(float volume) {
    if (auto* s = Source()) s->volume = volume;
    return *this;
}
AudioPlayer& AudioPlayer::WithVolumeScale(float scale) {
    // Multiplies the current volume, so call it after WithVolume: 0.25 scaled by 0.5 gives 0.125.
    if (auto* s = Source()) s->volume *= scale;
    return *this;
}
AudioPlayer& AudioPlayer::WithPitch(float pitch) {
    if (auto* s = Source()) s->pitch = pitch;
    return *this;
}
AudioPlayer& AudioPlayer::WithPitchRange(float range) {
    // Spreads evenly around 1: a range of 0.2 gives pitches from 0.9 to 1.1.
    if (auto* s = Source()) s->pitch = 1 + range * (engine::Random::Range(0.f, 1.f) - 0.5f);
    return *this;
}
AudioPlayer& AudioPlayer::WithPlayProbability(float probability) {
    // The draw happens here, not in Play. With probability 0.3, a draw of 0.7 mutes this player
    // and a draw of 0.2 does not.
    _mute = probability < engine::Random::Range(0.f, 1.f);
    return *this;
}
AudioPlayer& AudioPlayer::WithCooldown(float seconds) {
    _cooldownTime = seconds;
    return *this;
}
AudioPlayer& AudioPlayer::WithPitchIncrease(float amount, float seconds) {
    _increasePitchAmount = amount;
    _pitchIncreaseCooldownTime = seconds;
    return *this;
}
AudioPlayer& AudioPlayer::WithMaxPitch(float pitch) {
    _maxPitch = pitch;
    return *this;
}
AudioPlayer& AudioPlayer::WithSkipCount(int count) {
    _skipCount = count;
    return *this;
}

void AudioPlayer::Play(const engine::AudioClipPtr& clip) {
    auto* source = Source();
    if (!clip || _mute || !source) return;
    const int id = clip->GetInstanceID();
    const float now = Now();
    if (auto last = LastPlayTimestampByClipInstanceID.find(id);
        last != LastPlayTimestampByClipInstanceID.end()) {
        const float elapsed = now - last->second;
        if (elapsed < _cooldownTime) return;
        // The count starts at 0 and is raised after use. With an amount of 0.1 and quick plays,
        // the first and second sound at the base pitch, the third at +0.1 and the fourth at +0.2.
        int& repeats = IncreasePitchCountByClipInstanceID[id];
        if (elapsed > _pitchIncreaseCooldownTime) repeats = 0;
        source->pitch += _increasePitchAmount * repeats;
        ++repeats;
    }
    // A cap of 0, the default, means no limit.
    if (_maxPitch > 0 && source->pitch > _maxPitch) source->pitch = _maxPitch;
    // With a skip count of 2, one play is heard, the next two are swallowed and the fourth is
    // heard and arms the count again.
    if (auto skip = SkipCountByClipInstanceID.find(id);
        skip != SkipCountByClipInstanceID.end() && skip->second > 0) {
        --skip->second;
        return;
    }
    if (_skipCount > 0) SkipCountByClipInstanceID[id] = _skipCount;
    // Reached only by plays that are heard, so muted, cooled-down or skipped calls don't restart
    // the cooldown.
    LastPlayTimestampByClipInstanceID[id] = now;
    source->PlayOneShot(clip);
}

}  // namespace tidewind
