/*
 * Lays out one text, places it in a hand-built render frame, writes the probe file and reads back
 * its text line. The box printed there must match the laid-out glyph vertices mapped to the
 * screen, not just the item's rectangle. The scene is reset at both ends because the camera lives
 * in it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/object/game_object.h"
#include "engine/render/camera.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/font_library.h"
#include "engine/ui/text_layout.h"
#include "game/render_probe.h"
#include "support/private_data_dir.h"

namespace tidewind {
namespace {

// A drawn text shows in the probe as the box its glyphs cover on the screen, so a window
// test can look for ink exactly there.
TEST(RenderProbeTest, TextsAreListedWithTheBoxOfTheirGlyphs) {
    if (engine::Fonts::Resolve("Default").empty()) GTEST_SKIP() << "no font";
    engine::SceneManager::Reset();
    auto* camera = engine::GameObject::Create("Camera")->AddComponent<engine::Camera>();
    engine::RenderFrame frame;
    frame.width = 540;
    frame.height = 960;
    engine::CameraPass pass;
    pass.camera = camera;
    frame.cameras.push_back(pass);
    engine::TextInfo info;
    engine::TextLayoutSettings s;
    s.text = "Loading";
    s.size = {200, 50};
    s.fontSize = 30;
    engine::LayoutText(s, info);
    engine::CanvasItem item;
    item.kind = engine::CanvasItemKind::Text;
    // The rectangle drawn twice its size, from (100, 300).
    item.corners[0] = {100, 300};
    // With the other corners this spans 400 by 100 for a local size of 200 by 50, so both axes
    // scale by 2.
    item.corners[1] = {100, 400};
    item.corners[2] = {500, 400};
    item.corners[3] = {500, 300};
    item.localSize = {200, 50};
    item.text = "Loading";
    // Only the address is stored, so info has to outlive the probe call.
    item.textInfo = &info;
    frame.canvas.push_back(item);

    auto path = (tidewind::test::ScratchDir("probe_text") / "probe_text.txt").string();
    ASSERT_TRUE(WriteRenderProbe(path, frame));
    std::ifstream in(path);
    std::string line, found;
    while (std::getline(in, line))
        if (line.rfind("text ", 0) == 0) found = line;
    ASSERT_FALSE(found.empty());
    // Skips the five characters of "text " to reach the four box numbers.
    std::istringstream fields(found.substr(5));
    int x0, y0, x1, y1;
    ASSERT_TRUE(fields >> x0 >> y0 >> x1 >> y1);
    EXPECT_NE(found.find("\"Loading\""), std::string::npos);
    float minX = 1e9f, maxX = -1e9f;
    for (auto& v : info.vertices) minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
    // A local x of 10 lands at 100 + 2 * 10 = 120; the tolerance leaves one pixel for whole-number
    // output.
    EXPECT_NEAR(x0, 100 + 2 * minX, 1.01f);
    EXPECT_NEAR(x1, 100 + 2 * maxX, 1.01f);
    EXPECT_GE(y0, 300);
    EXPECT_LE(y1, 400);
    EXPECT_GT(y1 - y0, 30);  // capital height at twice 30 px
    engine::SceneManager::Reset();
}

}  // namespace
}  // namespace tidewind
