#pragma once
// The game's screenshot as the window tests read it back.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app_run.h"
#include "engine/prefs/sqlite_preference_store.h"
#include "support/private_data_dir.h"

namespace tidewind::test {

// The angle between two colours as directions: lighting scales a colour, it does not turn it.
inline float Angle(std::array<float, 3> a, std::array<float, 3> b) {
    float dot = 0, na = 0, nb = 0;
    for (int i = 0; i < 3; ++i) dot += a[i] * b[i], na += a[i] * a[i], nb += b[i] * b[i];
    if (na < 1e-8f || nb < 1e-8f) return 3.14f;
    return std::acos(std::clamp(dot / std::sqrt(na * nb), -1.0f, 1.0f));
}

// A colour written as 0xRRGGBB, as 0..1 channels.
inline std::array<float, 3> Hex(unsigned rgb) {
    return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f};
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

// Runs the game in a window with the options and reads its screenshot back, of the window's
// size (`--size WxH`, else 540x960).
inline void Shoot(const std::string& options, const std::string& png, Picture& picture) {
    std::string output;
    ASSERT_EQ(RunGame(options, output), 0) << output;
    ASSERT_TRUE(picture.Load(png)) << IMG_GetError();
    int w = 540, h = 960;
    if (auto at = options.find("--size "); at != std::string::npos)
        std::sscanf(options.c_str() + at + 7, "%dx%d", &w, &h);
    EXPECT_EQ(picture.surface->w, w);
    EXPECT_EQ(picture.surface->h, h);
}

// One window run in a folder of its own: the player's data, the scripts it plays, its screenshot
// and its render probe.
struct Shot {
    std::filesystem::path dir;
    std::string png, probe;
    Picture picture;

    explicit Shot(const std::string& name)
        : dir(ScratchDir(name)), png((dir / "shot.png").string()), probe((dir / "probe.txt").string()) {}

    std::string DataDir() const { return (dir / "data").string(); }
    // The run's preference store, to save the progress it starts from; closed when dropped.
    std::unique_ptr<engine::SqlitePreferenceStore> Store() const {
        auto store = engine::SqlitePreferenceStore::Open((dir / "data" / "prefs.db").string());
        EXPECT_TRUE(store);
        return store;
    }
    // A file of this text in the run's folder (a script, a remote configuration); its path.
    std::string Write(const std::string& text, const std::string& name = "script.txt") const {
        auto path = (dir / name).string();
        std::ofstream(path) << text;
        return path;
    }
    // Runs the game in a window with the options on the run's data directory, and reads back its
    // screenshot; the probe is written beside it.
    void Take(const std::string& options) {
        Shoot(options + " --screenshot " + png + " --render-probe " + probe + " --data-dir " + DataDir(), png,
              picture);
    }
};

}  // namespace tidewind::test
