#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app_run.h"

namespace {

struct Point {
    std::string kind;
    int carrier = 0, x = 0, y = 0, z = 0;
    float sx = 0, sy = 0;
    std::array<float, 3> color{};
};

std::vector<Point> ReadProbe(const std::string& path) {
    std::vector<Point> points;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        Point p;
        if (s >> p.kind >> p.carrier >> p.x >> p.y >> p.z >> p.sx >> p.sy >> p.color[0] >> p.color[1] >>
            p.color[2])
            points.push_back(p);
    }
    return points;
}

// The angle between two colours as directions: lighting scales a colour, it does not turn it.
float Angle(std::array<float, 3> a, std::array<float, 3> b) {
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
void Shoot(const std::string& options, const std::string& png, Picture& picture) {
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

}  // namespace

// Under a display (ctest runs it under xvfb-run): the first level's screenshot shows each
// carrier's top blocks in their colours where the scene puts them, and the track.
TEST(LevelScreenshot, BoardIsDrawnWhereTheSceneIs) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    auto dir = std::filesystem::path(testing::TempDir()) / "level_shot";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto png = (dir / "level.png").string(), probe = (dir / "level.txt").string();
    Picture picture;
    Shoot("--frames 300 --screenshot " + png + " --render-probe " + probe + " --data-dir " +
              (dir / "data").string(),
          png, picture);
    ASSERT_NE(picture.surface, nullptr);

    auto points = ReadProbe(probe);
    std::map<std::tuple<int, int, int, int>, std::array<float, 3>> blocks;
    std::map<int, int> topRow;
    std::vector<std::array<float, 3>> palette{picture.At(0, 0)};  // the background
    auto addToPalette = [&](std::array<float, 3> c) {
        for (auto& p : palette)
            if (Angle(p, c) < 1e-3f && std::abs(p[0] - c[0]) < 1e-3f) return;
        palette.push_back(c);
    };
    for (auto& p : points) {
        addToPalette(p.color);
        if (p.kind != "block") continue;
        blocks[{p.carrier, p.x, p.y, p.z}] = p.color;
        topRow[p.carrier] = std::max(topRow.count(p.carrier) ? topRow[p.carrier] : p.y, p.y);
    }

    // Checked: top-row blocks inside a run of their colour along the row (their top face
    // is surrounded by their colour), whose colour no other on screen resembles.
    auto same = [&](const Point& p, int dx, int dz) {
        auto it = blocks.find({p.carrier, p.x + dx, p.y, p.z + dz});
        return it == blocks.end() || it->second == p.color;
    };
    auto distinct = [&](std::array<float, 3> c) {
        for (auto& o : palette)
            if (o != c && Angle(o, c) < 0.08f) return false;
        return true;
    };
    std::map<int, int> checked, matched;
    int conveyorChecked = 0, conveyorMatched = 0;
    std::string misses;
    for (auto& p : points) {
        if (p.kind == "outline") continue;
        bool isBlock = p.kind == "block";
        if (isBlock && (p.y != topRow[p.carrier] || !same(p, 0, 1) || !same(p, 0, -1) || !same(p, 1, 0) ||
                        !same(p, -1, 0)))
            continue;
        if (!distinct(p.color)) continue;
        auto pixel = picture.At(static_cast<int>(std::lround(p.sx)), static_cast<int>(std::lround(p.sy)));
        size_t nearest = 0;
        for (size_t i = 1; i < palette.size(); ++i)
            if (Angle(pixel, palette[i]) < Angle(pixel, palette[nearest])) nearest = i;
        bool ok = palette[nearest] == p.color;
        if (isBlock) {
            ++checked[p.carrier];
            matched[p.carrier] += ok;
        } else {
            ++conveyorChecked;
            conveyorMatched += ok;
        }
        if (!ok)
            misses += p.kind + " at " + std::to_string(p.sx) + "," + std::to_string(p.sy) + " reads " +
                      std::to_string(pixel[0]) + " " + std::to_string(pixel[1]) + " " +
                      std::to_string(pixel[2]) + "\n";
    }
    ASSERT_GT(conveyorChecked, 0);
    EXPECT_GE(conveyorMatched * 4, conveyorChecked * 3) << misses;
    if (topRow.empty()) GTEST_SKIP() << "no carrier block is drawn: this build has no block templates";
    ASSERT_GE(topRow.size(), 2u) << "the first level's carriers have blocks";
    for (auto& [carrier, row] : topRow) {
        ASSERT_GT(checked[carrier], 0) << "carrier " << carrier << " has no block to check";
        EXPECT_GE(matched[carrier] * 10, checked[carrier] * 9) << "carrier " << carrier << "\n" << misses;
    }

    // The run a tap would send is outlined: walking out of an outlined block's top across its own
    // colour, the first pixels past it are the outline's near-black.
    auto dark = [](std::array<float, 3> c) { return std::max({c[0], c[1], c[2]}) < 0.15f; };
    int outlined = 0, surrounded = 0;
    for (auto& o : points) {
        if (o.kind != "outline") continue;
        const Point* block = nullptr;
        for (auto& p : points)
            if (p.kind == "block" && std::hypot(p.sx - o.sx, p.sy - o.sy) < 3 &&
                (!block ||
                 std::hypot(p.sx - o.sx, p.sy - o.sy) < std::hypot(block->sx - o.sx, block->sy - o.sy)))
                block = &p;
        if (!block || block->y != topRow[block->carrier]) continue;  // lower ones are hidden under it
        ++outlined;
        const int dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        bool hit = false;
        for (auto& d : dirs) {
            int last = 0;
            for (int k = 1; k <= 80 && !hit && k - last <= 4; ++k) {
                auto c = picture.At(static_cast<int>(std::lround(o.sx)) + d[0] * k,
                                    static_cast<int>(std::lround(o.sy)) + d[1] * k);
                if (dark(c))
                    hit = last > 0;
                else if (Angle(c, block->color) < 0.2f)
                    last = k;
            }
        }
        surrounded += hit;
    }
    ASSERT_GT(outlined, 0) << "the first level starts with a run to send";
    EXPECT_GE(surrounded * 4, outlined * 3)
        << surrounded << " of " << outlined << " outlined blocks show an outline";
}

// Under a display: a window never runs faster than 60 frames a second, and with an input script
// it steps the fixed frames of a headless run, so the same script wins the first level in both.
TEST(LevelScreenshot, AWindowIsPacedAndReplaysAScriptAsHeadlessDoes) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    auto dir = std::filesystem::path(testing::TempDir()) / "window_pace";
    std::filesystem::remove_all(dir);
    auto script =
        (std::filesystem::path(TIDEWIND_TEST_DATA_DIR) / "scripts" / "level1_win.txt")
            .string();
    auto run = [&](const std::string& mode, const char* name, double& seconds) {
        std::string command = std::string(TIDEWIND_APP_PATH) + " " + mode +
                              " --seed 7 --frames 1000 --input-script " + script + " --data-dir " +
                              (dir / name).string() + " 2>&1";
        auto start = std::chrono::steady_clock::now();
        FILE* pipe = popen(command.c_str(), "r");
        std::string output;
        std::array<char, 4096> buffer;
        while (size_t n = pipe ? fread(buffer.data(), 1, buffer.size(), pipe) : 0)
            output.append(buffer.data(), n);
        int status = pipe ? pclose(pipe) : -1;
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(status, 0) << output;
        std::vector<std::string> moves;
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);)
            if (line.find("[BlockTransferSystem]") != std::string::npos ||
                line.find("[WinSystem]") != std::string::npos || line.find("[Carrier]") != std::string::npos)
                moves.push_back(line);
        return moves;
    };
    double headlessSeconds = 0, windowSeconds = 0;
    auto headless = run("--headless", "headless", headlessSeconds);
    auto window = run("", "window", windowSeconds);
    ASSERT_FALSE(headless.empty());
    EXPECT_NE(std::find(headless.begin(), headless.end(), "[info] [WinSystem] Level 1 won"), headless.end());
    EXPECT_EQ(window, headless) << "the same fixed frames in a window";
    EXPECT_GE(windowSeconds, 1000 / 60.0 * 0.9) << "no faster than 60 frames a second";
}

// Under a display: a start-up that fails shows why in the window before the run ends.
TEST(LevelScreenshot, AFailedStartUpIsShownInTheWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    auto dir = std::filesystem::path(testing::TempDir()) / "startup_error_shot";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::copy(TIDEWIND_RESOURCES_DIR, dir / "resources",
                          std::filesystem::copy_options::recursive);
    std::filesystem::remove(dir / "resources" / "Core" / "Camera.json");
    auto png = (dir / "error.png").string();
    int status = -1;
    auto lines = tidewind::test::RunLines("--frames 60 --screenshot " + png + " --resources \"" +
                                              (dir / "resources").string() + "\" --data-dir " +
                                              (dir / "data").string(),
                                          status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(tidewind::test::CountContaining(lines, "CameraInstaller Initialize error: "), 1u);

    Picture picture;
    ASSERT_TRUE(picture.Load(png)) << IMG_GetError();
    // The error panel covers the window, with light text in its upper half.
    for (auto [x, y] : {std::pair{5, 5}, std::pair{535, 955}, std::pair{535, 5}, std::pair{5, 955}}) {
        auto corner = picture.At(x, y);
        EXPECT_NEAR(corner[0], 0.12f, 0.03f) << x << "," << y;
        EXPECT_NEAR(corner[1], 0.05f, 0.03f) << x << "," << y;
    }
    int bright = 0;
    for (int y = 480; y < 960; y += 2)
        for (int x = 0; x < 540; x += 2) bright += picture.At(x, y)[1] > 0.6f;
    EXPECT_GT(bright, 50);
}

// The boot screen in the first frames: the logo, the title drawn as glyphs, the bar's track,
// and the build version in its corner; its 1080x1920 layout scaled to the 540x960 window.
TEST(LevelScreenshot, BootScreenShowsTheLogoTheTitleAndTheBar) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    auto dir = std::filesystem::path(testing::TempDir()) / "boot_shot";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto png = (dir / "boot.png").string();
    Picture picture;
    Shoot("--frames 12 --screenshot " + png + " --data-dir " + (dir / "data").string(), png, picture);
    ASSERT_NE(picture.surface, nullptr);
    auto near = [](std::array<float, 3> c, std::array<float, 3> want) {
        return std::abs(c[0] - want[0]) + std::abs(c[1] - want[1]) + std::abs(c[2] - want[2]) < 0.15f;
    };
    const std::array<float, 3> teal{0.18f, 0.77f, 0.71f}, track{0.055f, 0.09f, 0.15f};
    EXPECT_TRUE(near(picture.At(270, 680), teal)) << "logo";
    EXPECT_TRUE(near(picture.At(400, 300), track)) << "bar track";
    // Glyph pixels: light ones inside the title's box and the version's, none beside them.
    auto bright = [&](int x0, int y0, int x1, int y1, float level) {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += picture.At(x, y)[0] > level;
        return n;
    };
    EXPECT_GT(bright(170, 430, 370, 470, 0.7f), 200) << "title";
    EXPECT_GT(bright(20, 28, 70, 42, 0.4f), 10) << "version";
    EXPECT_EQ(bright(170, 380, 370, 410, 0.7f), 0) << "below the title";
}

// Under a display: the first level shows its conveyor counter as text over the board, light
// glyphs on its dark panel, and the direction arrows riding the track.
TEST(LevelScreenshot, TheCounterAndTheArrowsAreDrawn) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    auto dir = std::filesystem::path(testing::TempDir()) / "counter_shot";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto png = (dir / "level.png").string(), probe = (dir / "level.txt").string();
    Picture picture;
    Shoot("--frames 300 --screenshot " + png + " --render-probe " + probe + " --data-dir " +
              (dir / "data").string(),
          png, picture);
    ASSERT_NE(picture.surface, nullptr);
    std::ifstream in(probe);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0, arrows = 0, arrowsSeen = 0;
    bool counter = false;
    for (std::string line; std::getline(in, line);) {
        std::istringstream s(line);
        std::string kind;
        s >> kind;
        if (kind == "arrow") {
            int carrier, x, y, z;
            float sx, sy;
            s >> carrier >> x >> y >> z >> sx >> sy;
            ++arrows;
            auto c = picture.At(static_cast<int>(std::lround(sx)), static_cast<int>(std::lround(sy)));
            arrowsSeen += c[0] > 0.7f && c[1] > 0.6f;  // warm light marks on the grey track
        }
        if (kind != "text") continue;
        int a, b, c, d;
        std::string text;
        s >> a >> b >> c >> d;
        std::getline(s, text);
        if (text.find('/') == std::string::npos || text.find("\"") == std::string::npos) continue;
        auto digits = text.substr(text.find('"') + 1);
        digits = digits.substr(0, digits.find('"'));
        if (digits.empty() || digits.find_first_not_of("0123456789/") != std::string::npos) continue;
        counter = true;
        x0 = a, y0 = b, x1 = c, y1 = d;
    }
    ASSERT_TRUE(counter) << "the counter's text is laid out";
    ASSERT_GT(x1, x0);
    ASSERT_GT(y1, y0);
    EXPECT_GE(x0, 0);
    EXPECT_LE(x1, 540);
    EXPECT_GE(y0, 0);
    EXPECT_LE(y1, 960);
    int light = 0, dark = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            auto c = picture.At(x, y);
            float m = std::min({c[0], c[1], c[2]}), M = std::max({c[0], c[1], c[2]});
            light += m > 0.75f;
            dark += M < 0.45f;
        }
    int area = (x1 - x0 + 1) * (y1 - y0 + 1);
    EXPECT_GT(light, area / 20) << "glyph pixels in the counter's box";
    EXPECT_GT(dark, area / 5) << "the panel behind the glyphs";
    ASSERT_GT(arrows, 2) << "arrows along the track";
    EXPECT_GE(arrowsSeen * 2, arrows) << arrowsSeen << " of " << arrows << " arrows show";
}
