/*
 * Exercises the screen manager: showing and hiding screens with sorting and transitions, holds on
 * input by owner, the fan-out of lifecycle steps, building from templates, sub-screens, and
 * canvas-to-screen mapping. The fixture creates an event system and a root with Monitors on it;
 * AddScreen puts a screen under that root and registers it, after which a test shows it by its
 * type. Recording parts append their steps to one shared list, so a test can compare the exact
 * order across a screen. Motions and loads progress as the test steps frames, so a result that
 * takes time is read after enough of them.
 */
#include "ui/monitors/monitors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/data_containers/core_data_assets.h"
#include "engine/di/container_builder.h"
#include "engine/di/lifetime_scope.h"
#include "engine/log/log.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui_components.h"
#include "ui/widgets/ui_elements.h"
#include "ui_fixture.h"

namespace tidewind {
namespace {
using engine::LogCapture;
using json = nlohmann::json;

// Every step a part was driven through, in order, across the whole screen.
std::vector<std::string>& Calls() {
    // One list for the whole program, because the parts are created by the engine and cannot be
    // handed one. It outlives a case, so SetUp clears it, and a test clears it between phases.
    static std::vector<std::string> calls;
    return calls;
}

// Wraps a lifecycle base and notes the steps it is driven through. Entries carry the object's
// name, not the component's type, so two parts on one object give the same entry.
template <class Base>
struct Recording : Base {
    // The base step runs first, so this entry comes after those of other parts the base step may
    // have driven. The remaining hooks keep that order.
    void Setup() override {
        Base::Setup();
        Calls().push_back(this->gameObject()->name() + ".Setup");
    }
    void Render() override {
        Base::Render();
        Calls().push_back(this->gameObject()->name() + ".Render");
    }
    void OnActivated() override {
        Base::OnActivated();
        Calls().push_back(this->gameObject()->name() + ".OnActivated");
    }
    void OnDeactivated() override {
        Base::OnDeactivated();
        Calls().push_back(this->gameObject()->name() + ".OnDeactivated");
    }
};
struct TestContainer : Recording<ContainerBase> {};
struct TestElement : Recording<ElementBase> {};
struct TestVariant : Recording<MonitorVariantBase> {};
struct TestSub : Recording<SubMonitorBase> {};
// The screens are separate types because Monitors finds a screen by its type: two objects of one
// type could not be told apart in Additive or Activate.
struct ScreenA : Recording<MonitorBase> {};
struct ScreenB : MonitorBase {};
struct ScreenC : MonitorBase {};
struct AlwaysOn : MonitorBase {};

// A coroutine lambda's captures would not outlive its call, so results go through these.
engine::Task<> Keep(engine::Task<StatefulComponent*> task, StatefulComponent** out) {
    *out = co_await task;
}
// Turns a failed load into a flag the test can read. Another kind of exception does not set it,
// and the flag must outlive the task, so the caller steps frames before leaving its scope.
engine::Task<> ExpectFailure(engine::Task<StatefulComponent*> task, bool* failed) {
    try {
        co_await task;
    } catch (const std::runtime_error&) {
        *failed = true;
    }
}

struct MonitorsTest : UiFixture {
    void SetUp() override {
        UiFixture::SetUp();
        // Templates name their components by string, so the types are registered before a test
        // builds from one.
        engine::RegisterUiComponentTypes();
        RegisterWidgetTypes();
        RegisterMonitorComponents();
        // ScreenA is registered as a screen, not just as a component, so that the scope can
        // recognise it inside a template.
        RegisterMonitorType<ScreenA>("TestScreenA");
        engine::ComponentRegistry::Register<TestContainer>("TestContainer");
        engine::ComponentRegistry::Register<TestElement>("TestElement");
        engine::ComponentRegistry::Register<TestVariant>("TestVariant");
        engine::ComponentRegistry::Register<TestSub>("TestSub");
        // Half of a 1080x1920 layout in both directions, which the camera canvas test relies on.
        engine::Screen::SetResolution(540, 960);
        Calls().clear();
        auto* events = engine::GameObject::Create("EventSystem");
        // The drag test expects this threshold of 12 back once the last hold is released.
        events->AddComponent<engine::EventSystem>()->pixelDragThreshold = 12;
        events->AddComponent<engine::StandaloneInputModule>();
        root = engine::GameObject::Create("Monitors");
        // Showing a screen with the default transition fades this group, so it covers the whole
        // layer and not a single screen.
        root->AddComponent<engine::CanvasGroup>();
        monitors = root->AddComponent<Monitors>();
        root->AddComponent<MonitorScope>();
    }
    void TearDown() override {
        engine::Tween::CancelAll();
        UiFixture::TearDown();
    }

    // Builds a screen by hand in the order registration needs: the sorting order and the
    // activation flag are set before Register, which takes the order as the one to go back to and
    // hides an ordinary screen.
    template <class T>
    T* AddScreen(const std::string& name, int order = 0, bool always = false) {
        auto* go = engine::GameObject::Create<engine::RectTransform>(name);
        go->transform()->SetParent(root->transform(), false);
        go->AddComponent<engine::Canvas>()->sortingOrder = order;
        go->AddComponent<StatefulComponent>();
        auto* screen = go->AddComponent<T>();
        screen->_alwaysActivated = always;
        monitors->Register(screen);
        return screen;
    }
    static int Order(MonitorBase* m) { return m->GetComponent<engine::Canvas>()->sortingOrder; }

    engine::GameObject* root = nullptr;
    Monitors* monitors = nullptr;
};

TEST_F(MonitorsTest, SortedPopupsCountUpFromAThousandAndActivateRestoresTheRegisteredOrder) {
    auto* a = AddScreen<ScreenB>("B", 10);
    auto* b = AddScreen<ScreenC>("C", 20);
    auto* always = AddScreen<AlwaysOn>("Always", 30, true);
    // Shown unsorted, so it takes no number from the counter: the first sorted popup below still
    // gets 1000.
    monitors->Additive<AlwaysOn>(&NoTransition::Instance, false);
    EXPECT_FALSE(a->gameObject()->activeSelf());

    monitors->Additive<ScreenB>(&NoTransition::Instance);
    EXPECT_EQ(Order(a), 1000);
    monitors->Additive<ScreenC>(&NoTransition::Instance);
    EXPECT_EQ(Order(b), 1001);
    // Showing a screen that is already up moves it to the top with the next number, 1002.
    monitors->Additive<ScreenB>(&NoTransition::Instance);
    EXPECT_EQ(Order(a), 1002);
    // shown again: one entry
    EXPECT_EQ(monitors->ActiveMonitors().size(), 3u);
    // Passing false puts C back on its registered order of 20, and the counter stays where it was.
    monitors->Additive<ScreenC>(&NoTransition::Instance, false);
    EXPECT_EQ(Order(b), 20);

    // Activate hides the other ordinary screen and returns B from 1002 to its registered 10. The
    // always-activated screen survives and is left out of the active count, which is why that
    // reads 1 with two screens up.
    monitors->Activate<ScreenB>(&NoTransition::Instance);
    EXPECT_EQ(Order(a), 10);
    EXPECT_FALSE(b->gameObject()->activeSelf());
    EXPECT_TRUE(always->gameObject()->activeSelf());
    EXPECT_TRUE(monitors->IsActive<AlwaysOn>());
    EXPECT_EQ(monitors->GetActiveMonitorCount(), 1);
    // the counter never goes down
    monitors->Additive<ScreenC>(&NoTransition::Instance);
    // The last number given out was 1002, so this one is 1003. Going back to 1000 after an
    // Activate would break the order among popups still open.
    EXPECT_EQ(Order(b), 1003);
}

TEST_F(MonitorsTest, AHideWithATransitionIsCancelledByAShow) {
    auto* screen = AddScreen<ScreenB>("B");
    auto* group = screen->gameObject()->AddComponent<engine::CanvasGroup>();
    monitors->Additive<ScreenB>(&NoTransition::Instance);
    // The transition object dies at the end of this statement while its fade has 0.5 s to run, so
    // the motion has to carry on without it.
    monitors->Deactivate<ScreenB>(std::make_unique<FadeTransition>(group, 0.5f).get());
    Step(0.2f);
    // At 0.2 s the fade is still running, and the screen counts as active until it ends.
    EXPECT_TRUE(monitors->IsActive<ScreenB>());
    monitors->Additive<ScreenB>(&NoTransition::Instance);
    // One more second goes well past the end of the old fade, where a hide that had not been
    // cancelled would have switched the screen off.
    for (int i = 0; i < 10; ++i) Step(0.1f);
    EXPECT_TRUE(monitors->IsActive<ScreenB>());
    EXPECT_TRUE(screen->gameObject()->activeSelf());

    // uncancelled, it goes once the motion has ended
    monitors->Deactivate(screen, std::make_unique<FadeTransition>(group, 0.3f).get());
    // 0.6 s is twice the fade's length.
    for (int i = 0; i < 6; ++i) Step(0.1f);
    EXPECT_FALSE(monitors->IsActive<ScreenB>());
    EXPECT_FALSE(screen->gameObject()->activeSelf());
}

TEST_F(MonitorsTest, ShowingFadesTheWholeLayerUnlessItIsMadeInvisible) {
    AddScreen<ScreenB>("B");
    auto* layer = root->GetComponent<engine::CanvasGroup>();
    // With no transition given, the layer fades from clear to opaque: partly visible after 0.1 s
    // and complete by 0.4 s.
    monitors->Activate<ScreenB>();
    Step(0.1f);
    EXPECT_GT(layer->alpha, 0.0f);
    EXPECT_LT(layer->alpha, 1.0f);
    for (int i = 0; i < 3; ++i) Step(0.1f);
    EXPECT_FLOAT_EQ(layer->alpha, 1.0f);

    // Visibility is a switch above the fade: showing a screen while it is off leaves the alpha at
    // 0. Toggling it back gives 1 at once, with no frame stepped.
    monitors->SetAlphaVisibility(false);
    monitors->Activate<ScreenB>();
    for (int i = 0; i < 3; ++i) Step(0.1f);
    EXPECT_FLOAT_EQ(layer->alpha, 0.0f);
    monitors->ToggleAlphaVisibility();
    EXPECT_FLOAT_EQ(layer->alpha, 1.0f);
}

TEST_F(MonitorsTest, APopupObjectScalesInEvenWithoutATransition) {
    auto* screen = AddScreen<ScreenB>("B");
    auto* popup = engine::GameObject::Create<engine::RectTransform>("Popup");
    popup->transform()->SetParent(screen->transform(), false);
    auto* view = screen->GetComponent<StatefulComponent>();
    // The view has to map the Popup role to the object, since the screen looks for its popup by
    // role and not by name.
    view->Objects.push_back({});
    view->Objects.back().Role = RoleValue(ObjectRole::Popup);
    view->Objects.back().Object = popup;
    monitors->Additive<ScreenB>(&NoTransition::Instance);
    Step(0.1f);
    float mid = popup->transform()->localScale().x;
    EXPECT_GT(mid, 0.0f);
    // The limit is above 1 because the motion may overshoot before it settles on exactly 1.
    EXPECT_LT(mid, 1.2f);
    for (int i = 0; i < 3; ++i) Step(0.1f);
    EXPECT_FLOAT_EQ(popup->transform()->localScale().x, 1.0f);
}

TEST_F(MonitorsTest, DraggingComesBackOnlyWhenNoOwnerHoldsIt) {
    auto* events = engine::EventSystem::current();
    int a = 0, b = 0;
    // This local type hides the fixture's Step inside the test, which runs no frames. The
    // addresses of a and b serve as owners and their values are not used.
    struct Step {
        bool disable;
        const void* owner;
        int threshold;
    } table[] = {
        {true, &a, Monitors::NoDragThreshold},       {true, &b, Monitors::NoDragThreshold},
        {false, &a, Monitors::NoDragThreshold},      {false, &b, 12},
        {true, nullptr, Monitors::NoDragThreshold},  {true, &a, Monitors::NoDragThreshold},
        {false, nullptr, Monitors::NoDragThreshold}, {false, &a, 12},
    };
    // Follow the holds through the table. A and b both hold, so releasing a changes nothing and
    // releasing b brings back 12. Then null and a hold: null is an owner like the others, so
    // releasing it frees just its own hold and 12 returns with a.
    for (const auto& s : table) {
        s.disable ? monitors->DisableDragging(s.owner) : monitors->RestoreDragging(s.owner);
        EXPECT_EQ(events->pixelDragThreshold, s.threshold);
    }
}

TEST_F(MonitorsTest, TheBlockerStaysWhileAnyOwnerHoldsItAndKeepsTheClickableAreaUntilTheLast) {
    auto* blocker = AddScreen<RaycastBlockerMonitor>("Blocker");
    auto* image = blocker->gameObject()->AddComponent<RaycastBlockerImage>();
    auto* module = engine::EventSystem::current()->currentInputModule();
    int a = 0, b = 0, stranger = 0;
    // Two owners hold the blocker, so it must survive the first release below. Input is also
    // stopped at the module, not just covered by the image.
    monitors->DisableRaycaster(&a);
    monitors->DisableRaycaster(&b);
    EXPECT_FALSE(module->isModuleActive());
    monitors->SetClickableArea({10, 10, 50, 50});
    monitors->RestoreRaycaster(&a);
    EXPECT_TRUE(blocker->gameObject()->activeSelf());
    EXPECT_TRUE(image->clickableArea().has_value());
    // An owner that holds nothing cannot take the blocker away: b's hold is still there.
    monitors->RestoreRaycaster(&stranger);
    EXPECT_TRUE(blocker->gameObject()->activeSelf());
    EXPECT_TRUE(module->isModuleActive());  // reactivated all the same
    // the blocker never enters the active list
    EXPECT_TRUE(monitors->IsRaycasterActive());
    // With the last hold gone the blocker hides and forgets its clickable area, so the next hold
    // starts with none.
    monitors->RestoreRaycaster(&b);
    EXPECT_FALSE(blocker->gameObject()->activeSelf());
    EXPECT_FALSE(image->clickableArea().has_value());
}

TEST_F(MonitorsTest, SetUpFansOutToContainersAndElementsBelowIncludingInactiveOnes) {
    auto* screen = AddScreen<ScreenA>("Screen");
    auto child = [](engine::GameObject* parent, const char* name) {
        auto* go = engine::GameObject::Create<engine::RectTransform>(name);
        go->transform()->SetParent(parent->transform(), false);
        return go;
    };
    // The tree is Screen with Bar (holding Badge) and an inactive Hidden (holding Counter).
    // Counter is created before Badge yet comes after it in the lists below, so the order follows
    // the hierarchy and not creation.
    auto* bar = child(screen->gameObject(), "Bar");
    bar->AddComponent<TestContainer>();
    auto* hidden = child(screen->gameObject(), "Hidden");
    hidden->SetActive(false);
    child(hidden, "Counter")->AddComponent<TestElement>();
    child(bar, "Badge")->AddComponent<TestElement>();
    screen->gameObject()->AddComponent<TestVariant>();

    // Initialize is called by hand; the exact list that follows also shows that registering the
    // screen had set nothing up. The container comes first, then the elements, including the one
    // under the inactive object.
    screen->Initialize();
    // the variant sits on the screen's own object
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Bar.Setup", "Badge.Setup", "Counter.Setup", "Screen.Setup",
                                                 "Screen.Setup"}));
    Calls().clear();
    // Bar is missing from this list: a container is set up and rendered with its screen but is not
    // told of its activation.
    monitors->Additive<ScreenA>(&NoTransition::Instance);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Screen.OnActivated", "Badge.OnActivated",
                                                 "Counter.OnActivated", "Screen.OnActivated"}));
    Calls().clear();
    // Rendering does reach the container, between the screen's first entry and the elements.
    screen->Tick();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Screen.Render", "Bar.Render", "Badge.Render",
                                                 "Counter.Render", "Screen.Render"}));
    Calls().clear();
    // switched off by other code while still in the active list: not rendered
    screen->gameObject()->SetActive(false);
    EXPECT_TRUE(monitors->IsActive<ScreenA>());
    // Switching the object off may itself record steps, so the list is emptied again and what
    // remains comes from Tick alone.
    Calls().clear();
    screen->Tick();
    EXPECT_TRUE(Calls().empty());
}

TEST_F(MonitorsTest, AnUnregisteredScreenLogsOnceAndIsNone) {
    LogCapture log;
    EXPECT_EQ(monitors->Get<ScreenC>(), nullptr);
    // Looking up, showing, hiding and asking about a missing screen all do without it, and the
    // four calls together leave one message.
    monitors->Activate<ScreenC>();
    monitors->Deactivate<ScreenC>();
    EXPECT_FALSE(monitors->IsActive<ScreenC>());
    EXPECT_EQ(log.Count("No screen"), 1u);
}

TEST_F(MonitorsTest, TheScopeLeavesOutATemplateThatDidNotLoadOrHoldsNoScreenAndRegistersTheRest) {
    json screen = {{"name", "A"},
                   {"transform", {{"type", "RectTransform"}}},
                   {"components", {{{"type", "Canvas"}, {"sortingOrder", 5}}, {{"type", "TestScreenA"}}}}};
    auto container = std::make_shared<MonitorContainer>();
    // Three kinds of entry: a template that failed to load, one with no screen in it, and a good
    // one. The null entry is passed over without the message counted below, which belongs to
    // "Plain".
    container->Collection = {nullptr, engine::Resources::BuildTemplate({{"name", "Plain"}}, "plain"),
                             engine::Resources::BuildTemplate(screen, "screen")};
    engine::ContainerBuilder builder;
    // The scope takes the screen templates from the container it is built under, so they are
    // registered there first.
    builder.RegisterInstance(container).AsSelf();
    auto rootScope = builder.Build();
    LogCapture log;
    auto* scope = root->GetComponent<MonitorScope>();
    scope->Build(*rootScope);
    EXPECT_EQ(log.Count("holds no known screen"), 1u);
    ASSERT_EQ(scope->Created().size(), 1u);
    auto* a = monitors->Get<ScreenA>();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->IsSetup());                    // the screens' container set it up
    EXPECT_FALSE(a->gameObject()->activeSelf());  // and registration hid it
    // The container hands out the very object Monitors knows, so code that gets a screen by
    // injection acts on the one being shown.
    EXPECT_EQ(scope->Container()->Resolve<ScreenA>().get(), a);
    rootScope->Dispose();
}

TEST_F(MonitorsTest, ASecondSubScreenReleasesTheFirst) {
    namespace fs = std::filesystem;
    // The process id separates programs running at the same time.
    fs::path dir = fs::temp_directory_path() / ("monitors_sub_" + std::to_string(::getpid()));
    fs::create_directories(dir / "Subs");
    json sub = {{"name", "Sub"},
                {"transform", {{"type", "RectTransform"}}},
                {"components", {{{"type", "StatefulComponent"}}, {{"type", "TestSub"}}}},
                {"children", {{{"name", "Item"}, {"components", {{{"type", "TestElement"}}}}}}}};
    std::ofstream(dir / "Subs/One.json") << sub.dump();
    engine::Resources::SetRoot(dir);
    auto* screen = AddScreen<ScreenB>("Host");
    screen->Initialize();

    StatefulComponent* first = nullptr;
    // Loading is asynchronous: Keep stores the view once the task ends, and three frames give it
    // time to. The pointer written to is a local, so the test waits here before going on.
    Keep(screen->AddSubMonitor("Subs/One"), &first).Forget();
    for (int i = 0; i < 3; ++i) Step(1.0f / 60);
    ASSERT_NE(first, nullptr);
    // A handle can still be asked about the object after its destruction, which the raw pointer
    // cannot.
    engine::Handle<engine::GameObject> firstObject(first->gameObject());
    EXPECT_EQ(screen->SubMonitor()->Elements().size(), 1u);

    StatefulComponent* second = nullptr;
    // The same path is asked for again, and the screen still builds a new copy and lets the old
    // one go instead of reusing it.
    Keep(screen->AddSubMonitor("Subs/One"), &second).Forget();
    for (int i = 0; i < 3; ++i) Step(1.0f / 60);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(firstObject.IsAlive());
    // Passing true counts inactive objects too, so a first sub-screen that was merely hidden would
    // be found.
    EXPECT_EQ(screen->gameObject()->GetComponentsInChildren<SubMonitorBase>(true).size(), 1u);

    screen->RemoveSubMonitor();
    screen->RemoveSubMonitor();  // nothing to remove: nothing happens
    // The removed object is looked for after a frame, once its destruction has taken effect.
    Step(1.0f / 60);
    EXPECT_EQ(screen->SubMonitor(), nullptr);
    EXPECT_TRUE(screen->gameObject()->GetComponentsInChildren<SubMonitorBase>(true).empty());

    bool failed = false;
    // A path that does not load ends the task with an exception, not a null view, and leaves the
    // screen without a sub-screen.
    ExpectFailure(screen->AddSubMonitor("Subs/Missing"), &failed).Forget();
    for (int i = 0; i < 3; ++i) Step(1.0f / 60);
    EXPECT_TRUE(failed);
    EXPECT_EQ(screen->SubMonitor(), nullptr);
    fs::remove_all(dir);
}

TEST_F(MonitorsTest, CanvasMappingFollowsTheRenderMode) {
    auto* camGo = engine::GameObject::Create("Camera");
    auto* camera = camGo->AddComponent<engine::Camera>();
    camGo->transform()->SetPosition({0, 5, -10});
    engine::Canvas canvasOverlay;
    canvasOverlay.renderMode = engine::RenderMode::ScreenSpaceOverlay;
    engine::Vector3 s{120, 300, 0};
    auto same = engine::CanvasSpace::ScreenToCanvas(canvasOverlay, camera, s);
    // An overlay canvas is measured in screen pixels, so the point comes back unchanged and the
    // camera has no part in it.
    EXPECT_EQ(same, s);

    engine::Canvas world;
    world.renderMode = engine::RenderMode::WorldSpace;
    // World-space canvases have no such mapping, and both directions answer with the zero vector.
    EXPECT_EQ(engine::CanvasSpace::ScreenToCanvas(world, camera, s), engine::Vector3{});
    EXPECT_EQ(engine::CanvasSpace::WorldToCanvas(world, camera, {1, 2, 3}), engine::Vector3{});

    engine::Canvas onCamera;
    onCamera.renderMode = engine::RenderMode::ScreenSpaceCamera;
    onCamera.planeDistance = 1;
    engine::Vector3 p{1, 2, 3};
    // The point slides along the camera's line of sight onto the canvas plane: its screen x and y
    // stay the same, while its depth becomes the plane distance of 1.
    auto placed = engine::CanvasSpace::WorldToCanvas(onCamera, camera, p);
    auto a = camera->WorldToScreenPoint(p), b = camera->WorldToScreenPoint(placed);
    EXPECT_NEAR(a.x, b.x, 0.01f);
    EXPECT_NEAR(a.y, b.y, 0.01f);
    EXPECT_NEAR(b.z, 1.0f, 1e-4f);
}

TEST_F(MonitorsTest, ACameraCanvasCoversTheScreenThroughItsCamera) {
    auto* camGo = engine::GameObject::Create("Camera");
    auto* camera = camGo->AddComponent<engine::Camera>();
    auto* screen = AddScreen<ScreenB>("B");
    screen->gameObject()->AddComponent<engine::CanvasScaler>();
    auto* canvas = screen->GetComponent<engine::Canvas>();
    canvas->renderMode = engine::RenderMode::ScreenSpaceCamera;
    canvas->worldCamera = camera;
    canvas->planeDistance = 1;
    // Called by hand because no frame is stepped here; the size and rectangle below depend on it.
    engine::CanvasSpace::PlaceOnScreen(*canvas);
    auto* rt = canvas->rectTransform();
    // a 1080x1920 layout on a 540x960 screen
    EXPECT_NEAR(rt->sizeDelta().x, 1080, 0.5f);
    // Back through the camera, the 1080x1920 layout covers exactly the 540x960 pixels, a scale of
    // one half, starting at the corner (0, 0).
    auto r = engine::CanvasSpace::ScreenRect(*canvas, *rt);
    EXPECT_NEAR(r.x, 0, 0.5f);
    EXPECT_NEAR(r.y, 0, 0.5f);
    EXPECT_NEAR(r.width, 540, 0.5f);
    EXPECT_NEAR(r.height, 960, 0.5f);
}

}  // namespace
}  // namespace tidewind
