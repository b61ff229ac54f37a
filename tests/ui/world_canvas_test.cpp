/*
 * Checks that a world canvas finds images by role through the view on its own object, and how it
 * answers when a role or an entity is absent.
 */
#include <gtest/gtest.h>

#include "engine/log/log.h"
#include "ui/world/world_canvas_base.h"
#include "ui_fixture.h"

namespace tidewind {
namespace {
// Adds nothing, so the test sees the base class's behaviour alone.
struct CounterCanvas : WorldCanvasBase {};

TEST_F(UiFixture, WorldCanvasReachesTheImagesOfItsTreeByRole) {
    auto* go = Spawn(
        {{"name", "Counter"},
         {"components",
          {{{"type", "StatefulComponent"}, {"images", {{{"role", "Icon"}, {"image", {{"ref", "Icon"}}}}}}}}},
         {"children", {{{"name", "Icon"}, {"components", {{{"type", "Image"}}}}}}}});
    // Outside any scene scope the view stays uninjected, which a canvas can live with.
    auto* canvas = go->AddComponent<CounterCanvas>();
    auto* icon = go->transform()->Find("Icon")->gameObject()->GetComponent<engine::Image>();
    EXPECT_EQ(canvas->GetImage(ImageRole::Icon), icon);
    // Capture must begin before the failing lookup, which returns null and logs an error naming
    // the role.
    engine::LogCapture log;
    EXPECT_EQ(canvas->GetImage(ImageRole::Background), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Background"));
    EXPECT_EQ(canvas->EntityID(), -1);
}
}  // namespace
}  // namespace tidewind
