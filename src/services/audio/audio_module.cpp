/*
 * Creates one looping music source and grows a pool of effect sources on demand. Initialize must
 * run first: until then the music calls find no source and do nothing, and GetPlayer returns an
 * empty player. Music methods act on the source directly, except volume, which is faded by a
 * tween. Sounds go through GetPlayer, which resets a pooled source and wraps it in an AudioPlayer.
 */
#include "services/audio/audio_module.h"

#include "engine/di/object_resolver.h"
#include "engine/object/game_object.h"

namespace tidewind {

AudioModule::AudioModule(engine::IObjectResolver& resolver)
    : Sounds(resolver.TryResolve<tidewind::Sounds>()) {}

void AudioModule::Initialize() {
    auto* container = engine::GameObject::Create("Audio Source Container");
    engine::Object::DontDestroyOnLoad(container);
    _audioSourceContainer = container;
    auto* music = engine::GameObject::Create("Music Source");
    engine::Object::DontDestroyOnLoad(music);
    auto* source = music->AddComponent<engine::AudioSource>();
    source->loop = true;
    source->playOnAwake = false;
    source->volume = MusicSourceVolume;
    _musicSource = source;
}

void AudioModule::ChangeMusic(const engine::AudioClipPtr& clip) {
    if (auto* s = MusicSource()) s->clip = clip;
}
void AudioModule::EnableMusic() {
    // Leaves music that is already playing alone, while RestartMusic calls Play regardless.
    if (auto* s = MusicSource(); s && !s->isPlaying()) s->Play();
}
void AudioModule::DisableMusic() {
    if (auto* s = MusicSource()) s->Stop();
}
void AudioModule::RestartMusic() {
    if (auto* s = MusicSource()) s->Play();
}
void AudioModule::PauseMusic() {
    if (auto* s = MusicSource()) s->Pause();
}
void AudioModule::UnPauseMusic() {
    if (auto* s = MusicSource()) s->UnPause();
}
void AudioModule::SetMusicMute(bool mute) {
    if (auto* s = MusicSource()) s->mute = mute;
}

void AudioModule::SetAudioMute(bool mute) {
    // Remembered as well as applied, so sources handed out or created later by GetPlayer follow
    // the same setting.
    _audioMute = mute;
    for (auto& h : _audioSources)
        if (auto* s = h.Get()) s->mute = mute;
}

void AudioModule::SetMusicVolume(float volume) {
    // Stops a fade still running, or two tweens would write the same volume.
    _musicVolumeDisposable.Cancel();
    auto* source = MusicSource();
    if (!source) return;
    // Unscaled: a paused or slowed game fades its music at the same speed.
    engine::Handle<engine::AudioSource> target = source;
    _musicVolumeDisposable = engine::Tween::Create(source->volume, volume, MusicFadeSeconds)
                                 .WithClock(engine::TweenClock::Unscaled)
                                 .Bind([target](float v) {
                                     // The handle is checked on each step because the source may
                                     // be destroyed during the fade.
                                     if (auto* s = target.Get()) s->volume = v;
                                 });
}

AudioPlayer AudioModule::GetPlayer() {
    engine::AudioSource* free = nullptr;
    // A source counts as busy only while it plays, so finish the chain with Play before asking for
    // another player, or both may get the same source.
    for (auto& h : _audioSources)
        if (auto* s = h.Get(); s && !s->isPlaying()) {
            free = s;
            break;
        }
    // The pool grows by one only when no source is idle, up to 30.
    if (!free && static_cast<int>(_audioSources.size()) < AudioSourcePoolLimit && _audioSourceContainer) {
        free = _audioSourceContainer->AddComponent<engine::AudioSource>();
        free->playOnAwake = false;
        _audioSources.emplace_back(free);
    }
    if (!free) return {};  // every source busy: this sound is dropped
    // Clears what the previous player left behind, since AudioPlayer writes volume and pitch
    // straight to the shared source.
    free->mute = _audioMute;
    free->volume = AudioSourceVolume;
    free->pitch = 1;
    return AudioPlayer::CreatePlayer(free, _audioMute);
}

}  // namespace tidewind
