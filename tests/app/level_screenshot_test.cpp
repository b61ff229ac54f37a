#include <SDL.h>
#include <SDL_image.h>
#include <fmt/format.h>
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
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app_run.h"
#include "screenshot_support.h"

using tidewind::test::Angle;
using tidewind::test::Picture;
using tidewind::test::Shot;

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

// The carriers' blocks by carrier and grid place, and each carrier's top row.
struct CarrierBlocks {
    std::map<std::tuple<int, int, int, int>, std::array<float, 3>> colors;
    std::map<int, int> topRow;

    explicit CarrierBlocks(const std::vector<Point>& points) {
        for (auto& p : points) {
            if (p.kind != "block") continue;
            colors[{p.carrier, p.x, p.y, p.z}] = p.color;
            topRow[p.carrier] = std::max(topRow.count(p.carrier) ? topRow[p.carrier] : p.y, p.y);
        }
    }
    // A top-row block inside a run of its colour along the row: its top face is surrounded by it.
    bool InTopRun(const Point& p) const {
        auto row = topRow.find(p.carrier);
        if (p.kind != "block" || row == topRow.end() || p.y != row->second) return false;
        for (auto [dx, dz] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            auto it = colors.find({p.carrier, p.x + dx, p.y, p.z + dz});
            if (it != colors.end() && it->second != p.color) return false;
        }
        return true;
    }
};

// A level past the second, which boots at home, played in a window from a data directory saved
// there: the first `taps` lines of the level's recorded script (Play, and the cards that open the
// level), shot `after` frames past the last of them. `more` gives lines to play after those, from
// the frame of the last tap.
void ShootLevel(Shot& shot, int level, int after, int taps = 1,
                const std::function<std::string(int)>& more = nullptr) {
    if (auto store = shot.Store()) store->SetInt("Level", level - 1);
    std::string line, kept, last;
    char name[32];
    std::snprintf(name, sizeof name, "level_%02d_win.txt", level);
    std::ifstream recorded(std::filesystem::path(TIDEWIND_TEST_DATA_DIR) / "levels" / name);
    while (taps > 0 && std::getline(recorded, line)) {
        if (line.empty() || line[0] == '#') continue;
        kept += line + '\n';
        last = line;
        --taps;
    }
    EXPECT_FALSE(last.empty());
    int lastTap = last.empty() ? 0 : std::stoi(last);
    if (more) kept += more(lastTap);
    shot.Take("--frames " + std::to_string(lastTap + after) + " --input-script " +
              shot.Write(kept, "play.txt"));
}

// The third level (the first two open with their tutorial's mask over the board).
void ShootTheThirdLevel(Shot& shot, int after) {
    ShootLevel(shot, 3, after);
}

struct Drawn {
    std::string kind;  // "text" or "image"
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::string what;  // the text, or the sprite
};

// The probe's canvas lines.
std::vector<Drawn> ReadDrawn(const std::string& path) {
    std::vector<Drawn> drawn;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        Drawn d;
        if (!(s >> d.kind) || (d.kind != "text" && d.kind != "image")) continue;
        s >> d.x0 >> d.y0 >> d.x1 >> d.y1;
        if (d.kind == "image") {
            float alpha;
            s >> alpha;
        }
        std::getline(s >> std::ws, d.what);
        if (d.kind == "text" && d.what.size() >= 2) d.what = d.what.substr(1, d.what.size() - 2);
        drawn.push_back(d);
    }
    return drawn;
}

}  // namespace

// Under a display (ctest runs it under xvfb-run): the third level's screenshot shows each
// carrier's top blocks in their colours where the scene puts them, and the track.
TEST(LevelScreenshot, BoardIsDrawnWhereTheSceneIs) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    Shot shot("level_shot");
    ShootTheThirdLevel(shot, 420);
    const auto& picture = shot.picture;
    const auto& probe = shot.probe;
    ASSERT_NE(picture.surface, nullptr);

    auto points = ReadProbe(probe);
    CarrierBlocks board(points);
    auto& topRow = board.topRow;
    std::vector<std::array<float, 3>> palette{picture.At(0, 0)};  // the background
    auto addToPalette = [&](std::array<float, 3> c) {
        for (auto& p : palette)
            if (Angle(p, c) < 1e-3f && std::abs(p[0] - c[0]) < 1e-3f) return;
        palette.push_back(c);
    };
    for (auto& p : points) addToPalette(p.color);

    // Checked: top-row blocks inside a run of their colour along the row, whose colour no
    // other on screen resembles.
    auto distinct = [&](std::array<float, 3> c) {
        for (auto& o : palette)
            if (o != c && Angle(o, c) < 0.08f) return false;
        return true;
    };
    std::map<int, int> checked, matched;
    int conveyorChecked = 0, conveyorMatched = 0;
    std::string misses;
    for (auto& p : points) {
        if (p.kind == "outline" || p.kind == "floor") continue;
        bool isBlock = p.kind == "block";
        if (isBlock && !board.InTopRun(p)) continue;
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
    ASSERT_GE(topRow.size(), 2u) << "the level's carriers have blocks";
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
    ASSERT_GT(outlined, 0) << "the level starts with a run to send";
    EXPECT_GE(surrounded * 4, outlined * 3)
        << surrounded << " of " << outlined << " outlined blocks show an outline";
}

// Under a display: the shuffle booster's dark mask dims the board but not the carriers it lights,
// which show through it in their own colours.
TEST(LevelScreenshot, TheShuffleMaskLeavesTheCarriersItLightsUndimmed) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    Shot shot("shuffle_shot");
    // once the first run has settled, so every carrier can be shuffled and is lit
    ShootLevel(shot, 3, 470, 1, [](int play) { return std::to_string(play + 400) + " do booster Shuffle\n"; });
    const auto& picture = shot.picture;
    const auto& probe = shot.probe;
    ASSERT_NE(picture.surface, nullptr);
    bool masked = false;
    for (auto& d : ReadDrawn(probe)) masked |= d.kind == "image" && d.what == "Sprites/Shade";
    ASSERT_TRUE(masked) << "the mask is up";

    auto points = ReadProbe(probe);
    CarrierBlocks board(points);
    if (board.topRow.empty()) GTEST_SKIP() << "no carrier block is drawn: this build has no block templates";
    auto brightness = [](std::array<float, 3> c) { return std::max({c[0], c[1], c[2]}); };
    // a top block inside a run of its colour reads as that colour at its own strength
    std::map<int, int> checked, lit;
    int track = 0, dimmed = 0;
    for (auto& p : points) {
        auto pixel = picture.At(static_cast<int>(std::lround(p.sx)), static_cast<int>(std::lround(p.sy)));
        if (p.kind == "conveyor") {
            ++track;
            dimmed += brightness(pixel) < 0.15f;
            continue;
        }
        if (!board.InTopRun(p)) continue;
        ++checked[p.carrier];
        lit[p.carrier] += Angle(pixel, p.color) < 0.25f && brightness(pixel) > 0.5f * brightness(p.color);
    }
    ASSERT_GT(track, 0);
    EXPECT_GE(dimmed * 10, track * 9) << dimmed << " of " << track << " track points are under the mask";
    for (auto& [carrier, row] : board.topRow) {
        ASSERT_GT(checked[carrier], 0) << "carrier " << carrier << " has no block to check";
        EXPECT_GE(lit[carrier] * 4, checked[carrier] * 3) << "carrier " << carrier << ": " << lit[carrier]
                                                          << " of " << checked[carrier] << " blocks undimmed";
    }
}

// Under a display: the carriers' own world views are drawn over the board where the scene puts
// them: a tunnel's count of the groups still inside, a hidden carrier's icon in the colour that
// opens it.
TEST(LevelScreenshot, CarrierViewsAreDrawnOverTheBoard) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    struct Case {
        int level;
        int openingTaps;  // Play and the feature cards
        const char* name;
    };
    for (auto c : {Case{16, 3, "tunnel"}, Case{9, 4, "hidden"}}) {
        SCOPED_TRACE(c.name);
        Shot shot(std::string("views_") + c.name);
        ShootLevel(shot, c.level, 240, c.openingTaps);
        const auto& picture = shot.picture;
        ASSERT_NE(picture.surface, nullptr);
        auto drawn = ReadDrawn(shot.probe);
        auto points = ReadProbe(shot.probe);
        // over the board: within a carrier's reach of one of its blocks
        auto onBoard = [&](const Drawn& d) {
            float cx = (d.x0 + d.x1) / 2.0f, cy = (d.y0 + d.y1) / 2.0f;
            for (auto& p : points)
                if (p.kind == "block" && std::hypot(p.sx - cx, p.sy - cy) < 90) return true;
            return false;
        };
        if (c.level == 16) {
            const Drawn* count = nullptr;
            for (auto& d : drawn)
                if (d.kind == "text" && !d.what.empty() &&
                    d.what.find_first_not_of("0123456789") == std::string::npos && onBoard(d))
                    count = &d;
            ASSERT_NE(count, nullptr) << "no count over the tunnel";
            EXPECT_NE(count->what, "0") << "the level starts with groups waiting inside";
            // light ink inside the glyph box
            int ink = 0;
            for (int y = count->y0; y <= count->y1; ++y)
                for (int x = count->x0; x <= count->x1; ++x) {
                    auto p = picture.At(x, y);
                    ink += std::min({p[0], p[1], p[2]}) > 0.8f;
                }
            EXPECT_GT(ink, 3) << "the count's glyphs are drawn";
        } else {
            const Drawn* icon = nullptr;
            for (auto& d : drawn)
                if (d.kind == "image" && d.what == "Sprites/Features/HiddenCarrierIcon" && onBoard(d))
                    icon = &d;
            ASSERT_NE(icon, nullptr) << "no icon over the hidden carrier";
            // left of the question mark the disc shows the opening colour, not the board's greys
            auto p = picture.At((3 * icon->x0 + icon->x1) / 4, (icon->y0 + icon->y1) / 2);
            EXPECT_GT(std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}), 0.25f)
                << p[0] << " " << p[1] << " " << p[2];
        }
    }
}

// Under a display: a window never runs faster than 60 frames a second, and with an input script
// it steps the fixed frames of a headless run, so the same script wins the first level in both.
TEST(LevelScreenshot, AWindowIsPacedAndReplaysAScriptAsHeadlessDoes) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    auto dir = tidewind::test::ScratchDir("window_pace");
    auto script = (std::filesystem::path(TIDEWIND_TEST_DATA_DIR) / "scripts" / "level1_win.txt").string();
    auto run = [&](const std::string& mode, const char* name, double& seconds) {
        auto start = std::chrono::steady_clock::now();
        std::string output;
        int status = tidewind::test::RunGame(mode + " --seed 7 --frames 1000 --input-script " + script +
                                                 " --data-dir " + (dir / name).string(),
                                             output);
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
// Under a display: the world is drawn at the resolution the quality tier's render scale gives the
// window, and stretched onto it.
TEST(LevelScreenshot, TheWorldIsDrawnAtTheTiersRenderScale) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    int status = -1;
    auto lines = tidewind::test::RunLines(
        "--frames 30 --size 540x960 --data-dir " + tidewind::test::Fresh("render_scale"), status);
    EXPECT_EQ(status, 0);
    std::optional<float> scale;
    std::string drawing;
    for (const auto& line : lines) {
        if (auto at = line.find("Render Scale: "); at != std::string::npos)
            scale = std::stof(line.substr(at + 14));
        if (line.find("[Render] Drawing at ") != std::string::npos) drawing = line;
    }
    ASSERT_TRUE(scale) << "the performance module logs its scale";
    if (*scale >= 1) {
        EXPECT_TRUE(drawing.empty()) << drawing;
        return;
    }
    int width = static_cast<int>(std::nearbyint(540 * *scale)),
        height = static_cast<int>(std::nearbyint(960 * *scale));
    EXPECT_NE(drawing.find(std::to_string(width) + "x" + std::to_string(height) + " for a 540x960 window"),
              std::string::npos)
        << drawing;
}

TEST(LevelScreenshot, AFailedStartUpIsShownInTheWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    auto dir = tidewind::test::ScratchDir("startup_error_shot");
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
    Shot shot("boot_shot");
    shot.Take("--frames 12");
    const auto& picture = shot.picture;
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

namespace {
struct ProbeImage {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float alpha = 0;
    std::string sprite;
};
std::vector<ProbeImage> ReadProbeImages(const std::string& path) {
    std::vector<ProbeImage> images;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream s(line);
        std::string kind;
        ProbeImage i;
        if (s >> kind && kind == "image" && s >> i.x0 >> i.y0 >> i.x1 >> i.y1 >> i.alpha >> i.sprite)
            images.push_back(i);
    }
    return images;
}
}  // namespace

// The first level opens with its tutorial: the hand over the carrier to tap, the typed text and
// the dark mask over the board.
TEST(LevelScreenshot, FirstLevelTutorialShowsTheHandTheTextAndTheMask) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    Shot shot("tutorial_shot");
    shot.Take("--frames 300");
    const auto& picture = shot.picture;
    const auto& probe = shot.probe;
    ASSERT_NE(picture.surface, nullptr);

    auto images = ReadProbeImages(probe);
    auto find = [&](const std::string& sprite) -> const ProbeImage* {
        for (auto& i : images)
            if (i.sprite == sprite && i.alpha > 0.01f) return &i;
        return nullptr;
    };
    const ProbeImage* mask = find("Sprites/Shade");
    ASSERT_TRUE(mask) << "no mask drawn";
    EXPECT_NEAR(mask->alpha, 0.75f, 0.05f);
    EXPECT_LE(mask->x0, 0);
    EXPECT_GE(mask->x1, picture.surface->w);
    const ProbeImage* hand = find("Sprites/Hand");
    ASSERT_TRUE(hand) << "no hand drawn";

    // The hand is drawn light over the darkened board: its box holds many light pixels.
    auto light = [&](std::array<float, 3> c) { return c[0] > 0.85f && c[1] > 0.8f && c[2] > 0.7f; };
    int inHand = 0;
    for (int y = std::max(0, hand->y0); y < std::min(picture.surface->h, hand->y1); ++y)
        for (int x = std::max(0, hand->x0); x < std::min(picture.surface->w, hand->x1); ++x)
            inHand += light(picture.At(x, y));
    int area = (hand->x1 - hand->x0) * (hand->y1 - hand->y0);
    EXPECT_GT(inHand, area / 5) << "hand box " << hand->x0 << "," << hand->y0 << " " << hand->x1 << ","
                                << hand->y1;
    // Above the board, away from the hand and the text, the mask leaves nothing light.
    int lightAbove = 0;
    for (int y = std::max(hand->y1, picture.surface->h * 3 / 4); y < picture.surface->h; y += 2)
        for (int x = 0; x < picture.surface->w; x += 2) lightAbove += light(picture.At(x, y));
    EXPECT_EQ(lightAbove, 0);

    std::ifstream in(probe);
    bool typed = false;
    for (std::string line; std::getline(in, line);)
        typed |= line.rfind("text ", 0) == 0 && line.find("Tap a carrier") != std::string::npos;
    EXPECT_TRUE(typed) << "the tutorial text is not on screen";
}
#if TIDEWIND_DEBUG_TOOLS
// The console opened by a script line is drawn over the game: its dark window covers the top of
// the picture where the game alone shows its own colours, and its command answers in the log.
TEST(LevelScreenshot, TheConsoleOpensOverTheGame) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    // both replay fixed frames (a script does that), so both show the level at the same moment
    Shot plainShot("console_plain"), consoleShot("console_shot");
    for (auto [shot, lines] : {std::pair{&plainShot, "# nothing\n"},
                               std::pair{&consoleShot, "1 console show\n20 console setwinstreak 4\n"}}) {
        // the third level: the first two darken the board with their tutorial's mask
        if (auto store = shot->Store()) store->SetInt("Level", 2);
        shot->Take("--frames 200 --seed 3 --input-script " + shot->Write(lines));
    }
    const auto &plain = plainShot.picture, &console = consoleShot.picture;
    ASSERT_TRUE(plain.surface && console.surface);
    // the level's blue floor behind, the console's near-black window in front
    int darkWithConsole = 0, darkWithout = 0, samples = 0;
    for (int x = 40; x < 500; x += 23)
        for (int y = 700; y < 930; y += 19) {
            auto a = plain.At(x, y), b = console.At(x, y);
            ++samples;
            darkWithout += a[0] + a[1] + a[2] < 0.75f;
            darkWithConsole += b[0] + b[1] + b[2] < 0.75f;
        }
    EXPECT_LT(darkWithout, samples / 4);
    EXPECT_GT(darkWithConsole, samples * 3 / 4);
}
#endif
// Under a display: the settings page opened over the first level is drawn where its layout puts
// it: the panel, a switch that is on, and the support button, each in its own colour.
TEST(LevelScreenshot, SettingsPageIsDrawnOverTheBoard) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    Shot shot("settings_shot");
    shot.Take("--frames 360 --input-script " + shot.Write("300 do open settings\n"));
    const auto& picture = shot.picture;
    ASSERT_NE(picture.surface, nullptr);
    // the 1080x1920 layout at half size, from the lower left
    auto near = [](std::array<float, 3> pixel, std::array<float, 3> want) {
        for (int i = 0; i < 3; ++i)
            if (std::abs(pixel[i] - want[i]) > 0.08f) return false;
        return true;
    };
    struct Spot {
        const char* what;
        int x, y;
        std::array<float, 3> colour;
    } spots[] = {
        {"panel", 70, 480, {0.106f, 0.165f, 0.255f}},
        {"sound switch, on", 360, 645, {0.231f, 0.698f, 0.451f}},
        {"support button", 180, 170, {0.231f, 0.698f, 0.451f}},
    };
    for (const auto& s : spots) {
        auto p = picture.At(s.x, s.y);
        EXPECT_TRUE(near(p, s.colour)) << s.what << " reads " << p[0] << " " << p[1] << " " << p[2];
    }
}

// Under a display: the shop opened as a popup over the first level shows its gold counter and the
// free-gold offer's button where its layout puts them.
TEST(LevelScreenshot, ShopIsDrawnOverTheBoard) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    Shot shot("shop_shot");
    shot.Take("--frames 360 --input-script " + shot.Write("300 do open shop\n"));
    const auto& picture = shot.picture;
    ASSERT_NE(picture.surface, nullptr);
    struct Spot {
        const char* what;
        int x, y;
        std::array<float, 3> colour;
    } spots[] = {
        {"gold counter coin", 380, 910, {0.957f, 0.725f, 0.259f}},
        {"free gold button", 440, 790, {0.231f, 0.698f, 0.451f}},
    };
    for (const auto& s : spots) {
        auto p = picture.At(s.x, s.y);
        bool ok = true;
        for (int i = 0; i < 3; ++i) ok = ok && std::abs(p[i] - s.colour[i]) <= 0.08f;
        EXPECT_TRUE(ok) << s.what << " reads " << p[0] << " " << p[1] << " " << p[2];
    }
}

// The level HUD over the board: the level number at the top with the gold counter beside it,
// both listed by the probe where their glyphs went and drawn there in the screenshot.
TEST(LevelScreenshot, TheHudShowsTheLevelAndTheGoldOverTheBoard) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    Shot shot("hud_shot");
    ShootTheThirdLevel(shot, 300);
    const auto& picture = shot.picture;
    const auto& probe = shot.probe;
    ASSERT_NE(picture.surface, nullptr);

    struct Box {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    std::map<std::string, Box> texts;
    std::ifstream in(probe);
    for (std::string line; std::getline(in, line);) {
        std::istringstream s(line);
        std::string kind;
        Box b;
        if (!(s >> kind >> b.x0 >> b.y0 >> b.x1 >> b.y1) || kind != "text") continue;
        auto open = line.find('"'), close = line.rfind('"');
        if (open != std::string::npos && close > open) texts[line.substr(open + 1, close - open - 1)] = b;
    }
    ASSERT_TRUE(texts.count("Level 3")) << "the level number is not drawn";
    auto level = texts["Level 3"];
    EXPECT_GT(level.y0, 960 * 4 / 5) << "the level number sits at the top";
    EXPECT_LT(std::abs((level.x0 + level.x1) / 2 - 270), 40) << "centred";
    // the gold counter: the number right of the level at the top
    std::optional<Box> found;
    for (auto& [shown, box] : texts)
        if (!shown.empty() && shown.find_first_not_of("0123456789") == std::string::npos &&
            box.y0 > level.y0 - 20 && box.x0 > level.x1)
            found = box;
    ASSERT_TRUE(found) << "the gold counter is not drawn";
    auto gold = *found;
    EXPECT_GT(gold.y0, 960 * 4 / 5);
    EXPECT_GT(gold.x0, 540 * 3 / 4) << "on the right";

    // Glyph pixels: the cream text stands out of the pill behind it.
    auto bright = [&](const Box& b) {
        int n = 0;
        for (int y = b.y0; y <= b.y1; ++y)
            for (int x = b.x0; x <= b.x1; ++x) {
                auto c = picture.At(x, y);
                n += c[0] > 0.8f && c[1] > 0.8f && c[2] > 0.7f;
            }
        return n;
    };
    EXPECT_GT(bright(level), 20);
    EXPECT_GT(bright(gold), 5);
    // The coin left of the gold amount is drawn in its gold.
    int coin = 0;
    for (int y = gold.y0 - 10; y <= gold.y1 + 10; ++y)
        for (int x = gold.x0 - 90; x < gold.x0 - 10; ++x) {
            auto c = picture.At(x, y);
            coin += c[0] > 0.85f && c[1] > 0.6f && c[1] < 0.9f && c[2] < 0.5f;
        }
    EXPECT_GT(coin, 30);
}

namespace {
std::filesystem::path LevelScripts() {
    return std::filesystem::path(TIDEWIND_TEST_DATA_DIR) / "levels";
}

int64_t LastScriptFrame(const std::filesystem::path& script) {
    std::ifstream in(script);
    int64_t last = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        int64_t frame = 0;
        if (line.empty() || line[0] == '#' || !(words >> frame)) continue;
        last = std::max(last, frame);
    }
    return last;
}

// A level played from its recorded script in a window, with gold to spend, shot after `extra` frames;
// `then` adds script lines, each `at` frames after the script's last.
struct Then {
    int at;
    std::string line;
};
void ShootOutcome(Shot& shot, int level, const std::string& script, int extra,
                  const std::vector<Then>& then = {}) {
    if (auto store = shot.Store()) {
        store->SetInt("Level", level);
        store->SetInt("economy_item_quantity_1", 2000);
    }
    auto path = LevelScripts() / script;
    auto last = LastScriptFrame(path);
    if (!then.empty()) {
        std::ifstream in(path);
        std::ostringstream lines;
        lines << in.rdbuf();
        for (const auto& t : then) lines << last + t.at << ' ' << t.line << '\n';
        path = shot.Write(lines.str(), script);
    }
    shot.Take("--frames " + std::to_string(last + extra) + " --input-script " + path.string());
}

// Near the colour: each channel within `slack`.
bool Near(std::array<float, 3> pixel, std::array<float, 3> colour, float slack = 0.12f) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(pixel[i] - colour[i]) > slack) return false;
    return true;
}

constexpr std::array<float, 3> kTeal{0.18f, 0.77f, 0.71f};
constexpr std::array<float, 3> kGold{0.957f, 0.706f, 0.0f};
}  // namespace

// Level 3 won from its script: the win screen waits with its reward list, the progress toward
// the next feature and Continue.
TEST(LevelScreenshot, TheWinScreenShowsItsRewardsAndContinue) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    Shot shot("win_shot");
    ShootOutcome(shot, 2, "level_03_win.txt", 60 * 25);
    const auto& picture = shot.picture;
    ASSERT_NE(picture.surface, nullptr);
    // Continue: a teal button below the middle (layout 0,-520 of 1080x1920, drawn at half size)
    EXPECT_TRUE(Near(picture.At(180, 220), kTeal));
    // the gold coin of the reward list (layout 0,230)
    EXPECT_TRUE(Near(picture.At(270, 595), kGold));

    // the progress panel shows what its bar leads to above it (the closed gift box and its
    // caption), not an empty panel over a bar
    auto drawn = ReadDrawn(shot.probe);
    auto inside = [](const Drawn& d, const Drawn& in) {
        return d.x0 >= in.x0 && d.x1 <= in.x1 && d.y0 >= in.y0 && d.y1 <= in.y1;
    };
    const Drawn* bar = nullptr;
    for (auto& d : drawn)
        if (d.kind == "image" && d.what == "Sprites/BarTrack") bar = &d;
    ASSERT_NE(bar, nullptr) << "no progress bar drawn: the win screen is not up";
    const Drawn* panel = nullptr;
    for (auto& d : drawn)
        if (d.kind == "image" && d.what == "Sprites/Panel" && inside(*bar, d)) panel = &d;
    ASSERT_NE(panel, nullptr);
    // above the bar (the probe counts up from the bottom), inside the panel
    auto above = [&](const Drawn& d) { return inside(d, *panel) && d.y0 >= bar->y1; };
    bool box = false, caption = false;
    for (auto& d : drawn) {
        if (!above(d)) continue;
        box |= d.kind == "image" && d.what == "Sprites/Outcome/GiftBox";
        caption |= d.kind == "text" && d.what == "Next feature";
    }
    EXPECT_TRUE(box) << "the closed gift box";
    EXPECT_TRUE(caption) << "the caption";
}

// Level 8 lost from its script: the revive screen offers a revive for its price.
TEST(LevelScreenshot, TheReviveScreenShowsItsPrice) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    Shot shot("revive_shot");
    // the HUD offers the capacity booster first: the player gives up there
    ShootOutcome(shot, 7, "level_08_lose.txt", 60 * 14, {{60 * 9, "tap button GiveUp"}});
    const auto& picture = shot.picture;
    ASSERT_NE(picture.surface, nullptr);
    // the revive button (layout 0,-220) with its coin and price on the right
    EXPECT_TRUE(Near(picture.At(140, 370), kTeal));
    EXPECT_TRUE(Near(picture.At(325, 370), kGold));
}

// Under a display: the third level shows its conveyor counter as text over the board, light
// glyphs on its dark panel, and the direction arrows riding the track.
TEST(LevelScreenshot, TheCounterAndTheArrowsAreDrawn) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    Shot shot("counter_shot");
    ShootTheThirdLevel(shot, 300);
    const auto& picture = shot.picture;
    const auto& probe = shot.probe;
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

// Under a display: the third level stands on its floor. Every tile the board and the screens
// leave uncovered shows the tile's own colour at its middle, and the board lies within the floor.
TEST(LevelScreenshot, TheBoardStandsOnItsFloor) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    Shot shot("floor_shot");
    ShootTheThirdLevel(shot, 300);
    const auto& picture = shot.picture;
    const auto& probe = shot.probe;
    ASSERT_NE(picture.surface, nullptr);

    auto points = ReadProbe(probe);
    // boxes the screens drew over the board
    std::vector<std::array<int, 4>> boxes;
    {
        std::ifstream in(probe);
        for (std::string line; std::getline(in, line);) {
            std::istringstream s(line);
            std::string kind;
            std::array<int, 4> b;
            if (s >> kind >> b[0] >> b[1] >> b[2] >> b[3] && (kind == "text" || kind == "image"))
                boxes.push_back(b);
        }
    }
    auto underScreen = [&](float x, float y) {
        for (auto& b : boxes)
            if (x >= b[0] - 4 && x <= b[2] + 4 && y >= b[1] - 4 && y <= b[3] + 4) return true;
        return false;
    };
    float fx0 = 1e9f, fy0 = 1e9f, fx1 = -1e9f, fy1 = -1e9f, bx = 0, by = 0;
    int tiles = 0, boardPoints = 0;
    for (auto& p : points) {
        if (p.kind == "floor") {
            ++tiles;
            fx0 = std::min(fx0, p.sx), fy0 = std::min(fy0, p.sy);
            fx1 = std::max(fx1, p.sx), fy1 = std::max(fy1, p.sy);
        } else if (p.kind == "block" || p.kind == "conveyor") {
            bx += p.sx, by += p.sy;
            ++boardPoints;
        }
    }
    ASSERT_EQ(tiles, 72) << "one tile on every cell of the level's 12 by 6 layout";
    ASSERT_GT(boardPoints, 0);
    bx /= boardPoints, by /= boardPoints;
    EXPECT_TRUE(bx > fx0 && bx < fx1 && by > fy0 && by < fy1)
        << "the board's middle " << bx << "," << by << " lies on the floor";

    // What covers a tile is measured in tiles as drawn, since the framing sets how large the
    // board is: the median step between neighbouring tiles along a row.
    std::map<std::pair<int, int>, const Point*> tileAt;
    std::vector<const Point*> track;
    for (auto& p : points) {
        if (p.kind == "floor") tileAt[{p.x, p.y}] = &p;
        if (p.kind == "conveyor") track.push_back(&p);
    }
    std::vector<float> steps;
    for (auto& [at, p] : tileAt)
        if (auto next = tileAt.find({at.first + 1, at.second}); next != tileAt.end())
            steps.push_back(std::hypot(next->second->sx - p->sx, next->second->sy - p->sy));
    ASSERT_FALSE(steps.empty());
    std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
    const float tile = steps[steps.size() / 2];
    // how far a point lies from the track's middle line (the probe's samples, joined round the loop)
    auto fromTrack = [&](float x, float y) {
        float best = 1e9f;
        for (size_t i = 0; i < track.size(); ++i) {
            const Point& a = *track[i];
            const Point& b = *track[(i + 1) % track.size()];
            float dx = b.sx - a.sx, dy = b.sy - a.sy, length = dx * dx + dy * dy;
            float t = length > 0 ? std::clamp(((x - a.sx) * dx + (y - a.sy) * dy) / length, 0.0f, 1.0f) : 0;
            best = std::min(best, std::hypot(x - a.sx - t * dx, y - a.sy - t * dy));
        }
        return best;
    };

    int open = 0, shown = 0;
    std::string misses;
    for (auto& f : points) {
        if (f.kind != "floor" || f.sx < 2 || f.sy < 2 || f.sx > 537 || f.sy > 957 || underScreen(f.sx, f.sy))
            continue;
        // a carrier's body reaches well below its blocks' tops, which are all the probe lists; the
        // track is about a tile wide
        bool covered = fromTrack(f.sx, f.sy) < tile;
        for (auto& p : points)
            if (p.kind == "block" && std::hypot(p.sx - f.sx, p.sy - f.sy) < 2 * tile) covered = true;
        if (covered) continue;
        ++open;
        auto pixel = picture.At(static_cast<int>(std::lround(f.sx)), static_cast<int>(std::lround(f.sy)));
        bool ok = Angle(pixel, f.color) < 0.05f;
        shown += ok;
        if (!ok)
            misses += "tile " + std::to_string(f.x) + "," + std::to_string(f.y) + " reads " +
                      std::to_string(pixel[0]) + " " + std::to_string(pixel[1]) + " " +
                      std::to_string(pixel[2]) + "\n";
    }
    ASSERT_GE(open, 6) << "tiles the board leaves uncovered";
    EXPECT_GE(shown * 10, open * 9) << shown << " of " << open << " open tiles show\n" << misses;
}

// Under a display: the board is framed to the space between the HUD and the booster bar. The
// largest level's long board fills most of that height on a phone held upright (it turns a
// quarter for it) and on a landscape screen; the smallest level's near-square board fills most of
// the width upright. Neither reaches under the HUD or the booster bar.
TEST(LevelScreenshot, TheBoardFillsTheSpaceBetweenTheHudAndTheBoosterBar) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    struct Case {
        int level, width, height;
        const char* fills;  // "height" of the band or "width" of the screen
    } cases[] = {
        {20, 540, 960, "height"},
        {20, 1280, 720, "height"},
        {1, 540, 960, "width"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("level {} at {}x{}", c.level, c.width, c.height));
        Shot shot(fmt::format("framing_shot_{}_{}", c.level, c.width));
        std::string size = fmt::format(" --size {}x{}", c.width, c.height);
        if (c.level > 2) {
            if (auto store = shot.Store()) store->SetInt("Level", c.level - 1);
            // Play at home, as the recorded scripts press it, and the level a while later
            shot.Take("--frames 480 --input-script " + shot.Write("298 tap 0.5 0.20833 norm\n") + size);
        } else {
            shot.Take("--frames 300" + size);
        }
        ASSERT_NE(shot.picture.surface, nullptr);
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const auto& p : ReadProbe(shot.probe)) {
            if (p.kind != "conveyor") continue;
            x0 = std::min(x0, p.sx), y0 = std::min(y0, p.sy), x1 = std::max(x1, p.sx),
            y1 = std::max(y1, p.sy);
        }
        ASSERT_LT(x0, x1) << "no track drawn";
        // the HUD's pills at the top, the booster slots at the bottom
        int hud = c.height, bar = 0;
        for (const auto& d : ReadDrawn(shot.probe)) {
            if (d.kind != "image") continue;
            if (d.what == "Sprites/Level/Pill") hud = std::min(hud, d.y0);
            if (d.what.rfind("Sprites/Boosters/Background", 0) == 0) bar = std::max(bar, d.y1);
        }
        ASSERT_LT(bar, hud) << "the HUD and the booster bar are drawn";
        EXPECT_GT(y0, bar) << "the track stays above the booster bar";
        EXPECT_LT(y1, hud) << "the track stays under the HUD";
        EXPECT_GE(x0, 0);
        EXPECT_LE(x1, c.width);
        // the track's middle line; its drawn width adds to it
        float filled = std::string(c.fills) == "height" ? (y1 - y0) / static_cast<float>(hud - bar)
                                                        : (x1 - x0) / static_cast<float>(c.width);
        EXPECT_GE(filled, 0.55f) << "the track spans " << filled << " of the " << c.fills;
    }
}

// Level 20 won from its script with the battle pass running: back home, the keys it earned hop
// from beside the pass's entry into it.
TEST(LevelScreenshot, TheBattlePassKeysOfAWinFlyIntoTheirHomeEntry) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    Shot shot("keys_shot");
    ShootOutcome(shot, 19, "level_20_win.txt", 1331, {{1031, "tap button Continue"}});
    const auto& picture = shot.picture;
    ASSERT_NE(picture.surface, nullptr);
    // the first key waits 225 layout units right of the entry (drawn at half size), level with its icon
    constexpr std::array<float, 3> kKey{0.957f, 0.706f, 0.102f};
    EXPECT_TRUE(Near(picture.At(185, 762), kKey));
    EXPECT_TRUE(Near(picture.At(175, 767), kKey));
}

// Under a display: with the blocks riding in their slots (remote BlockPhysicsConfig Type 0), the
// fourth level's settled runs show on the track as stretched blocks in their colours.
TEST(LevelScreenshot, SlotModeRunsAreDrawnOnTheTrackInTheirColours) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    Shot shot("slot_mode_shot");
    if (auto store = shot.Store()) store->SetInt("Level", 3);
    auto levels = std::filesystem::path(TIDEWIND_TEST_DATA_DIR) / "levels";
    // past the recorded win's third tap, with two runs on the track
    shot.Take("--frames 1000 --seed 1 --remote-config " + (levels / "slot_mode_remote_config.json").string() +
              " --input-script " + (levels / "level_04_slot_win.txt").string());
    ASSERT_NE(shot.picture.surface, nullptr);
    int pieces = 0, shown = 0;
    for (auto& p : ReadProbe(shot.probe)) {
        if (p.kind != "slotrun") continue;
        ++pieces;
        auto pixel = shot.picture.At(static_cast<int>(std::lround(p.sx)), static_cast<int>(std::lround(p.sy)));
        if (Angle(pixel, p.color) < 0.1f) ++shown;
    }
    EXPECT_GT(pieces, 0) << "no stretched block drawn";
    EXPECT_GT(shown * 2, pieces) << shown << " of " << pieces << " pieces show their colour";
}
