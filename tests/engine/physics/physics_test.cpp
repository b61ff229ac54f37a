/*
 * Checks raycasts, body motion, trigger events and the link between colliders and bodies by
 * building small scenes and stepping the simulation by hand. Tests change transforms or bodies,
 * call Physics::Simulate, then read the result back from the transforms; one goes through the
 * frame loop to see where in a frame the step falls. The frame loop, the scenes and the physics
 * world are shared by the whole process, so the fixture resets all three before and after each
 * test. Expected numbers follow from shape sizes and step lengths, with a wider tolerance where a
 * contact has to settle.
 */
#include "engine/physics/physics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/object/game_object.h"
#include "engine/render/mesh.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"

using namespace tidewind::engine;

namespace {

// Also called in the middle of tests that build a scene twice, so that the second pass inherits
// neither objects nor simulation state from the first.
void ResetAll() {
    FrameLoop::Main().Reset();
    SceneManager::Reset();
    Physics::Reset();
}

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }

    // The size is the full edge length around the centre: a unit box at z = 5 has its near face at
    // 4.5.
    static GameObject* Box(Vector3 at, Vector3 size = Vector3::one(), int layer = 0) {
        auto* go = GameObject::Create("Box");
        go->transform()->SetPosition(at);
        go->SetLayer(layer);
        go->AddComponent<BoxCollider>()->size = size;
        return go;
    }
    static GameObject* Ball(Vector3 at, float radius = 0.5f) {
        auto* go = GameObject::Create("Ball");
        go->transform()->SetPosition(at);
        go->AddComponent<SphereCollider>()->radius = radius;
        return go;
    }
};

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(PhysicsTest, LayerMaskNames) {
    EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
    EXPECT_EQ(LayerMask::NameToLayer("NoSuchLayer"), -1);
    LayerMask::SetLayerName(5, "Board");
    EXPECT_EQ(LayerMask::NameToLayer("Board"), 5);
    EXPECT_EQ(LayerMask::LayerToName(5), "Board");
    // Bits 0 and 5 give 1 + 32 = 33. The unknown name, whose index is -1, adds nothing.
    EXPECT_EQ(LayerMask::GetMask({"Default", "Board", "NoSuchLayer"}), 1 | 1 << 5);
}

TEST_F(PhysicsTest, RaycastFindsTheNearestColliderOnTheMaskedLayers) {
    auto* far = Box({0, 0, 10});
    auto* nearUi = Box({0, 0, 5}, Vector3::one(), 5);
    auto* ball = Ball({0, 0, 20}, 1);
    Ray ray({0, 0, 0}, {0, 0, 1});
    RaycastHit hit;

    // ~0 sets each bit of the mask, so no layer is filtered out.
    ASSERT_TRUE(Physics::Raycast(ray, hit, 100, ~0));
    EXPECT_EQ(hit.transform(), nearUi->transform());
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    ExpectNear(hit.point, {0, 0, 4.5f});
    ExpectNear(hit.normal, {0, 0, -1});

    // The nearer box is on layer 5, outside this mask, so the ray passes through it to the one at
    // z = 10.
    ASSERT_TRUE(Physics::Raycast(ray, hit, 100, LayerMask::GetMask({"Default"})));
    EXPECT_EQ(hit.collider->gameObject(), far);

    // Out of reach, switched off, or a trigger: nothing there.
    EXPECT_FALSE(Physics::Raycast(ray, hit, 4, ~0));
    far->SetActive(false);
    nearUi->GetComponent<BoxCollider>()->isTrigger = true;
    ASSERT_TRUE(Physics::Raycast(ray, hit, 100, ~0));
    EXPECT_EQ(hit.collider->gameObject(), ball);
    // The ball's centre is at 20 and its radius is 1, so the ray meets it at 19.
    EXPECT_NEAR(hit.distance, 19.0f, 1e-3f);
    ball->GetComponent<SphereCollider>()->SetEnabled(false);
    EXPECT_FALSE(Physics::Raycast(ray, hit, 100, ~0));
}

TEST_F(PhysicsTest, RaycastFollowsPoseScaleAndCenterAndBreaksTiesByAge) {
    auto* box = Box({0, 0, 0});
    box->transform()->SetLocalScale({2, 2, 2});
    box->GetComponent<BoxCollider>()->center = {0, 1, 0};  // scaled: the box spans y 1..3
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({0, 10, 0}, {0, -1, 0}), hit, 100, ~0));
    // The scaled centre is at y = 2 and the scaled half height is 1, so the top is at 3.
    EXPECT_NEAR(hit.point.y, 3.0f, 1e-3f);

    // Two identical boxes: the older one answers, every time.
    auto* first = Box({5, 0, 0});
    Box({5, 0, 0});
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Physics::Raycast(Ray({5, 10, 0}, {0, -1, 0}), hit, 100, ~0));
        EXPECT_EQ(hit.collider->gameObject(), first);
    }
}

TEST_F(PhysicsTest, RaycastHitsAMeshCollider) {
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}});
    // Both triangles are wound so that the cross product of their first two edges from vertex 0
    // points to +y, towards the rays coming from above.
    mesh->SetTriangles({0, 2, 1, 0, 3, 2});
    auto* go = GameObject::Create("Floor");
    go->transform()->SetPosition({0, 1, 0});
    go->AddComponent<MeshCollider>()->sharedMesh = mesh;
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({1, 5, 1}, {0, -1, 0}), hit, 100, ~0));
    EXPECT_NEAR(hit.distance, 4.0f, 1e-3f);
    // The floor ends at x = 5, so a ray at x = 8 misses it.
    EXPECT_FALSE(Physics::Raycast(Ray({8, 5, 1}, {0, -1, 0}), hit, 100, ~0));
}

TEST_F(PhysicsTest, DynamicBodyFallsOntoStaticFloorAndWritesItsPoseBack) {
    // Its top face is at y = -0.5 + 0.5 = 0, so a ball of radius 0.5 comes to rest with its centre
    // at 0.5.
    Box({0, -0.5f, 0}, {20, 1, 20});
    auto* ball = Ball({0, 3, 0});
    auto* body = ball->AddComponent<Rigidbody>();
    auto* ghost = Ball({5, 3, 0});
    // At x = 5 the ghost is still above the floor, which reaches to x = 10, so falling below it
    // proves that the contact was ignored.
    ghost->AddComponent<Rigidbody>()->detectCollisions = false;
    // 150 steps of 0.02 are 3 simulated seconds, enough to fall and settle.
    for (int i = 0; i < 150; ++i) Physics::Simulate(0.02f);
    EXPECT_NEAR(ball->transform()->position().y, 0.5f, 0.05f);
    EXPECT_LT(ghost->transform()->position().y, -5.0f);  // touches nothing
    ExpectNear(body->position(), ball->transform()->position());

    // Moving the transform from outside teleports the body.
    ball->transform()->SetPosition({3, 5, 0});
    Physics::Simulate(0.02f);
    EXPECT_NEAR(ball->transform()->position().x, 3.0f, 1e-3f);
    // A single step of falling barely lowers the ball from 5. A much lower value would mean that
    // the old pose or speed had been kept.
    EXPECT_GT(ball->transform()->position().y, 4.9f);
}

TEST_F(PhysicsTest, GravityDragImpulseAndSpeedLimit) {
    auto* ball = Ball({0, 0, 0});
    auto* body = ball->AddComponent<Rigidbody>();
    body->useGravity = false;
    body->mass = 2;
    body->AddForce({4, 0, 0}, ForceMode::Impulse);
    // An impulse changes the velocity at once, before any step, by 4 / 2 = 2.
    ExpectNear(body->velocity(), {2, 0, 0});
    Physics::Simulate(0.02f);
    ExpectNear(body->velocity(), {2, 0, 0}, 1e-4f);
    // One step at constant speed covers 2 * 0.02 = 0.04.
    EXPECT_NEAR(ball->transform()->position().x, 0.04f, 1e-4f);

    body->drag = 5;
    Physics::Simulate(0.02f);
    // Drag divides the speed by 1 + 5 * 0.02 = 1.1, giving about 1.818. Multiplying by 1 - 0.1
    // would give 1.8, which the tolerance tells apart.
    EXPECT_NEAR(body->velocity().x, 2.0f / 1.1f, 1e-3f);

    body->drag = 0;
    body->maxLinearVelocity = 1;
    body->AddForce({100, 0, 0}, ForceMode::Force);
    Physics::Simulate(0.02f);
    // The force alone adds 100 / 2 * 0.02 = 1 to a speed of about 1.818, so only the limit can
    // bring the result down to 1.
    EXPECT_NEAR(body->velocity().magnitude(), 1.0f, 1e-4f);

    body->useGravity = true;
    body->maxLinearVelocity = 1e6f;
    body->SetVelocity(Vector3::zero());
    Physics::SetGravity({0, -10, 0});
    Physics::Simulate(0.1f);
    // Gravity is an acceleration: -10 * 0.1 = -1, whatever the mass of 2.
    EXPECT_NEAR(body->velocity().y, -1.0f, 1e-3f);
}

TEST_F(PhysicsTest, KinematicBodyFollowsItsTransformAndPushesDynamicOnes) {
    // Without gravity, the ball can only move because something pushes it.
    Physics::SetGravity(Vector3::zero());
    auto* pusher = Box({-2, 0, 0});
    auto* kinematic = pusher->AddComponent<Rigidbody>();
    kinematic->isKinematic = true;
    auto* ball = Ball({0, 0, 0});
    ball->AddComponent<Rigidbody>();
    for (int i = 0; i < 40; ++i) {
        pusher->transform()->Translate({0.1f, 0, 0});
        Physics::Simulate(0.02f);
        ExpectNear(kinematic->position(), pusher->transform()->position());
    }
    EXPECT_NEAR(pusher->transform()->position().x, 2.0f, 1e-3f);
    // After 40 moves of 0.1 the pusher's front face is at 2.5. A ball that was pushed is ahead of
    // that, and one that was passed through would still be near 0.
    EXPECT_GT(ball->transform()->position().x, 2.4f);

    // The request is carried out by the next step, which also writes the new pose into the
    // transform.
    kinematic->MovePosition({-5, 0, 0});
    Physics::Simulate(0.02f);
    ExpectNear(pusher->transform()->position(), {-5, 0, 0});
}

// Writes down every trigger event it hears, with the names of both sides.
class Recorder : public Component, public ITriggerListener {
public:
    // Not owned. It must be set before the first step, since both callbacks write through it
    // without a check.
    std::vector<std::string>* log = nullptr;
    void OnTriggerEnter(Collider* other) override { log->push_back(name() + "+" + other->name()); }
    void OnTriggerExit(Collider* other) override { log->push_back(name() + "-" + other->name()); }
};

// Builds the scene from nothing on each call and returns the events in the order they were heard,
// so two calls can be compared entry by entry.
std::vector<std::string> RunTriggerScene() {
    ResetAll();
    Physics::SetGravity(Vector3::zero());
    std::vector<std::string> log;
    for (int t = 0; t < 3; ++t) {
        auto* wall = GameObject::Create("Wall" + std::to_string(t));
        wall->transform()->SetPosition({2.0f + 2 * t, 0, 0});
        auto* box = wall->AddComponent<BoxCollider>();
        box->isTrigger = true;
        // A ball moves 5 * 0.02 = 0.1 per step and overlaps a wall over 0.2 + 0.5 = 0.7 of travel,
        // so no step can jump across a wall.
        box->size = {0.2f, 4, 8};
        wall->AddComponent<Recorder>()->log = &log;
    }
    // Balls side by side that cross every wall, several in the same step.
    for (int b = 0; b < 6; ++b) {
        auto* ball = GameObject::Create("Ball" + std::to_string(b));
        // Balls 0 and 3, 1 and 4, 2 and 5 share an x and reach a wall in the same step, where the
        // order could vary. The z spacing of 1.2 is wider than a ball's 0.5, so they never touch.
        ball->transform()->SetPosition({-0.3f * (b % 3), 0, 1.2f * (b - 2.5f)});
        ball->AddComponent<SphereCollider>()->radius = 0.25f;
        auto* body = ball->AddComponent<Rigidbody>();
        body->useGravity = false;
        body->SetVelocity({5, 0, 0});
    }
    // 120 steps carry the rearmost ball from -0.6 to about 11.4, well past the last wall at 6, so
    // the exits are complete too.
    for (int i = 0; i < 120; ++i) Physics::Simulate(0.02f);
    return log;
}

TEST_F(PhysicsTest, TriggerEventsComeInTheSameOrderRunAfterRun) {
    auto first = RunTriggerScene();
    auto second = RunTriggerScene();
    // Each ball enters and leaves each of the three walls once.
    ASSERT_EQ(first.size(), 6u * 3u * 2u);
    EXPECT_EQ(first, second);
}

TEST_F(PhysicsTest, TriggersSeeKinematicBodiesButNotStandingColliders) {
    std::vector<std::string> log;
    auto* wall = GameObject::Create("Wall");
    auto* box = wall->AddComponent<BoxCollider>();
    box->isTrigger = true;
    wall->AddComponent<Recorder>()->log = &log;
    Ball({0, 0, 0})->SetName("Standing");
    auto* held = Ball({0, 0, 0});
    held->SetName("Held");
    held->AddComponent<Rigidbody>()->isKinematic = true;
    held->AddComponent<Recorder>()->log = &log;

    Physics::Simulate(0.02f);
    // Both sides of the pair hear the event, the trigger's object first. The standing ball
    // overlaps as well but has no body, so it causes none.
    EXPECT_EQ(log, (std::vector<std::string>{"Wall+Held", "Held+Wall"}));
    Physics::Simulate(0.02f);
    EXPECT_EQ(log.size(), 2u);  // still inside: no new enter

    held->transform()->SetPosition({0, 10, 0});
    Physics::Simulate(0.02f);
    EXPECT_EQ(log.back(), "Held-Wall");
}

TEST_F(PhysicsTest, FrameLoopStepsPhysicsAfterTheFixedCallbacks) {
    auto* ball = Ball({0, 10, 0});
    ball->AddComponent<Rigidbody>();
    float seenY = 0;
    FrameLoop::Main().AddCallback(PlayerLoopTiming::FixedUpdate, 0,
                                  [&] { seenY = ball->transform()->position().y; });
    // The frame and the fixed step have the same length, so the frame below contains one fixed
    // step.
    Time::SetFixedDeltaTime(0.01f);
    FrameLoop::Main().Step(0.01f);
    EXPECT_FLOAT_EQ(seenY, 10.0f);  // the callback ran before the step moved it
    EXPECT_LT(ball->transform()->position().y, 10.0f);
}

}  // namespace

namespace {

// The body a collider belongs to is remembered between steps; every change of the hierarchy
// or of the components on it must be seen.
TEST_F(PhysicsTest, AttachedBodyFollowsTheHierarchy) {
    auto* root = GameObject::Create("Root");
    auto* mid = GameObject::Create("Mid");
    mid->transform()->SetParent(root->transform(), false);
    auto* shape = GameObject::Create("Shape");
    shape->transform()->SetParent(mid->transform(), false);
    auto* collider = shape->AddComponent<SphereCollider>();
    EXPECT_EQ(collider->attachedRigidbody(), nullptr);

    auto* rootBody = root->AddComponent<Rigidbody>();
    EXPECT_EQ(collider->attachedRigidbody(), rootBody);
    auto* midBody = mid->AddComponent<Rigidbody>();
    EXPECT_EQ(collider->attachedRigidbody(), midBody);  // the nearest one
    mid->SetActive(false);
    EXPECT_EQ(collider->attachedRigidbody(), midBody);  // inactive ones count
    // mid is still inactive here, so the search has to pass it and go on up to the root.
    Object::DestroyImmediate(midBody);
    EXPECT_EQ(collider->attachedRigidbody(), rootBody);
    shape->transform()->SetParent(nullptr);
    EXPECT_EQ(collider->attachedRigidbody(), nullptr);
    shape->transform()->SetParent(mid->transform());
    EXPECT_EQ(collider->attachedRigidbody(), rootBody);
    Object::DestroyImmediate(rootBody);
    EXPECT_EQ(collider->attachedRigidbody(), nullptr);
}

// A kinematic body left standing is not placed again each step; moving it, or a collider on
// it, after it stood still must still reach the simulation.
TEST_F(PhysicsTest, AStandingKinematicBodyStillFollowsALaterMove) {
    for (bool moveChild : {false, true}) {
        SCOPED_TRACE(moveChild ? "its collider's object moves" : "the body's object moves");
        ResetAll();
        // The body and its shape sit on different objects, so either transform can move the shape,
        // and the two passes of the loop try one each.
        auto* go = GameObject::Create("Shelf");
        go->AddComponent<Rigidbody>()->isKinematic = true;
        auto* part = GameObject::Create("Board");
        part->transform()->SetParent(go->transform(), false);
        part->AddComponent<BoxCollider>()->size = {2, 1, 2};
        auto* ball = Ball({5, 2, 0});
        ball->AddComponent<Rigidbody>();
        // Lets the kinematic body stand still for three steps before the move, while the ball at x
        // = 5 is already falling.
        for (int i = 0; i < 3; ++i) Physics::Simulate(0.02f);
        (moveChild ? part : go)->transform()->SetLocalPosition({5, 0, 0});
        for (int i = 0; i < 150; ++i) Physics::Simulate(0.02f);
        // The board's top is at 0.5 and the ball's radius is 0.5, so it rests at 1.0. Had the move
        // been missed, it would fall past.
        EXPECT_NEAR(ball->transform()->position().y, 1.0f, 0.05f);
    }
}

TEST_F(PhysicsTest, BodiesRebuildWhenTheirCollidersComeAndGo) {
    Box({0, -0.5f, 0}, {20, 1, 20});
    auto* go = GameObject::Create("Body");
    go->transform()->SetPosition({0, 2, 0});
    auto* body = go->AddComponent<Rigidbody>();
    auto* sphere = go->AddComponent<SphereCollider>();
    Physics::Simulate(0.02f);
    // The only shape goes: the body leaves the simulation and stands still.
    Object::DestroyImmediate(sphere);
    // Read after the first step, which has already lowered the body a little from y = 2.
    Vector3 at = go->transform()->position();
    Physics::Simulate(0.02f);
    ExpectNear(go->transform()->position(), at);

    // A shape on a child, off the body's origin, makes it rest one unit higher.
    auto* child = GameObject::Create("Foot");
    child->transform()->SetParent(go->transform(), false);
    child->transform()->SetLocalPosition({0, -1, 0});
    child->AddComponent<BoxCollider>();
    EXPECT_EQ(child->GetComponent<BoxCollider>()->attachedRigidbody(), body);
    for (int i = 0; i < 150; ++i) Physics::Simulate(0.02f);
    // The box centre hangs 1 below the body's origin and its half height is 0.5, so the origin
    // rests at 1.5.
    EXPECT_NEAR(go->transform()->position().y, 1.5f, 0.05f);
    ExpectNear(child->transform()->position(), go->transform()->position() + Vector3{0, -1, 0});
}

}  // namespace
