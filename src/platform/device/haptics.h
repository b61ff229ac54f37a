#pragma once
#include <string>
#include <vector>

namespace tidewind::platform {

// The device's vibration motor. A desktop has none: the presets played are kept
// so that the game's haptics can be seen in tests and logs.
class Haptics {
public:
    static void Initialize() { State().initialized = true; }
    static bool IsInitialized() { return State().initialized; }
    static void PlayPreset(const std::string& name) { State().played.push_back(name); }
    static void PlayConstant(float amplitude, float frequency, float seconds) {
        (void)amplitude, (void)frequency, (void)seconds;
        State().played.push_back("Constant");
    }
    static const std::vector<std::string>& Played() { return State().played; }
    static void Reset() { State() = Data{}; }

private:
    struct Data {
        bool initialized = false;
        std::vector<std::string> played;
    };
    static Data& State() {
        static Data d;
        return d;
    }
};

}  // namespace tidewind::platform
