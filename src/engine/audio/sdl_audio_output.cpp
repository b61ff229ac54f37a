#include "engine/audio/sdl_audio_output.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "engine/log/log.h"

namespace tidewind::engine {
namespace {
constexpr int kRate = 22050;

class Mixer final : public IAudioOutput {
public:
    ~Mixer() override {
        if (_device) SDL_CloseAudioDevice(_device);
    }
    bool Open() {
        SDL_AudioSpec want{}, have{};
        want.freq = kRate;
        want.format = AUDIO_F32SYS;
        want.channels = 1;
        want.samples = 512;
        want.callback = [](void* self, Uint8* stream, int bytes) {
            static_cast<Mixer*>(self)->Mix(reinterpret_cast<float*>(stream),
                                           bytes / static_cast<int>(sizeof(float)));
        };
        want.userdata = this;
        _device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!_device) return false;
        SDL_PauseAudioDevice(_device, 0);
        return true;
    }
    void OnPlay(const AudioSource& source, const AudioClip& clip, float volume, bool oneShot) override {
        Voice v{&source, clip.GetData(),
                0.0,     static_cast<double>(clip.frequency()) / kRate * std::max(source.pitch, 0.01f),
                volume,  !oneShot && source.loop};
        std::lock_guard lock(_mutex);
        if (!oneShot) std::erase_if(_voices, [&](auto& x) { return x.source == &source && !x.oneShot(); });
        _voices.push_back(std::move(v));
    }
    void OnStop(const AudioSource& source) override {
        std::lock_guard lock(_mutex);
        std::erase_if(_voices, [&](auto& x) { return x.source == &source; });
    }

private:
    struct Voice {
        const AudioSource* source;
        std::vector<float> data;
        double position, step;
        float volume;
        bool loop;
        bool oneShot() const { return !loop; }
    };
    void Mix(float* out, int count) {
        std::fill(out, out + count, 0.0f);
        std::lock_guard lock(_mutex);
        for (auto& v : _voices) {
            for (int i = 0; i < count && !v.data.empty(); ++i) {
                auto at = static_cast<size_t>(v.position);
                if (at >= v.data.size()) {
                    if (!v.loop) break;
                    v.position = 0;
                    at = 0;
                }
                out[i] += v.data[at] * v.volume;
                v.position += v.step;
            }
        }
        std::erase_if(_voices, [](auto& v) { return !v.loop && v.position >= v.data.size(); });
        for (int i = 0; i < count; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    }

    SDL_AudioDeviceID _device = 0;
    std::mutex _mutex;
    std::vector<Voice> _voices;
};
}  // namespace

namespace {
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// alsa-lib writes each failed probe of a missing sound card to stderr itself (nine lines on a
// machine without one); SDL loads the same library, so a handler set here keeps it quiet and
// the one line below says what happened.
void QuietAlsa() {
    static bool done = false;
    if (done) return;
    done = true;
    // a driver chosen by name other than ALSA never probes it
    if (const char* driver = SDL_getenv("SDL_AUDIODRIVER"); driver && SDL_strcasecmp(driver, "alsa") != 0) return;
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_GLOBAL);
    if (!alsa) return;  // no ALSA on this machine: nothing to quieten
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(&IgnoreAlsaError);
}

std::shared_ptr<Mixer> OpenMixer() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    auto mixer = std::make_shared<Mixer>();
    if (mixer->Open()) return mixer;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
}
}  // namespace

std::shared_ptr<IAudioOutput> SdlAudioOutput::TryOpen() {
    QuietAlsa();
    if (auto mixer = OpenMixer()) return mixer;
    std::string reason = SDL_GetError();
    // Without a sound card the game still runs its sounds, on SDL's silent driver, so audio
    // timing is the same as on a machine with one.
    // over SDL_AUDIODRIVER too: a driver named there that cannot open is no better than none
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    auto mixer = OpenMixer();
    Log::Info("[Audio] No sound device ({}): {}", reason,
              mixer ? "sounds play on SDL's silent dummy driver" : "sounds stay silent");
    return mixer;
}

}  // namespace tidewind::engine
