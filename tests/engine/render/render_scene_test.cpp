/*
 * Builds small scenes in code, turns them into a RenderFrame and checks what the null backend
 * recorded, so drawing is tested as data rather than pixels. The fixture's Draw builds the frame
 * from the live scene and hands it to the backend; the tests then read its camera passes, mesh
 * commands, light and canvas items. The scene, frame loop and screen are global state, so SetUp
 * and TearDown reset them around each test. A change to the scene shows up only after another
 * Draw, and DrawnNames reports on the latest one.
 */
#include <gtest/gtest.h>

#include "engine/object/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/engine_components.h"
#include "engine/render/graphics.h"
#include "engine/render/light.h"
#include "engine/render/render_assets.h"
#include "engine/render/render_pipeline.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace tidewind::engine {
namespace {

// Compares component by component, so eps bounds the error on each axis and not the distance
// between the points.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

struct RenderTest : ::testing::Test {
    void SetUp() override {
        FrameLoop::Main().Reset();
        SceneManager::Reset();
        Screen::SetResolution(540, 960);
        RegisterEngineComponents();
        FrameLoop::Main().Step(1.0f / 60);
    }
    void TearDown() override {
        SceneManager::Reset();
        FrameLoop::Main().Reset();
        // Shared render assets outlive the scene's objects, so they are dropped separately, after
        // the scene and the frame loop have been reset.
        RenderAssets::Reset();
    }

    // With the default angles the camera looks along +z, which is why the tests put it at z = -10
    // and their objects at larger z. A lower depth puts its pass earlier in the frame.
    static Camera* MakeCamera(Vector3 position, Vector3 euler = {}, float depth = 0) {
        auto* go = GameObject::Create("Camera");
        go->transform()->SetPosition(position);
        go->transform()->SetEulerAngles(euler);
        auto* c = go->AddComponent<Camera>();
        c->depth = depth;
        return c;
    }
    // Returns the renderer, since that is what recorded commands point back to; the object is
    // reached through gameObject(). Passing one material to two cubes makes them share it.
    static MeshRenderer* MakeCube(const char* name, Vector3 position, MaterialPtr material) {
        auto* go = GameObject::Create(name);
        go->transform()->SetPosition(position);
        go->AddComponent<MeshFilter>()->sharedMesh = Mesh::BuiltIn("Cube");
        auto* r = go->AddComponent<MeshRenderer>();
        r->SetSharedMaterial(std::move(material));
        return r;
    }
    // Each call makes a new material, so cubes share one only when the caller keeps the pointer
    // and passes it twice. The shader decides the sorting: this one is drawn near to far.
    static MaterialPtr Opaque(Color c) {
        auto m = std::make_shared<Material>("Opaque", Shader::Find("Standard"));
        m->SetColor(c);
        return m;
    }
    // Uses a blended shader, whose draws come after the opaque ones and run from far to near.
    static MaterialPtr Transparent(Color c) {
        auto m = std::make_shared<Material>("Glass", Shader::Find("Unlit/Transparent"));
        m->SetColor(c);
        return m;
    }
    // An overlay canvas over the whole screen, lower-left origin.
    static GameObject* ScreenCanvas() {
        auto* canvas = GameObject::Create<RectTransform>("Canvas");
        auto* crt = static_cast<RectTransform*>(canvas->transform());
        crt->SetPivot({0, 0});
        crt->SetSizeDelta({540, 960});
        canvas->AddComponent<Canvas>();
        return canvas;
    }
    // A rectangle by lower-left corner and size, in its parent's units from the parent's lower left.
    static GameObject* Box(GameObject* parent, const char* name, float x, float y, float w, float h) {
        auto* go = GameObject::Create<RectTransform>(name);
        auto* rt = static_cast<RectTransform*>(go->transform());
        rt->SetParent(parent->transform(), false);
        // The zero pairs pin the box to its parent's lower-left corner, so x and y add up down the
        // tree: a box at 10 inside one at 100 starts at 110. The expected rectangles in the mask
        // tests rely on this.
        rt->SetGeometry({{0, 0}, {0, 0}, {0, 0}, {x, y}, {w, h}});
        return go;
    }
    // Returns a reference to the backend's record of the frame, not a copy. Read what a test needs
    // from it before drawing again, or take the new reference as the later checks do.
    const RenderFrame& Draw() {
        RenderPipeline::Build(_frame);
        _backend.Render(_frame);
        return _backend.lastFrame();
    }
    // Does not draw by itself: it reads the last recorded frame, so call Draw first. A camera's
    // commands are one contiguous slice of the frame's list, starting at firstCommand. Draws
    // issued through Graphics have no renderer and are named after their material instead; a
    // camera index out of range throws.
    std::vector<std::string> DrawnNames(int cameraIndex = 0) {
        const auto& f = _backend.lastFrame();
        std::vector<std::string> names;
        auto& pass = f.cameras.at(cameraIndex);
        for (int i = 0; i < pass.commandCount; ++i) {
            auto& c = f.commands[pass.firstCommand + i];
            names.push_back(c.renderer ? c.renderer->gameObject()->name()
                                       : "immediate:" + c.material->name());
        }
        return names;
    }

    RenderFrame _frame;
    NullRenderBackend _backend;
};

TEST_F(RenderTest, ScreenPointsAndRaysRoundTrip) {
    struct Case {
        Vector3 position, euler;
        bool orthographic;
        Vector3 world;
    };
    // The cases go from no rotation, through a tilt and a turn about all three axes, to an
    // orthographic camera looking straight down.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, false, {0, 0, 10}},
        {{0, 12, -8}, {55, 0, 0}, false, {1.5f, 0, 2}},
        {{3, 5, -4}, {30, -40, 10}, false, {-2, 1, 3}},
        {{0, 20, 0}, {90, 0, 0}, true, {2, 0, -3}},
    };
    for (const auto& k : cases) {
        auto* cam = MakeCamera(k.position, k.euler);
        cam->orthographic = k.orthographic;
        // The z of a screen point is its depth in front of the camera. It has to be kept for the
        // way back, since a pixel alone fixes only a ray.
        Vector3 s = cam->WorldToScreenPoint(k.world);
        EXPECT_GT(s.z, 0);
        ExpectNear(cam->ScreenToWorldPoint(s), k.world);
        Ray ray = cam->ScreenPointToRay(Vector2{s.x, s.y});
        // The ray through the point's pixel passes through the point.
        Vector3 toPoint = k.world - ray.origin;
        // The dot product is the distance along the ray as long as its direction has unit length.
        // Going that far along the ray must then land on the point itself; a negative value would
        // mean the point lies behind the origin.
        float along = Vector3::Dot(toPoint, ray.direction);
        EXPECT_GT(along, 0);
        ExpectNear(ray.GetPoint(along), k.world, 2e-3f);
        // Destroyed at once, so that the next case starts without this camera in the scene.
        Object::DestroyImmediate(cam->gameObject());
    }
    // Straight ahead lands on the centre of the portrait screen; up is up, right is right.
    auto* cam = MakeCamera({0, 0, 0});
    // Half of 540 x 960 is (270, 480), and the third component is the depth of 10.
    ExpectNear(cam->WorldToScreenPoint({0, 0, 10}), {270, 480, 10});
    EXPECT_GT(cam->WorldToScreenPoint({1, 1, 10}).x, 270);
    EXPECT_GT(cam->WorldToScreenPoint({1, 1, 10}).y, 480);
    EXPECT_FLOAT_EQ(cam->aspect(), 540.0f / 960.0f);
}

TEST_F(RenderTest, PropertyBlocksOverrideOneRendererNotTheSharedMaterial) {
    MakeCamera({0, 0, -10});
    auto shared = Opaque({0, 0, 1, 1});
    auto* a = MakeCube("A", {-1, 0, 0}, shared);
    auto* b = MakeCube("B", {1, 0, 0}, shared);
    const int color = Shader::PropertyToID("_Color");
    const int glow = Shader::PropertyToID("_Glow");

    MaterialPropertyBlock block;
    block.SetColor(color, {1, 0, 0, 1});
    block.SetFloat(glow, 0.5f);
    a->SetPropertyBlock(block);
    // Clearing the caller's block after handing it over shows that the renderer keeps its own
    // copy: A is still drawn red below.
    block.Clear();
    EXPECT_TRUE(block.IsEmpty());

    const auto& f = Draw();
    ASSERT_EQ(f.commands.size(), 2u);
    for (auto& c : f.commands) {
        bool isA = c.renderer == a;
        EXPECT_EQ(c.GetColor(color), isA ? Color(1, 0, 0, 1) : Color(0, 0, 1, 1));
        // B has no block and the material holds no glow value, so the lookup falls through to 0.
        EXPECT_FLOAT_EQ(c.GetFloat(glow), isA ? 0.5f : 0);
        // Both commands still point at the one shared material; an override is carried by the
        // command and does not clone the material.
        EXPECT_EQ(c.material, shared.get());
    }
    EXPECT_EQ(shared->color(), Color(0, 0, 1, 1));
    EXPECT_TRUE(a->HasPropertyBlock());
    EXPECT_FALSE(b->HasPropertyBlock());

    // A slot's block wins over the renderer's; clearing the slot falls back.
    MaterialPropertyBlock slot;
    slot.SetColor(color, {0, 1, 0, 1});
    a->SetPropertyBlock(slot, 0);
    MaterialPropertyBlock read;
    a->GetPropertyBlock(read, 0);
    EXPECT_EQ(read.GetColor(color), Color(0, 1, 0, 1));
    // Looping over a member of Draw()'s result is valid because Draw returns a reference; were it
    // to return by value, the temporary could be gone before the loop body ran.
    for (auto& c : Draw().commands)
        if (c.renderer == a) {
            EXPECT_EQ(c.GetColor(color), Color(0, 1, 0, 1));
        }
    // The slot's block and the renderer's block are stored apart, so both have to be cleared
    // before HasPropertyBlock turns false and the shared blue returns.
    a->ClearPropertyBlock(0);
    a->ClearPropertyBlock();
    EXPECT_FALSE(a->HasPropertyBlock());
    for (auto& c : Draw().commands) EXPECT_EQ(c.GetColor(color), Color(0, 0, 1, 1));

    // Materials only take the properties their shader declares.
    shared->SetFloat(glow, 3);
    // Setting an undeclared property on a material is dropped without an error, so the 3 reads
    // back as 0. A property block did carry the same property to its command above.
    EXPECT_FALSE(shared->HasProperty("_Glow"));
    EXPECT_FLOAT_EQ(shared->GetFloat(glow), 0);
}

TEST_F(RenderTest, DrawListOrdersCamerasQueuesAndDistances) {
    // Created first but with depth 5, so it must come second in the frame, after the camera of
    // depth -1. The two culling masks are complementary: this one sees only layer 5, the other all
    // layers but that.
    auto* overlay = MakeCamera({0, 0, -10}, {}, 5);
    overlay->gameObject()->SetName("Overlay");
    overlay->cullingMask = 1 << 5;
    MakeCamera({0, 0, -10}, {}, -1)->cullingMask = ~(1 << 5);
    // Seen from z = -10 the distances are 18 and 12 for the glass, 19 and 11 for the walls. The
    // walls are created far first, so their expected order can come only from sorting.
    MakeCube("FarGlass", {0, 0, 8}, Transparent({1, 1, 1, 0.5f}));
    MakeCube("NearGlass", {0, 0, 2}, Transparent({1, 1, 1, 0.5f}));
    MakeCube("FarWall", {0, 0, 9}, Opaque(Color::white()));
    MakeCube("NearWall", {0, 0, 1}, Opaque(Color::white()));
    // Two different ways to be left out: an inactive object, and an active one whose renderer is
    // disabled.
    MakeCube("Hidden", {0, 0, 0}, Opaque(Color::white()))->gameObject()->SetActive(false);
    MakeCube("Off", {0, 0, 0}, Opaque(Color::white()))->SetEnabled(false);
    MakeCube("UiLayer", {0, 0, 3}, Opaque(Color::white()))->gameObject()->SetLayer(5);

    auto fill = std::make_shared<Material>("Fill", Shader::Find("Custom/Outline Fill"));
    auto mask = std::make_shared<Material>("Mask", Shader::Find("Custom/Outline Mask"));
    auto cube = Mesh::BuiltIn("Cube");
    MaterialPropertyBlock outline;
    outline.SetColor(ShaderIds::OutlineColor(), Color::black());
    // Issued fill first; the mask's queue still puts it first.
    Graphics::DrawMesh(*cube, Matrix4x4::identity(), *fill, 0, nullptr, 0, &outline);
    // Naming the overlay camera puts the mask into that pass alone. The fill, issued with a null
    // camera, turns up in the first pass.
    Graphics::DrawMesh(*cube, Matrix4x4::identity(), *mask, 0, overlay);

    const auto& f = Draw();
    ASSERT_EQ(f.cameras.size(), 2u);
    EXPECT_EQ(f.cameras[1].camera, overlay);
    // Opaque near to far, then transparent far to near, then the outline fill with its later
    // queue.
    EXPECT_EQ(DrawnNames(0),
              (std::vector<std::string>{"NearWall", "FarWall", "FarGlass", "NearGlass", "immediate:Fill"}));
    EXPECT_EQ(DrawnNames(1), (std::vector<std::string>{"UiLayer", "immediate:Mask"}));
    // The fill is the fifth command of its pass, hence offset 4 from the pass's first command. Its
    // color shows that the block passed to DrawMesh reached the command.
    EXPECT_EQ(f.commands[f.cameras[0].firstCommand + 4].GetColor(ShaderIds::OutlineColor()), Color::black());

    // Immediate draws last one frame.
    FrameLoop::Main().Step(1.0f / 60);
    // The result is not used here, but the call is needed: it replaces the record that DrawnNames
    // reads.
    Draw();
    EXPECT_EQ(DrawnNames(0), (std::vector<std::string>{"NearWall", "FarWall", "FarGlass", "NearGlass"}));
}

TEST_F(RenderTest, ExtraMaterialsAndLightAndTemplates) {
    MakeCamera({0, 0, -10});
    auto* light = GameObject::Create("Sun");
    // Turning by 90 degrees about x swings the forward axis from +z to straight down, the
    // direction expected below.
    light->transform()->SetEulerAngles({90, 0, 0});
    light->AddComponent<Light>()->intensity = 0.8f;

    auto mesh = std::make_shared<Mesh>("Two");
    mesh->SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
    // One square cut into two triangles, each in its own sub-mesh, so that material slots can be
    // matched to sub-meshes.
    mesh->SetTriangles({0, 1, 2}, 0);
    mesh->SetTriangles({0, 2, 3}, 1);
    auto* go = GameObject::Create("Multi");
    go->AddComponent<MeshFilter>()->sharedMesh = mesh;
    auto* r = go->AddComponent<MeshRenderer>();
    // More slots than sub-meshes, with a hole in the middle. The null slot yields no command, so
    // three slots give two draws.
    r->SetSharedMaterials({Opaque(Color::white()), nullptr, Opaque(Color::black())});

    const auto& f = Draw();
    ASSERT_EQ(f.commands.size(), 2u);
    EXPECT_EQ(f.commands[0].subMesh, 0);
    EXPECT_EQ(f.commands[1].subMesh, 1);  // the third material draws the last sub-mesh again
    ASSERT_TRUE(f.hasLight);
    ExpectNear(f.light.direction, {0, -1, 0});
    EXPECT_FLOAT_EQ(f.light.intensity, 0.8f);
}

TEST_F(RenderTest, CanvasItemsFollowSortingOrderAndGroupAlpha) {
    auto makeCanvas = [](const char* name, int order) {
        auto* go = GameObject::Create<RectTransform>(name);
        auto* rt = static_cast<RectTransform*>(go->transform());
        rt->SetPivot({0, 0});
        rt->SetSizeDelta({540, 960});
        go->AddComponent<Canvas>()->sortingOrder = order;
        return go;
    };
    auto node = [](GameObject* parent, const char* name) {
        auto* go = GameObject::Create<RectTransform>(name);
        static_cast<RectTransform*>(go->transform())->SetParent(parent->transform(), false);
        return go;
    };
    // The popup is created first yet has the higher sorting order, so its title must come last;
    // creation order alone would put it first.
    auto* popup = makeCanvas("Popup", 10);
    auto* base = makeCanvas("Base", 0);
    auto* panel = node(base, "Panel");
    panel->AddComponent<CanvasGroup>()->alpha = 0.5f;
    auto* icon = node(panel, "Icon")->AddComponent<Image>();
    icon->color = {1, 0, 0, 0.8f};
    auto* label = node(panel, "Label")->AddComponent<Text>();
    label->text = "Level 3";
    auto* title = node(popup, "Title")->AddComponent<Text>();
    title->text = "Shop";
    // A group with alpha 0 removes what is below it from the frame altogether: the image added
    // under it is not among the three items counted.
    node(popup, "Faded")->AddComponent<CanvasGroup>()->alpha = 0;
    node(popup->transform()->Find("Faded")->gameObject(), "Gone")->AddComponent<Image>();

    const auto& f = Draw();
    ASSERT_EQ(f.canvas.size(), 3u);
    EXPECT_EQ(f.canvas[0].source, icon);
    // The group's alpha multiplies the graphic's own: 0.5 * 0.8 = 0.4.
    EXPECT_NEAR(f.canvas[0].color.a, 0.4f, 1e-6f);
    EXPECT_EQ(f.canvas[1].text, "Level 3");
    EXPECT_EQ(f.canvas[2].text, "Shop");
    // A default 100 x 100 node centred on the canvas's origin.
    EXPECT_NEAR(f.canvas[0].corners[0].x, -50, 1e-3f);
    EXPECT_NEAR(f.canvas[0].corners[2].y, 50, 1e-3f);
}

// A mask clips what lies below it to its rectangle, nested masks to their overlap; what it cuts
// away wholly is not drawn, and graphics beside it or under a switched-off mask are untouched.
TEST_F(RenderTest, MasksClipTheGraphicsBelowThem) {
    auto* canvas = ScreenCanvas();
    auto box = Box;
    // In screen units the viewport covers x 100 to 400 and y 100 to 500; the boxes below are
    // placed to lie inside, across or beyond those edges.
    auto* viewport = box(canvas, "Viewport", 100, 100, 300, 400);
    auto* mask = viewport->AddComponent<RectMask2D>();
    auto* content = box(viewport, "Content", 0, 0, 300, 1000);
    auto* inView = box(content, "InView", 10, 10, 50, 50)->AddComponent<Image>();
    auto* straddling = box(content, "Straddling", 0, 350, 300, 100)->AddComponent<Image>();
    // Starts at y = 100 + 600 = 700, above the viewport's top edge at 500. It is drawn once the
    // mask is off, so its absence before that is the mask's doing.
    auto* scrolledOut = box(content, "ScrolledOut", 0, 600, 300, 100)->AddComponent<Text>();
    scrolledOut->text = "Day 9";
    // Covers x 300 to 500 and y 400 to 600, so it reaches past the viewport on the right and at
    // the top.
    auto* inner = box(viewport, "Inner", 200, 300, 200, 200);
    inner->AddComponent<RectMask2D>();
    auto* nested = box(inner, "Nested", 0, 0, 200, 200)->AddComponent<Image>();
    auto* header = box(canvas, "Header", 0, 500, 540, 100)->AddComponent<Image>();

    // Finds an item by the component it was made from, or gives null if that component was not
    // drawn. The assert below checks for null before the results are dereferenced.
    auto find = [](const RenderFrame& f, const void* source) -> const CanvasItem* {
        for (auto& item : f.canvas)
            if (item.source == source) return &item;
        return nullptr;
    };
    auto expectBox = [](Rect a, Rect b) {
        EXPECT_NEAR(a.x, b.x, 1e-3f);
        EXPECT_NEAR(a.y, b.y, 1e-3f);
        EXPECT_NEAR(a.width, b.width, 1e-3f);
        EXPECT_NEAR(a.height, b.height, 1e-3f);
    };
    const auto& f = Draw();
    EXPECT_EQ(find(f, scrolledOut), nullptr);
    ASSERT_TRUE(find(f, inView) && find(f, straddling) && find(f, nested) && find(f, header));
    EXPECT_TRUE(find(f, inView)->clipped);
    expectBox(find(f, inView)->VisibleBox(), {110, 110, 50, 50});
    expectBox(find(f, straddling)->clip, {100, 100, 300, 400});
    // The box runs from y = 450 to 550 and is cut at 500, which leaves a height of 50. The clip
    // itself stays the whole viewport rectangle.
    expectBox(find(f, straddling)->VisibleBox(), {100, 450, 300, 50});
    // The overlap of both masks: x from 300 to 400 and y from 400 to 500.
    expectBox(find(f, nested)->clip, {300, 400, 100, 100});
    EXPECT_FALSE(find(f, header)->clipped);

    mask->SetEnabled(false);
    const auto& unmasked = Draw();
    ASSERT_NE(find(unmasked, scrolledOut), nullptr);
    EXPECT_FALSE(find(unmasked, scrolledOut)->clipped);
    // With the outer mask off only the inner one still clips, so the clip grows back to its full
    // 200 x 200.
    expectBox(find(unmasked, nested)->clip, {300, 400, 200, 200});
}

// A scrolled list skips the items masked away without walking them, frame after frame, yet
// nothing that would show goes missing: an item whose own box is out of view but whose child
// reaches into it, an item scrolled back in, a child that grows out of its hidden item's box.
TEST_F(RenderTest, MaskedAwayItemsAreSkippedWithoutLosingWhatShows) {
    auto* canvas = ScreenCanvas();
    auto box = Box;
    auto* viewport = box(canvas, "Viewport", 100, 100, 300, 400);
    viewport->AddComponent<RectMask2D>();
    auto* content = box(viewport, "Content", 0, 0, 300, 3000);
    auto* shown = box(content, "Shown", 0, 0, 300, 100);
    auto* shownIcon = box(shown, "Icon", 10, 10, 50, 50)->AddComponent<Image>();
    // far above the viewport, all drawn inside its box
    auto* hidden = box(content, "Hidden", 0, 2000, 300, 100);
    auto* hiddenIcon = box(hidden, "Icon", 10, 10, 50, 50)->AddComponent<Image>();
    // above the viewport too, but with a badge hanging down into it
    auto* hanging = box(content, "Hanging", 0, 600, 300, 100);
    // Lands at y = 100 + 600 - 350 = 350, inside the viewport's 100 to 500, although its parent
    // begins at 700. Skipping by the parent's own box alone would lose it.
    auto* badge = box(hanging, "Badge", 0, -350, 50, 50)->AddComponent<Image>();

    // Draws a fresh frame on each call, so each check below also counts as a frame for whatever
    // the draw keeps between frames.
    auto drawn = [&](const void* source) {
        for (auto& item : Draw().canvas)
            if (item.source == source) return true;
        return false;
    };
    // Repeated because skipping may depend on what an earlier frame found; the first draw alone
    // would not show an item being lost later.
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_TRUE(drawn(shownIcon)) << frame;
        EXPECT_FALSE(drawn(hiddenIcon)) << frame;
        EXPECT_TRUE(drawn(badge)) << "frame " << frame << ": it reaches into view";
    }
    // scrolled so the far item shows and the first one leaves
    auto* contentRt = static_cast<RectTransform*>(content->transform());
    // Moves the far icon from y = 2110 to 160, into view, and the first one from 110 to -1840, out
    // of it.
    contentRt->SetAnchoredPosition({0, -1950});
    EXPECT_TRUE(drawn(hiddenIcon));
    EXPECT_FALSE(drawn(shownIcon));
    contentRt->SetAnchoredPosition({0, 0});
    EXPECT_TRUE(drawn(shownIcon));
    EXPECT_FALSE(drawn(hiddenIcon));
    // a child that leaves its hidden item's box is found within half a second
    static_cast<RectTransform*>(hiddenIcon->transform())->SetAnchoredPosition({10, -1950});
    // One draw per pass and at most 30 of them. The count stays below 30 only if the icon
    // appeared, so the check after the loop tells success from giving up.
    int frames = 0;
    while (frames < 30 && !drawn(hiddenIcon)) ++frames;
    EXPECT_LT(frames, 30) << "the item drew only inside its box when last walked";
    for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(drawn(hiddenIcon)) << "and stays drawn";
}

// Root canvases of one sorting order draw in hierarchy order, which the draw keeps between
// frames: every change of parents, siblings, activity and canvases must show.
TEST_F(RenderTest, CanvasesDrawInHierarchyOrderThroughChanges) {
    auto node = [](const char* name, GameObject* parent) {
        auto* go = GameObject::Create<RectTransform>(name);
        if (parent) go->transform()->SetParent(parent->transform(), false);
        return go;
    };
    auto canvasWithImage = [&](const char* name, GameObject* parent) {
        auto* go = node(name, parent);
        go->AddComponent<Canvas>();
        node("Image", go)->AddComponent<Image>()->color = {1, 1, 1, 1};
        return go;
    };
    auto* a = canvasWithImage("A", nullptr);
    auto* holder = node("Holder", nullptr);
    auto* b = canvasWithImage("B", holder);
    // Each image's parent is its canvas, so joining the parents' names spells the order in which
    // the canvases were drawn. Each call draws anew and therefore sees the latest change.
    auto order = [&] {
        std::string names;
        for (auto& item : Draw().canvas)
            names += static_cast<const Graphic*>(item.source)->transform()->parent()->name();
        return names;
    };
    EXPECT_EQ(order(), "AB");
    // A newly added child goes last, so A now follows B under the holder.
    a->transform()->SetParent(holder->transform(), false);
    EXPECT_EQ(order(), "BA");
    a->transform()->SetAsFirstSibling();
    EXPECT_EQ(order(), "AB");
    a->SetActive(false);
    EXPECT_EQ(order(), "B");
    a->SetActive(true);
    // The object stays active here; disabling the canvas component alone must stop its image from
    // being drawn.
    b->GetComponent<Canvas>()->SetEnabled(false);
    EXPECT_EQ(order(), "A");
    b->GetComponent<Canvas>()->SetEnabled(true);
    auto* outer = holder->AddComponent<Canvas>();
    outer->sortingOrder = 5;
    EXPECT_EQ(order(), "AB");  // nested now: drawn through the holder's tree
    // Removes only the component: the holder and its children stay, and A and B are root canvases
    // again.
    Object::DestroyImmediate(outer);
    // B becomes the last top-level object, after the holder that still contains A, so the order
    // remains AB.
    b->transform()->SetParent(nullptr, false);
    EXPECT_EQ(order(), "AB");
    a->transform()->SetParent(nullptr, false);
    EXPECT_EQ(order(), "BA");  // a root added last comes last
    Object::DestroyImmediate(b);
    EXPECT_EQ(order(), "A");
}

TEST_F(RenderTest, TemplatesNameMeshesAndSharedMaterials) {
    auto json = nlohmann::json::parse(R"({
        "name": "Block",
        "components": [
            {"type": "MeshFilter", "mesh": "Cube"},
            {"type": "MeshRenderer", "materials": [{"shader": "Custom/Conveyor", "color": [1, 0, 0]}]}
        ]
    })");
    auto* tmpl = Resources::BuildTemplate(json, "Test/Block");
    ASSERT_NE(tmpl, nullptr);
    auto* a = Instantiate(tmpl);
    auto* b = Instantiate(tmpl);
    auto* ra = a->GetComponent<MeshRenderer>();
    auto* rb = b->GetComponent<MeshRenderer>();
    ASSERT_NE(ra, nullptr);
    ASSERT_NE(ra->sharedMaterial(), nullptr);
    // Both clones point at one material, so a change made through one would show on the other.
    EXPECT_EQ(ra->sharedMaterial(), rb->sharedMaterial());
    // The template gives three color components; the missing alpha is read as 1.
    EXPECT_EQ(ra->sharedMaterial()->color(), Color(1, 0, 0, 1));
    EXPECT_TRUE(ra->sharedMaterial()->HasProperty("_SideColor"));
    EXPECT_EQ(a->GetComponent<MeshFilter>()->sharedMesh, Mesh::BuiltIn("Cube"));
}

}  // namespace
}  // namespace tidewind::engine
