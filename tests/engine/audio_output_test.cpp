#include "engine/audio/sdl_audio_output.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/log/log.h"

using namespace tidewind::engine;

// A machine whose sound driver cannot open (no card, or a driver that is not there) still gets an
// output, SDL's silent one, and one line saying so.
TEST(SdlAudioOutputTest, WithoutASoundDeviceItFallsBackToTheDummyDriverWithOneLine) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    LogCapture log;
    auto output = SdlAudioOutput::TryOpen();
    EXPECT_NE(output, nullptr);
    EXPECT_EQ(log.Count("[Audio] No sound device"), 1u);
    EXPECT_EQ(log.Count("dummy driver"), 1u);
    EXPECT_EQ(log.Entries().size(), 1u) << "nothing else is said";
    output.reset();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    unsetenv("SDL_AUDIODRIVER");
}
