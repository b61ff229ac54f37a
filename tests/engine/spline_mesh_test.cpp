/*
 * Builds a band mesh along a spline and measures it through its bounds and vertex count. Settings
 * and points are changed between frames, and each frame step brings the mesh up to date with them.
 * The object stands away from the origin, so the numbers also show that world points are turned
 * into local ones.
 */
#include "engine/spline/spline_mesh.h"

#include <gtest/gtest.h>

#include "engine/object/game_object.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_manager.h"
#include "engine/spline/spline.h"
#include "engine/time/frame_loop.h"

namespace tidewind::engine {

TEST(SplineMeshTest, BandFollowsThePathItsClipAndItsRebuilds) {
    FrameLoop::Main().Reset();
    SceneManager::Reset();
    auto* go = GameObject::Create("Track");
    // With the object at x 10, a path from world x 0 to 4 spans -10 to -6 in the mesh.
    go->transform()->SetPosition({10, 0, 0});
    auto* spline = go->AddComponent<Spline>();
    spline->SetType(SplineType::Linear);
    spline->SetPoints({{{0, 0, 0}}, {{4, 0, 0}}}, SplineSpace::World);
    auto* band = go->AddComponent<SplineMesh>();
    band->Width = 1;
    band->Height = 0.25f;
    band->SampleSpacing = 1;
    FrameLoop::Main().Step(1.0f / 60);
    // Fetched once and read after every later step: rebuilds change this same mesh in place.
    auto* mesh = go->GetComponent<MeshFilter>()->sharedMesh.get();
    ASSERT_EQ(mesh, band->GetMesh().get());
    ASSERT_EQ(mesh->vertexCount(), 5 * 6) << "a ring a unit along a path of 4";
    // in the object's space, top corners half a width either side of the path, sides going down
    Bounds b = mesh->bounds();
    EXPECT_NEAR(b.min().x, -10, 1e-4f);
    EXPECT_NEAR(b.max().x, -6, 1e-4f);
    EXPECT_NEAR(b.size().z, 1, 1e-4f);
    EXPECT_NEAR(b.min().y, -0.25f, 1e-4f);
    EXPECT_NEAR(b.max().y, 0, 1e-4f);
    EXPECT_NEAR(mesh->normals()[0].y, 1, 1e-4f) << "the top faces up";

    // Half of 4 is 2, and 2 - 10 gives -8.
    band->SetClipRange(0, 0.5);
    FrameLoop::Main().Step(1.0f / 60);
    EXPECT_NEAR(mesh->bounds().max().x, -8, 1e-4f) << "clipped to the first half";
    band->SetClipRange(0, 0);
    FrameLoop::Main().Step(1.0f / 60);
    EXPECT_EQ(mesh->vertexCount(), 0) << "clipped to nothing";

    band->SetClipRange(0, 1);
    // The end moves to world x 8, so -2 locally.
    spline->SetPoints({{{0, 0, 0}}, {{8, 0, 0}}}, SplineSpace::World);
    FrameLoop::Main().Step(1.0f / 60);
    EXPECT_NEAR(mesh->bounds().max().x, -2, 1e-4f) << "follows the path's change";
    SceneManager::Reset();
    FrameLoop::Main().Reset();
}

}  // namespace tidewind::engine
