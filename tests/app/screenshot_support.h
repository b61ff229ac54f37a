#pragma once
// The game's screenshot as the window tests read it back.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

namespace tidewind::test {

// The angle between two colours as directions: lighting scales a colour, it does not turn it.
inline float Angle(std::array<float, 3> a, std::array<float, 3> b) {
    float dot = 0, na = 0, nb = 0;
    for (int i = 0; i < 3; ++i) dot += a[i] * b[i], na += a[i] * a[i], nb += b[i] * b[i];
    if (na < 1e-8f || nb < 1e-8f) return 3.14f;
    return std::acos(std::clamp(dot / std::sqrt(na * nb), -1.0f, 1.0f));
}

struct Picture {
    SDL_Surface* surface = nullptr;
    ~Picture() {
        if (surface) SDL_FreeSurface(surface);
    }
    // Reads the PNG as 8-bit RGBA; false (IMG_GetError says why) when it cannot.
    bool Load(const std::string& png) {
        SDL_Surface* loaded = IMG_Load(png.c_str());
        if (!loaded) return false;
        surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
        SDL_FreeSurface(loaded);
        return surface != nullptr;
    }
    // Pixel (x, y) from the lower left, as 0..1 colour.
    std::array<float, 3> At(int x, int y) const {
        x = std::clamp(x, 0, surface->w - 1);
        y = std::clamp(surface->h - 1 - y, 0, surface->h - 1);
        auto* p = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch + x * 4;
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
    }
};

// Runs the game in a window with the options and reads its screenshot back.
inline void Shoot(const std::string& options, const std::string& png, Picture& picture) {
    std::string command = std::string(TIDEWIND_APP_PATH) + " " + options + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 4096> buffer;
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
    ASSERT_EQ(pclose(pipe), 0) << output;
    ASSERT_TRUE(picture.Load(png)) << IMG_GetError();
    EXPECT_EQ(picture.surface->w, 540);
    EXPECT_EQ(picture.surface->h, 960);
}

}  // namespace tidewind::test
