#pragma once
#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/object/component_registry.h"

namespace tidewind::engine {

// A sound. The game ships no recordings: a clip is a short tone described by
// its wave, pitch and envelope, and its samples are made when first asked for.
class AudioClip final {
public:
    enum class Wave { Sine, Square, Triangle, Noise };
    struct Tone {
        Wave wave = Wave::Sine;
        float frequency = 440;   // Hz at the start
        float endFrequency = 0;  // Hz at the end; 0 keeps `frequency`
        float length = 0.1f;     // seconds
        float attack = 0.005f;   // seconds of fade-in
        float release = 0.05f;   // seconds of fade-out
        float gain = 0.8f;       // peak amplitude, 0 to 1
    };

    AudioClip(std::string name, Tone tone, int frequency = 22050)
        : _name(std::move(name)), _tone(tone), _frequency(frequency), _instanceId(NextId()) {}

    // Unique for the run; clips are assets, not scene objects.
    int GetInstanceID() const { return _instanceId; }
    const std::string& name() const { return _name; }
    float length() const { return _tone.length; }
    int frequency() const { return _frequency; }
    int samples() const { return static_cast<int>(_tone.length * _frequency); }
    const Tone& tone() const { return _tone; }
    // Mono samples in [-1, 1], made once.
    const std::vector<float>& GetData() const;

    // {"name": ..., "wave": "Sine", "frequency": 440, "endFrequency": 0, "length": 0.1,
    //  "attack": 0.005, "release": 0.05, "gain": 0.8}; missing keys keep the defaults.
    // Null when `j` is no object or names an unknown wave.
    static std::shared_ptr<AudioClip> FromJson(const nlohmann::json& j, const std::string& fallbackName);

private:
    std::string _name;
    Tone _tone;
    int _frequency;
    int _instanceId;
    mutable std::vector<float> _data;

    static int NextId() {
        static std::atomic<int> next{1};
        return next++;
    }
};
using AudioClipPtr = std::shared_ptr<AudioClip>;

// Clip fields of templates and data assets read the description above.
template <>
struct FieldIO<AudioClipPtr> {
    static bool Read(const nlohmann::json& j, AudioClipPtr& out, TemplateReader&) {
        if (j.is_null()) {
            out.reset();
            return true;
        }
        out = AudioClip::FromJson(j, "AudioClip");
        return out != nullptr;
    }
    static void Remap(AudioClipPtr&, const ObjectRemap&) {}
};

}  // namespace tidewind::engine
