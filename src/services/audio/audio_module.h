/*
 * Declares the audio service with its fixed levels and limits. Scene objects are held through
 * engine handles rather than raw pointers, so each use asks the handle again and copes with a
 * source that has gone. The mute flag lives here as well as on the sources, because the pool grows
 * later.
 */
#pragma once
#include <memory>
#include <vector>

#include "core/bootstrap/installer_base.h"
#include "core/data_containers/core_data_assets.h"
#include "engine/audio/audio_source.h"
#include "engine/di/container_builder.h"
#include "engine/tween/tween.h"
#include "services/audio/audio_player.h"

namespace tidewind {
namespace engine {
class IObjectResolver;
}

// The music source and a bounded pool of effect sources, both kept across
// scene loads; hands out one-shot players.
class AudioModule : public ModuleBase, public engine::IInitializable {
public:
    using Interfaces = engine::TypeList<engine::IInitializable>;
    static constexpr int AudioSourcePoolLimit = 30;
    static constexpr float AudioSourceVolume = 0.25f;
    static constexpr float MusicSourceVolume = 0.1f;
    static constexpr float MusicFadeSeconds = 1.25f;

    // Leaves Sounds null. Initialize still works, as it needs nothing from the resolver.
    AudioModule() = default;
    explicit AudioModule(engine::IObjectResolver& resolver);

    void Initialize() override;

    // May be null, because the constructor only tries to resolve it.
    std::shared_ptr<tidewind::Sounds> Sounds;

    void ChangeMusic(const engine::AudioClipPtr& clip);
    void EnableMusic();
    void DisableMusic();
    void RestartMusic();
    void PauseMusic();
    void UnPauseMusic();
    void SetMusicMute(bool mute);
    void SetAudioMute(bool mute);
    void SetMusicVolume(float volume);
    // Fades back to 0.1 over 1.25 seconds rather than jumping.
    void ReturnOriginalMusicVolume() { SetMusicVolume(MusicSourceVolume); }
    AudioPlayer GetPlayer();

    // Null before Initialize and once the source has been destroyed, so check it at each use.
    engine::AudioSource* MusicSource() const { return _musicSource.Get(); }
    size_t SourceCount() const { return _audioSources.size(); }
    bool IsAudioMuted() const { return _audioMute; }

private:
    engine::Handle<engine::GameObject> _audioSourceContainer;
    engine::Handle<engine::AudioSource> _musicSource;
    // The latest volume fade, kept so that the next SetMusicVolume can cancel it.
    engine::MotionHandle _musicVolumeDisposable;
    bool _audioMute = false;
    std::vector<engine::Handle<engine::AudioSource>> _audioSources;
};

}  // namespace tidewind
