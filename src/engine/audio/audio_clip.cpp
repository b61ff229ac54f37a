/*
 * Synthesizes a clip's samples from its tone description, and builds such descriptions from JSON.
 * FromJson limits the numbers before the clip is made; GetData later renders pitch, wave and
 * envelope into a cache that further calls return.
 */
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace tidewind::engine {

// The first call fills the mutable cache without a lock, so it must not overlap another call on
// the same clip.
const std::vector<float>& AudioClip::GetData() const {
    if (!_data.empty() || samples() <= 0) return _data;
    const int n = samples();
    _data.resize(n);
    const float endFrequency = _tone.endFrequency > 0 ? _tone.endFrequency : _tone.frequency;
    double phase = 0;
    uint32_t noise = 0x9E3779B9u;  // fixed seed: a clip always sounds the same
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / _frequency;
        // Linear glide: from 440 to 880 Hz, the middle sample is at 660.
        const float f = _tone.frequency + (endFrequency - _tone.frequency) * (static_cast<float>(i) / n);
        // Phase is accumulated in cycles rather than computed from t, so the wave stays continuous
        // while the pitch glides. Wrapping it to [0, 1) is what the half-cycle tests below rely
        // on.
        phase += f / _frequency;
        phase -= std::floor(phase);
        float v = 0;
        switch (_tone.wave) {
            case Wave::Sine:
                v = static_cast<float>(std::sin(2 * std::numbers::pi * phase));
                break;
            case Wave::Square:
                v = phase < 0.5 ? 1.f : -1.f;
                break;
            case Wave::Triangle:
                // Rises from -1 at phase 0 to 1 at 0.5, then falls back; 0.25 and 0.75 both give
                // 0.
                v = static_cast<float>(phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase);
                break;
            case Wave::Noise:
                // Xorshift step: a zero state would stay zero forever, so the seed must be
                // nonzero.
                noise ^= noise << 13;
                noise ^= noise >> 17;
                noise ^= noise << 5;
                v = static_cast<float>(noise) / static_cast<float>(UINT32_MAX) * 2 - 1;
                break;
        }
        float envelope = 1;
        if (_tone.attack > 0 && t < _tone.attack) envelope = t / _tone.attack;
        const float left = _tone.length - t;
        // Where fades overlap the lower one wins. With length 0.1 and release 0.05, t = 0.075
        // leaves 0.025 s and gives 0.5.
        if (_tone.release > 0 && left < _tone.release) envelope = std::min(envelope, left / _tone.release);
        _data[i] = v * envelope * _tone.gain;
    }
    return _data;
}

std::shared_ptr<AudioClip> AudioClip::FromJson(const nlohmann::json& j, const std::string& fallbackName) {
    if (!j.is_object()) return nullptr;
    Tone tone;
    auto number = [&j](const char* key, float& out) {
        // Missing or non-numeric values keep the default, and negative ones become 0.
        auto it = j.find(key);
        if (it != j.end() && it->is_number()) out = std::max(0.f, it->get<float>());
    };
    if (auto it = j.find("wave"); it != j.end()) {
        const std::string w = it->is_string() ? it->get<std::string>() : "";
        if (w == "Sine")
            tone.wave = Wave::Sine;
        else if (w == "Square")
            tone.wave = Wave::Square;
        else if (w == "Triangle")
            tone.wave = Wave::Triangle;
        else if (w == "Noise")
            tone.wave = Wave::Noise;
        else
            return nullptr;
    }
    number("frequency", tone.frequency);
    number("endFrequency", tone.endFrequency);
    number("length", tone.length);
    number("attack", tone.attack);
    number("release", tone.release);
    number("gain", tone.gain);
    // With the lower limit above, gain stays within 0 to 1, which keeps samples within [-1, 1].
    tone.gain = std::min(tone.gain, 1.f);
    std::string name = fallbackName;
    if (auto it = j.find("name"); it != j.end() && it->is_string()) name = it->get<std::string>();
    return std::make_shared<AudioClip>(std::move(name), tone);
}

}  // namespace tidewind::engine
