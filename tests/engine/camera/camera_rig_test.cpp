/*
 * Builds small scenes of points, virtual cameras and a real camera, and checks where the real
 * camera ends up. A target group turns its members into a bounding box, the framing places the
 * virtual camera so that the box fits the screen, and the brain copies the pose and field of view
 * of the chosen virtual camera to the real one. Some tests drive the brain by hand with
 * ManualUpdate, others step the frame loop to check timing and blends. The framing results are
 * measured by projecting the box's corners through the real camera.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/camera/camera_brain.h"
#include "engine/camera/group_framing.h"
#include "engine/camera/target_group.h"
#include "engine/camera/virtual_camera.h"
#include "engine/object/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"

namespace tidewind::engine {
namespace {

// The screen size is fixed since framing depends on its shape: 540 by 960 is a tall picture with a
// width-to-height ratio of 0.5625. Scene and frame loop are shared, so both are reset around each
// test.
struct CameraRigTest : ::testing::Test {
    void SetUp() override {
        FrameLoop::Main().Reset();
        SceneManager::Reset();
        Screen::SetResolution(540, 960);
        FrameLoop::Main().Step(1.0f / 60);
    }
    void TearDown() override {
        SceneManager::Reset();
        FrameLoop::Main().Reset();
    }
    // The returned transform belongs to a scene object, so it is good until that object is
    // destroyed or the scene is reset.
    Transform* Point(Vector3 p) {
        auto* t = GameObject::Create("Point")->transform();
        t->SetPosition(p);
        return t;
    }
    // The brain's camera with a framed rig of the four points, seen from 62 degrees down.
    struct Rig {
        // Plain pointers into the scene: none of them may be used once its object has been
        // destroyed.
        Camera* camera;
        CameraBrain* brain;
        VirtualCamera* view;
        CameraTargetGroup* group;
        CameraGroupFraming* framing;
    };
    // Real camera and brain sit on one object; virtual camera, group and framing on another. Each
    // point joins the group with weight 1 and the given radius.
    Rig MakeRig(std::initializer_list<Vector3> points, float radius = 0) {
        Rig r;
        auto* real = GameObject::Create("Main Camera");
        r.camera = real->AddComponent<Camera>();
        r.brain = real->AddComponent<CameraBrain>();
        auto* go = GameObject::Create("Level Camera");
        go->transform()->SetRotation(Quaternion::Euler(62, 0, 0));
        r.view = go->AddComponent<VirtualCamera>();
        r.group = go->AddComponent<CameraTargetGroup>();
        r.framing = go->AddComponent<CameraGroupFraming>();
        r.framing->TargetGroup = r.group;
        for (auto p : points) r.group->AddMember(Point(p), 1, radius);
        return r;
    }
    // The viewport box of the group's corners as the real camera sees them.
    static Rect ViewportBox(const Camera& camera, const Bounds& b) {
        // The limits start inside out, so the first corner replaces all four.
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (int i = 0; i < 8; ++i) {
            // The three bits of i pick the high or low side on x, y and z, which visits all eight
            // corners: i = 5, binary 101, takes max x, min y and max z.
            Vector3 c{i & 1 ? b.max().x : b.min().x, i & 2 ? b.max().y : b.min().y,
                      i & 4 ? b.max().z : b.min().z};
            Vector3 v = camera.WorldToViewportPoint(c);
            x0 = std::min(x0, v.x), x1 = std::max(x1, v.x), y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
};

TEST_F(CameraRigTest, TargetGroupBoxCountsRadiiAndSkipsWeightlessOrGoneMembers) {
    auto* group = GameObject::Create("Group")->AddComponent<CameraTargetGroup>();
    // Updating a group without members must work and leave it empty.
    group->DoUpdate();
    EXPECT_TRUE(group->IsEmpty());
    group->AddMember(Point({-3, 0, 0}), 1, 1);
    group->AddMember(Point({5, 0, 8}), 1, 1);
    auto* far = Point({100, 0, 0});
    // Weight 0 keeps this point out of the box; counted, it would push max x to 101.
    group->AddMember(far, 0, 1);
    auto* gone = Point({-50, 0, 0});
    group->AddMember(gone, 1, 1);
    group->AddMember(gone, 1, 1);  // once only
    // Two plain points, the weightless one and the one about to be destroyed: the repeated add did
    // not count.
    EXPECT_EQ(group->Targets().size(), 4u);
    Object::DestroyImmediate(gone->gameObject());
    group->DoUpdate();
    EXPECT_FALSE(group->IsEmpty());
    // The spheres of radius 1 around (-3, 0, 0) and (5, 0, 8) span x from -4 to 6, y from -1 to 1
    // and z from -1 to 9.
    EXPECT_EQ(group->BoundingBox().min(), (Vector3{-4, -1, -1}));
    EXPECT_EQ(group->BoundingBox().max(), (Vector3{6, 1, 9}));
}

TEST_F(CameraRigTest, FramingFitsTheGroupCentredAlongItsTighterAxis) {
    // wide board on a tall screen: the width is the tight axis
    for (float size : {1.0f, 0.8f}) {
        auto rig = MakeRig({{-3, 0, -2}, {5, 0, -2}, {-3, 0, 8}, {5, 0, 8}}, 1);
        rig.framing->FramingSize = size;
        rig.brain->ManualUpdate();
        EXPECT_EQ(rig.brain->ActiveVirtualCamera(), rig.view);
        auto box = ViewportBox(*rig.camera, rig.group->BoundingBox());
        // What the framing size leaves over is split between both sides: a size of 0.8 gives a
        // margin of 0.1, so the box should run from 0.1 to 0.9 of the width.
        float margin = (1 - size) / 2;
        EXPECT_NEAR(box.x, margin, 1e-3f) << size;
        EXPECT_NEAR(box.x + box.width, 1 - margin, 1e-3f) << size;
        EXPECT_GE(box.y, margin - 1e-3f);
        EXPECT_LE(box.y + box.height, 1 - margin + 1e-3f);
        EXPECT_NEAR(box.y, 1 - (box.y + box.height), 1e-3f) << "centred up and down too";
        EXPECT_LT((rig.camera->transform()->forward() - rig.view->transform()->forward()).magnitude(), 1e-5f)
            << "the framing keeps the rotation";
        // Clears this pass's cameras, so that the next size is tested with one virtual camera in
        // the scene.
        Object::DestroyImmediate(rig.camera->gameObject());
        Object::DestroyImmediate(rig.view->gameObject());
    }
}

TEST_F(CameraRigTest, CenterOffsetMovesThePictureByScreenSizes) {
    auto rig = MakeRig({{0, 0, 0}, {4, 0, 4}});
    rig.brain->ManualUpdate();
    auto centred = ViewportBox(*rig.camera, rig.group->BoundingBox());
    // The offset counts in screen sizes, so 1 on x moves the picture by a full viewport width and
    // leaves y as it was.
    rig.framing->CenterOffset = {1, 0};
    rig.brain->ManualUpdate();
    auto moved = ViewportBox(*rig.camera, rig.group->BoundingBox());
    EXPECT_NEAR(moved.x, centred.x + 1, 1e-3f) << "one screen width to the right: out of view";
    EXPECT_NEAR(moved.y, centred.y, 1e-3f);
}

TEST_F(CameraRigTest, BrainFollowsTheLiveCameraOfHighestPriority) {
    auto rig = MakeRig({{0, 0, 0}, {2, 0, 2}});
    auto* other = GameObject::Create("Other")->AddComponent<VirtualCamera>();
    other->transform()->SetPosition({0, 50, 0});
    other->FieldOfView = 25;
    // Higher than the rig camera's priority, so this one takes over position and field of view
    // together.
    other->Priority = 20;
    rig.brain->ManualUpdate();
    EXPECT_EQ(rig.brain->ActiveVirtualCamera(), other);
    EXPECT_EQ(rig.camera->transform()->position(), (Vector3{0, 50, 0}));
    EXPECT_FLOAT_EQ(rig.camera->fieldOfView, 25);

    other->SetEnabled(false);
    rig.brain->ManualUpdate();
    EXPECT_EQ(rig.brain->ActiveVirtualCamera(), rig.view) << "a disabled camera is not live";

    // equal priorities: the one that went live last
    other->Priority = rig.view->Priority;
    other->SetEnabled(true);
    rig.brain->ManualUpdate();
    EXPECT_EQ(rig.brain->ActiveVirtualCamera(), other);

    // With both virtual cameras destroyed the brain must drop its pointer to the last active one
    // and leave the real camera where it stands.
    Object::DestroyImmediate(other->gameObject());
    Object::DestroyImmediate(rig.view->gameObject());
    Vector3 kept = rig.camera->transform()->position();
    rig.brain->ManualUpdate();
    EXPECT_EQ(rig.brain->ActiveVirtualCamera(), nullptr);
    EXPECT_EQ(rig.camera->transform()->position(), kept) << "no live camera: the camera stays";
}

TEST_F(CameraRigTest, BrainRunsAfterTheFrameUpdates) {
    auto rig = MakeRig({{0, 0, 0}, {2, 0, 2}});
    FrameLoop::Main().Step(1.0f / 60);
    // ManualUpdate is not called here: a single step must both frame the group and copy the
    // result. If the brain ran first, the real camera would lag a frame behind.
    EXPECT_EQ(rig.camera->transform()->position(), rig.view->transform()->position());
    Vector3 before = rig.camera->transform()->position();
    rig.group->Targets()[1].target.Get()->SetPosition({20, 0, 20});
    FrameLoop::Main().Step(1.0f / 60);
    EXPECT_NE(rig.camera->transform()->position(), before) << "the framing follows moving targets";
}

// A camera that asks for a blend is eased to and away from over its time; one that does not cuts.
TEST_F(CameraRigTest, BrainBlendsToAndFromACameraThatAsksForIt) {
    auto rig = MakeRig({{0, 0, 0}, {2, 0, 2}});
    auto step = [](int frames) {
        for (int i = 0; i < frames; ++i) FrameLoop::Main().Step(1.0f / 60);
    };
    step(1);
    Vector3 scene = rig.view->transform()->position();
    ASSERT_EQ(rig.camera->transform()->position(), scene) << "the first camera cuts in";
    ASSERT_FALSE(rig.brain->IsBlending());

    // Sits 30 units above the scene camera, so the height alone tells how far the blend has come.
    // Half a second is 30 steps of 1/60.
    auto* booster = GameObject::Create("Booster Camera")->AddComponent<VirtualCamera>();
    booster->transform()->SetPosition(scene + Vector3{0, 30, 0});
    booster->FieldOfView = 20;
    booster->Priority = 20;
    booster->BlendSeconds = 0.5f;
    auto height = [&] { return rig.camera->transform()->position().y; };
    step(1);
    EXPECT_TRUE(rig.brain->IsBlending());
    EXPECT_GT(height(), scene.y);
    // Even at a steady speed one step of 30 would move the camera by just 1 unit, so the bound of
    // 15 mainly rules out a cut.
    EXPECT_LT(height(), scene.y + 15) << "eased: the first frame moves little";
    EXPECT_GT(rig.camera->fieldOfView, 20);
    // Makes 15 steps in total, 0.25 of the 0.5 seconds, so the camera should be near 15 of the 30
    // units.
    step(14);
    EXPECT_NEAR(height(), scene.y + 15, 1.5f) << "half way at half the time";
    // Reaches 31 steps, one more than the blend needs, which leaves room for rounding in the
    // summed step times.
    step(16);
    EXPECT_FALSE(rig.brain->IsBlending());
    EXPECT_EQ(rig.camera->transform()->position(), booster->transform()->position());
    EXPECT_FLOAT_EQ(rig.camera->fieldOfView, 20);

    // Drops it below the scene camera. That camera sets no blend time, so the way back takes its
    // half second from the camera being left.
    booster->Priority = -1;
    step(1);
    EXPECT_TRUE(rig.brain->IsBlending()) << "leaving it blends back too";
    EXPECT_GT(height(), scene.y + 15);
    step(30);
    EXPECT_FALSE(rig.brain->IsBlending());
    EXPECT_EQ(rig.camera->transform()->position(), scene);
    EXPECT_FLOAT_EQ(rig.camera->fieldOfView, rig.view->FieldOfView);

    auto* plain = GameObject::Create("Plain Camera")->AddComponent<VirtualCamera>();
    plain->transform()->SetPosition({5, 5, 5});
    plain->Priority = 30;
    step(1);
    EXPECT_FALSE(rig.brain->IsBlending());
    EXPECT_EQ(rig.camera->transform()->position(), (Vector3{5, 5, 5})) << "no blend asked: a cut";
}

}  // namespace
}  // namespace tidewind::engine
