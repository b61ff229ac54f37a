/*
 * Drives game objects, transforms and components through hierarchy changes, activation and
 * destruction, and checks what they report afterwards. Tests build their objects by hand and,
 * where callbacks matter, advance the shared frame loop by whole frames. Recorder components
 * append tagged callback names to a journal vector owned by the test, so the order across several
 * objects can be compared as one list. Clearing the journal between phases limits the next
 * expected list to what happened since. Handles stand in for raw pointers where a test asks about
 * an object after its end.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"
#include "support/fresh_scene.h"

using namespace tidewind::engine;

namespace {
// Expectations such as a root count of 0 or a null FindObjectOfType hold only when no object of an
// earlier test is left in the scene.
struct ObjectTest : tidewind::test::FreshSceneTest {};

// Compares per axis with an absolute tolerance, because a 90° turn leaves tiny remainders where
// the exact result is 0.
void ExpectNear(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// Writes every callback it receives into a shared journal.
struct Recorder : Component {
    // Not owned. It is null until after AddComponent has returned, so the Awake and OnEnable that
    // run inside AddComponent on an active object are not recorded.
    std::vector<std::string>* journal = nullptr;
    std::string tag;
    int updates = 0;
    void Note(const char* what) {
        if (journal) journal->push_back(tag + ":" + what);
    }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override {
        // Counts each call but notes only the first, so two frames give updates == 2 and a single
        // "Update" entry.
        ++updates;
        if (updates == 1) Note("Update");
    }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
};

Recorder* AddRecorder(GameObject* go, std::vector<std::string>& journal, std::string tag) {
    auto* r = go->AddComponent<Recorder>();
    r->journal = &journal;
    r->tag = std::move(tag);
    return r;
}
}  // namespace

TEST_F(ObjectTest, WorldPoseFollowsTheHierarchy) {
    auto* parent = GameObject::Create("parent")->transform();
    auto* child = GameObject::Create("child")->transform();
    child->SetParent(parent, false);
    parent->SetLocalPosition({10, 0, 0});
    parent->SetLocalRotation(Quaternion::Euler(0, 90, 0));
    parent->SetLocalScale({2, 2, 2});
    child->SetLocalPosition({0, 0, 1});

    // (0,0,1) scaled by 2, turned 90° about y lands on +x.
    ExpectNear(child->position(), {12, 0, 0});
    ExpectNear(child->forward(), {1, 0, 0});
    // The child's own scale is 1, so its world scale is just the parent's 2.
    ExpectNear(child->lossyScale(), {2, 2, 2});
    ExpectNear(parent->InverseTransformPoint(parent->TransformPoint({1, 2, 3})), {1, 2, 3});
    // A direction takes the parent's rotation only: with the scale it would have length 2, and
    // with the position it would be shifted by 10.
    ExpectNear(parent->TransformDirection({0, 0, 1}), {1, 0, 0});

    // The offset from the parent is (0, 4, 0). The turn about y leaves it alone, and dividing by
    // the scale of 2 gives a local y of 2.
    child->SetPosition({10, 4, 0});
    ExpectNear(child->localPosition(), {0, 2, 0});

    auto* target = GameObject::Create("target")->transform();
    target->SetPosition({10, 4, 5});
    // The target lies 5 units along world +z from the child. Reaching that forward under a parent
    // turned by 90° shows that LookAt sets the world rotation, not the local one.
    child->LookAt(target);
    ExpectNear(child->forward(), {0.0f, 0.0f, 1.0f});
}

// World values are kept between reads: every change above an object, read or not in between,
// must reach it.
TEST_F(ObjectTest, WorldValuesFollowEveryChangeAboveThemAfterEachRead) {
    auto* grand = GameObject::Create("grand")->transform();
    auto* parent = GameObject::Create("parent")->transform();
    auto* child = GameObject::Create("child")->transform();
    parent->SetParent(grand, false);
    child->SetParent(parent, false);
    child->SetLocalPosition({0, 0, 1});
    auto* other = GameObject::Create("other")->transform();
    other->SetLocalPosition({0, 5, 0});

    struct Step {
        const char* what;
        std::function<void()> change;
        // World position expected after this step. The steps are cumulative, so reordering or
        // removing one changes the numbers of those after it.
        Vector3 childPosition;
    };
    std::vector<Step> steps = {
        {"grand moves",
         [&] {
             grand->SetLocalPosition({1, 0, 0});
         },
         {1, 0, 1}},
        {"parent turns", [&] { parent->SetLocalRotation(Quaternion::Euler(0, 90, 0)); }, {2, 0, 0}},
        {"grand scales",
         [&] {
             // The scale acts on what hangs below grand, not on grand's own position: 1 + 2 * 1 =
             // 3.
             grand->SetLocalScale({2, 2, 2});
         },
         {3, 0, 0}},
        {"parent moves in world",
         [&] {
             // Grand sits at x = 1 with scale 2, so world 0 is stored as local x (0 - 1) / 2 =
             // -0.5. The next step depends on that value: under other, which has scale 1, the
             // child lands at -0.5 + 1 = 0.5.
             parent->SetPosition({0, 0, 0});
         },
         {2, 0, 0}},
        {"parent reparented, local kept", [&] { parent->SetParent(other, false); }, {0.5f, 5, 0}},
        {"other moves",
         [&] {
             other->Translate({0, 1, 0});
         },
         {0.5f, 6, 0}},
        {"parent leaves, world kept", [&] { parent->SetParent(nullptr, true); }, {0.5f, 6, 0}},
        {"child euler",
         [&] {
             // Turning the child about its own origin cannot move it, so the forward comparison in
             // the loop is what reveals this change.
             child->SetLocalEulerAngles({0, 90, 0});
         },
         {0.5f, 6, 0}},
    };
    for (auto& step : steps) {
        // read everything first, so nothing stale can hide behind a lazy first read
        (void)child->position();
        (void)child->rotation();
        (void)parent->InverseTransformPoint({0, 0, 0});
        step.change();
        SCOPED_TRACE(step.what);
        ExpectNear(child->position(), step.childPosition);
        // The child keeps a local scale of 1 throughout, so its world scale must equal the
        // parent's. This and the two checks after it compare two routes to the same value and need
        // no number per step.
        ExpectNear(child->lossyScale(), parent->lossyScale());
        ExpectNear(parent->InverseTransformPoint(child->position()), child->localPosition());
        ExpectNear(child->forward(), parent->rotation() * child->localRotation() * Vector3::forward());
    }
}

TEST_F(ObjectTest, ReparentingKeepsTheWorldPoseWhenAsked) {
    auto* a = GameObject::Create("a")->transform();
    a->SetLocalPosition({5, 0, 0});
    a->SetLocalRotation(Quaternion::Euler(0, 0, 90));
    a->SetLocalScale({2, 2, 2});
    auto* b = GameObject::Create("b")->transform();
    b->SetPosition({1, 2, 3});
    b->SetRotation(Quaternion::Euler(30, 0, 0));

    b->SetParent(a, true);
    ExpectNear(b->position(), {1, 2, 3});
    ExpectNear(b->forward(), Quaternion::Euler(30, 0, 0) * Vector3::forward());
    // The scale of 2 in a has to be cancelled by a local scale of 0.5 in b.
    ExpectNear(b->lossyScale(), {1, 1, 1});

    // Without a parent, local and world values coincide, so b enters the next call with the local
    // position {1, 2, 3}.
    b->SetParent(nullptr, true);
    ExpectNear(b->position(), {1, 2, 3});
    b->SetParent(a, false);
    ExpectNear(b->localPosition(), {1, 2, 3});  // kept the local values instead
    EXPECT_EQ(a->childCount(), 1);
    EXPECT_EQ(b->root(), a);

    // A cycle is refused.
    LogCapture log;
    // b is already below a, so accepting this would close a loop in which a walk up to the root
    // never ends. The call leaves the parent as it was and logs an error.
    a->SetParent(b);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "under itself"));
}

TEST_F(ObjectTest, ChildrenSiblingsAndFind) {
    auto* root = GameObject::Create("root")->transform();
    std::vector<Transform*> kids;
    for (const char* n : {"a", "b", "c"}) {
        kids.push_back(GameObject::Create(n)->transform());
        kids.back()->SetParent(root);
    }
    auto* deep = GameObject::Create("deep")->transform();
    deep->SetParent(kids[1]);

    EXPECT_EQ(root->childCount(), 3);
    EXPECT_EQ(root->GetChild(2), kids[2]);
    // Indices run from 0 to childCount() - 1, and one past the end gives null.
    EXPECT_EQ(root->GetChild(3), nullptr);
    // Find follows a path that begins at the direct children, so the grandchild needs "b/deep" and
    // its bare name finds nothing.
    EXPECT_EQ(root->Find("b/deep"), deep);
    EXPECT_EQ(root->Find("deep"), nullptr);
    // The order becomes c, a, b, which moves a from index 0 to index 1.
    kids[2]->SetAsFirstSibling();
    EXPECT_EQ(root->GetChild(0), kids[2]);
    EXPECT_EQ(kids[0]->GetSiblingIndex(), 1);
    EXPECT_TRUE(deep->IsChildOf(root));
}

TEST_F(ObjectTest, CallbackOrderAndStartBeforeFirstUpdate) {
    std::vector<std::string> journal;
    auto* go = GameObject::Create("go");
    auto* r = AddRecorder(go, journal, "a");
    // Awake and OnEnable at once (with no journal yet), so check the flags.
    EXPECT_TRUE(r->isActiveAndEnabled());
    journal.clear();

    // Over two frames Start comes once, ahead of the first Update.
    FrameLoop::Main().Run(2);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:Start", "a:Update"}));
    EXPECT_EQ(r->updates, 2);

    // Added to an inactive object: nothing until it is switched on.
    journal.clear();
    auto* off = GameObject::Create("off");
    // This has to come before AddComponent, which would otherwise run Awake and OnEnable at once.
    off->SetActive(false);
    auto* b = off->AddComponent<Recorder>();
    b->journal = &journal;
    b->tag = "b";
    FrameLoop::Main().Run(1);
    EXPECT_TRUE(journal.empty());
    off->SetActive(true);
    // Both callbacks come from within SetActive, with no frame needed in between.
    EXPECT_EQ(journal, (std::vector<std::string>{"b:Awake", "b:OnEnable"}));
    FrameLoop::Main().Run(1);
    EXPECT_EQ(journal.back(), "b:Update");
    EXPECT_EQ(journal[2], "b:Start");

    // Deactivating the parent disables the child's components; disabling does not re-run Start.
    journal.clear();
    off->transform()->SetParent(go->transform());
    go->SetActive(false);
    EXPECT_FALSE(off->activeInHierarchy());
    EXPECT_TRUE(off->activeSelf());
    go->SetActive(true);
    b->SetEnabled(false);
    b->SetEnabled(true);
    FrameLoop::Main().Run(1);
    // There is no Start and no Update entry: both components started earlier, and each has already
    // noted its first update.
    EXPECT_EQ(journal, (std::vector<std::string>{"a:OnDisable", "b:OnDisable", "a:OnEnable", "b:OnEnable",
                                                 "b:OnDisable", "b:OnEnable"}));
}

// Each read follows the change just made above it, however many times it was read before.
TEST_F(ObjectTest, ActiveInHierarchyFollowsEveryChangeAfterEachRead) {
    auto* root = GameObject::Create("root");
    auto* mid = GameObject::Create("mid");
    auto* leaf = GameObject::Create("leaf");
    auto* other = GameObject::Create("other");
    mid->transform()->SetParent(root->transform());
    leaf->transform()->SetParent(mid->transform());
    struct Step {
        const char* what;
        std::function<void()> change;
        bool leafActive;
    };
    // mid is off from the fourth step until the last, so in between the answer for leaf depends on
    // which parent it hangs under.
    const std::vector<Step> steps = {
        {"all active", [] {}, true},
        {"root off", [&] { root->SetActive(false); }, false},
        {"root on", [&] { root->SetActive(true); }, true},
        {"mid off", [&] { mid->SetActive(false); }, false},
        {"leaf moved under an active root", [&] { leaf->transform()->SetParent(other->transform()); }, true},
        {"other off", [&] { other->SetActive(false); }, false},
        {"back under the inactive mid", [&] { leaf->transform()->SetParent(mid->transform()); }, false},
        {"mid on", [&] { mid->SetActive(true); }, true},
    };
    for (const auto& step : steps) {
        step.change();
        // The second read would expose a value that the first one stored wrongly.
        for (int read = 0; read < 2; ++read) EXPECT_EQ(leaf->activeInHierarchy(), step.leafActive) << step.what;
    }
    // A child of an object being destroyed is no longer active during its own OnDisable.
    struct Probe : Component {
        bool* seen = nullptr;
        void OnDisable() override { *seen = gameObject()->activeInHierarchy(); }
    };
    // Begins as true, so only an OnDisable that really ran can make the final check pass.
    bool seenActive = true;
    leaf->AddComponent<Probe>()->seen = &seenActive;
    EXPECT_TRUE(leaf->activeInHierarchy());
    Object::DestroyImmediate(root);
    EXPECT_FALSE(seenActive);
}

TEST_F(ObjectTest, DisabledBeforeItsFirstFrameStartsWhenEnabled) {
    std::vector<std::string> journal;
    auto* go = GameObject::Create("go");
    auto* r = AddRecorder(go, journal, "a");
    r->SetEnabled(false);
    // A disabled component gets neither Start nor Update, however many frames pass.
    FrameLoop::Main().Run(2);
    EXPECT_EQ(r->updates, 0);
    r->SetEnabled(true);
    // Start was still owed, so this one frame delivers it and then the first Update.
    FrameLoop::Main().Run(1);
    EXPECT_EQ(journal.back(), "a:Update");
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "a:Start"), 1);
}

TEST_F(ObjectTest, DestroyIsDeferredToTheEndOfTheFrameAndHandlesSeeIt) {
    std::vector<std::string> journal;
    auto* parent = GameObject::Create("parent");
    auto* child = GameObject::Create("child");
    child->transform()->SetParent(parent->transform());
    AddRecorder(parent, journal, "p");
    Handle<Recorder> childRec = AddRecorder(child, journal, "c");
    Handle<GameObject> childHandle = child;
    // Uses up Start and the first Update, so that only the callbacks of the destruction follow in
    // the journal.
    FrameLoop::Main().Run(1);
    journal.clear();

    Object::Destroy(parent);
    EXPECT_TRUE(childHandle.IsAlive());  // still there until the frame ends
    FrameLoop::Main().Run(1);
    EXPECT_FALSE(childHandle.IsAlive());
    EXPECT_EQ(childHandle.Get(), nullptr);
    EXPECT_FALSE(childRec.IsAlive());
    // The whole tree is disabled before anything in it is destroyed, and the parent comes before
    // the child in both rounds.
    EXPECT_EQ(journal,
              (std::vector<std::string>{"p:OnDisable", "c:OnDisable", "p:OnDestroy", "c:OnDestroy"}));
    EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 0);

    // A reused slot does not revive an old handle.
    auto* again = GameObject::Create("again");
    EXPECT_FALSE(childHandle.IsAlive());
    Handle<GameObject> fresh = again;
    Object::DestroyImmediate(again);
    EXPECT_FALSE(fresh.IsAlive());
}

TEST_F(ObjectTest, ComponentDestroyAndSelfDestroyInsideACallback) {
    struct SelfDestroying : Component {
        // The component is still executing its own Update when its object is destroyed, so the
        // memory has to outlast the call.
        void Update() override { Object::DestroyImmediate(gameObject()); }
    };
    std::vector<std::string> journal;
    auto* go = GameObject::Create("go");
    auto* r = AddRecorder(go, journal, "r");
    Handle<GameObject> h = go;
    FrameLoop::Main().Run(1);
    // Destroying a component leaves its object alive, which the next part of the test builds on.
    Object::DestroyImmediate(r);
    EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(journal.back(), "r:OnDestroy");
    go->AddComponent<SelfDestroying>();
    FrameLoop::Main().Run(2);  // freed only after the frame: no use after free
    EXPECT_FALSE(h.IsAlive());
}

TEST_F(ObjectTest, ComponentLookups) {
    struct Marker : Component {};
    struct Other : Component {};
    auto* root = GameObject::Create("root");
    auto* mid = GameObject::Create("mid");
    auto* leaf = GameObject::Create("leaf");
    mid->transform()->SetParent(root->transform());
    leaf->transform()->SetParent(mid->transform());
    // Two components of one type share an object: the single lookup gives the one added first, the
    // plural one gives both in the order they were added.
    auto* m1 = leaf->AddComponent<Marker>();
    auto* m2 = leaf->AddComponent<Marker>();
    auto* o = root->AddComponent<Other>();

    EXPECT_EQ(leaf->GetComponent<Marker>(), m1);
    EXPECT_EQ(leaf->GetComponents<Marker>(), (std::vector<Marker*>{m1, m2}));
    EXPECT_EQ(root->GetComponentInChildren<Marker>(), m1);
    // The search starts from a component and climbs two levels, past mid, which has no match.
    EXPECT_EQ(m2->GetComponentInParent<Other>(), o);
    EXPECT_EQ(leaf->GetComponent<Transform>(), leaf->transform());
    // leaf stays active in itself but not in the hierarchy. That is enough for the default
    // searches to skip it, while passing true includes it.
    mid->SetActive(false);
    EXPECT_EQ(root->GetComponentInChildren<Marker>(), nullptr);
    EXPECT_EQ(root->GetComponentsInChildren<Marker>(true).size(), 2u);
    EXPECT_EQ(FindObjectOfType<Marker>(), nullptr);
    EXPECT_EQ(FindObjectOfType<Marker>(true), m1);
    EXPECT_EQ(FindObjectsOfType<Other>().size(), 1u);
}
