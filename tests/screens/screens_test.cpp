/*
 * Brings up the screen layer as the game does and drives its overlays: scene curtain, loading and
 * ad overlays, highlight mask, tutorial hand and text, and boot bar. The fixture builds a root
 * container, injects the layer, lets MonitorScope create the shipped screens and registers two
 * tiny scenes to load between. Tests then act through the bus, the modules or a screen and advance
 * time by stepping the frame loop. Two tests go over the shipped templates themselves, so a role
 * missing from the data fails here. Sprite loading and text cutting are checked without the layer.
 */
#include "game/game_app.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "core/bootstrap/scene_scope_base.h"
#include "core/data_containers/core_data_assets.h"
#include "core/data_containers/data_assets.h"
#include "engine/async/loop_awaiters.h"
#include "engine/bus/global_message_pipe.h"
#include "engine/bus/message_bus.h"
#include "engine/di/container_builder.h"
#include "engine/di/lifetime_scope.h"
#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/render/camera.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"
#include "engine/tween/tween.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_assets.h"
#include "engine/ui/ui_components.h"
#include "gameplay/level/level.h"
#include "screens/loading/bootstrap_monitor.h"
#include "screens/loading/system_monitors.h"
#include "screens/overlays/highlight_monitor.h"
#include "screens/overlays/transition_monitor.h"
#include "screens/overlays/tutorial_monitor.h"
#include "screens/overlays/typed_text.h"
#include "screens/screen_types.h"
#include "services/ads/ads_provider.h"
#include "services/assets/asset_module.h"
#include "services/scenes/scene_module.h"
#include "ui/stateful/localization.h"
#include "ui/stateful/role_utils.h"
#include "ui/widgets/ui_elements.h"

namespace tidewind {
namespace {
using engine::LogCapture;
using engine::LogLevel;

// Awaits the task and marks it done; a coroutine lambda's captures would not outlive its call.
engine::Task<> MarkDone(engine::Task<> task, bool* done) {
    // The task is a parameter, so it lives in the coroutine's own frame. The flag is only pointed
    // to and must outlive the task, which is why the tests keep it as a local and step until it is
    // set.
    co_await task;
    *done = true;
}

// The scene scope of a test level, with its transition data.
LevelTransitionData g_transition;
// Scene builders take no arguments, so the scopes they create find the root container here. It
// does not own the container.
engine::LifetimeScope* g_root = nullptr;
struct TestSceneScope : SceneScopeBase {
    void Awake() override {
        // Copies g_transition when the scope wakes. A test has to set its values before it loads
        // the scene; a change made afterwards doesn't reach that scope.
        _container = g_root->CreateChild([](engine::ContainerBuilder& b) {
            b.RegisterInstance(std::make_shared<LevelTransitionData>(g_transition)).AsSelf();
        });
    }
};

// The screen layer as start-up builds it: "Monitors" with every screen of the
// shipped MonitorContainer, over a root scope with the bus and the scene and asset modules.
struct ScreenLayerTest : ::testing::Test {
    void SetUp() override {
        // Clears what another test may have left in the engine's process-wide state, before any
        // object or scene is made.
        Reset();
        // every type the game knows: the shipped templates may name any of them
        GameApp::RegisterComponentTypes();
        // A global would otherwise carry the camera-slide flags of one test over into the next.
        g_transition = {};
        // The scene holds nothing but a scope, so a load through SceneModule runs its full course
        // without the shipped level.
        engine::SceneManager::Register(4, "Game", [](engine::Scene) {
            engine::GameObject::Create("SceneScope")->AddComponent<TestSceneScope>();
        });
        engine::SceneManager::Register(5, "MainMenu", [](engine::Scene) {
            engine::GameObject::Create("SceneScope")->AddComponent<TestSceneScope>();
        });
        auto* cameraObject = engine::GameObject::Create("Camera");
        // Camera and layer must survive the scene changes the tests make, since the screens are
        // used before, during and after a load.
        engine::Object::DontDestroyOnLoad(cameraObject);
        auto* camera = cameraObject->AddComponent<engine::Camera>();
        cameraObject->transform()->SetPosition({0, 0, -10});

        layer = engine::Instantiate(engine::Resources::LoadTemplate("Monitors"));
        engine::Object::DontDestroyOnLoad(layer);
        monitors = layer->GetComponent<Monitors>();
        auto container = DataAssets::Load<MonitorContainer>("Data/MonitorContainer");
        ASSERT_TRUE(container);
        // Remembered from the shipped data, so the count of created screens is compared with it
        // and no number has to be kept up to date here.
        collectionSize = container->Collection.size();

        engine::ContainerBuilder builder;
        engine::RegisterMessageBus(builder);
        builder.RegisterInstance(container).AsSelf();
        builder.RegisterComponent(monitors).AsSelf();
        builder.RegisterComponent(camera).AsSelf();
        builder.Register<SceneModule>(engine::Lifetime::Singleton).AsSelf();
        builder.Register<AssetModule>(engine::Lifetime::Singleton).AsSelf();
        root = builder.Build();
        // Has to be set before a scene loads, because TestSceneScope calls through it without a
        // check.
        g_root = root.get();
        // Injection comes before the build: the layer's components receive their services, then
        // MonitorScope creates the screens over the finished root.
        root->InjectGameObject(*layer);
        layer->GetComponent<MonitorScope>()->Build(*root);
        bus = root->Resolve<engine::MessageBus>();
    }
    void TearDown() override {
        // Cleared before Reset frees the container, so the pointer never dangles into the next
        // test.
        g_root = nullptr;
        Reset();
    }
    void Reset() {
        engine::Tween::CancelAll();
        // SetUp calls this too, and a failed assertion can stop it early, so root may be null.
        // Disposing it before the scenes are reset lets the services end while the objects they
        // use are still there.
        if (root) root->Dispose();
        root.reset();
        engine::FrameLoop::Main().Reset();
        engine::SceneManager::Reset();
        engine::GlobalMessagePipe::Reset();
        engine::Resources::Reset();
        engine::Sprites::Reset();
        engine::Time::Reset();
        DataAssets::ResetCache();
    }
    static void Step(int frames = 1) {
        // A fixed 1/60 s per frame makes the times in the tests exact: 60 steps are one second.
        for (int i = 0; i < frames; ++i) engine::FrameLoop::Main().Step(1.0f / 60);
    }

    engine::GameObject* layer = nullptr;
    Monitors* monitors = nullptr;
    size_t collectionSize = 0;
    std::shared_ptr<engine::LifetimeScope> root;
    std::shared_ptr<engine::MessageBus> bus;
};

TEST_F(ScreenLayerTest, EveryShippedScreenIsRegisteredOnceAndHasTheRolesItsCodeAsksFor) {
    auto* scope = layer->GetComponent<MonitorScope>();
    ASSERT_EQ(scope->Created().size(), collectionSize);
    std::set<std::string> types;
    // typeid on the dereferenced pointer gives the actual class, and insert reports false for a
    // class already seen. A duplicate would make a lookup by class ambiguous.
    for (auto* m : scope->Created())
        EXPECT_TRUE(types.insert(typeid(*m).name()).second) << m->gameObject()->name();
    EXPECT_NE(monitors->Get<RaycastBlockerMonitor>(), nullptr);
    EXPECT_NE(monitors->Get<TransitionMonitor>(), nullptr);
    EXPECT_NE(monitors->Get<HighlightMonitor>(), nullptr);
    EXPECT_NE(monitors->Get<TutorialMonitor>(), nullptr);
    EXPECT_NE(monitors->Get<AssetLoadingMonitor>(), nullptr);
    EXPECT_NE(monitors->Get<AdBreakMonitor>(), nullptr);
    EXPECT_NE(monitors->Get<FakeAdMonitor>(), nullptr);
    for (auto* m : scope->Created()) EXPECT_TRUE(m->IsSetup()) << m->gameObject()->name();
    // the screens' container hands out the screens by their class
    EXPECT_EQ(scope->Container()->Resolve<TransitionMonitor>().get(), monitors->Get<TransitionMonitor>());
    // nothing is shown at start: the overlays switch only their own parts
    EXPECT_EQ(monitors->GetActiveMonitorCount(), 0);
}

TEST_F(ScreenLayerTest, EveryScreenTemplateLoadsCleanWithItsRoles) {
    auto manifest = engine::Resources::LoadJson("UI/views");
    ASSERT_TRUE(manifest);
    int checked = 0;
    for (auto& [path, roles] : manifest->items()) {
        // the screens, and the world canvases whose types live in this layer too
        bool screen = path.starts_with("UI/Screens/");
        if (!screen && !path.starts_with("UI/World/")) continue;
        // Adds 1 for a screen and 0 for a world canvas: both are checked, but only screens are
        // compared with the files further down.
        checked += screen;
        // Made before the load and afresh for each template, so a warning is put down to the path
        // that caused it.
        LogCapture log;
        // Forgets templates loaded earlier; one served from a cache would log nothing and seem to
        // load without complaint.
        engine::Resources::Reset();
        auto* tpl = engine::Resources::LoadTemplate(path);
        ASSERT_NE(tpl, nullptr) << path;
        for (const auto& e : log.Entries()) EXPECT_LT(e.level, LogLevel::Warning) << path << ": " << e.text;
        auto* view = tpl->GetComponent<StatefulComponent>();
        ASSERT_NE(view, nullptr) << path;
        // a live-op's screen is a sub-screen its host loads
        if (screen) {
            EXPECT_TRUE(tpl->GetComponent<MonitorBase>() || tpl->GetComponent<SubMonitorBase>()) << path;
        }
        using Has = bool (StatefulComponent::*)(int32_t) const;
        // Ties each kind named in the manifest to the marker that turns role names into ids and to
        // the view's matching check. The checks share one signature, so a single member pointer
        // type fits them all. A new kind in the manifest needs a row here.
        static const std::map<std::string, std::pair<RoleUtils::Marker, Has>> kinds{
            {"images", {RoleUtils::ImageRoleType(), &StatefulComponent::HasImage}},
            {"texts", {RoleUtils::TextRoleType(), &StatefulComponent::HasText}},
            {"buttons", {RoleUtils::ButtonRoleType(), &StatefulComponent::HasButton}},
            {"objects", {RoleUtils::ObjectRoleType(), &StatefulComponent::HasObject}},
            {"containers", {RoleUtils::ContainerRoleType(), &StatefulComponent::HasContainer}},
            {"innerComponents", {RoleUtils::InnerComponentRoleType(), &StatefulComponent::HasInnerComponent}},
            {"textInputs", {RoleUtils::TextInputRoleType(), &StatefulComponent::HasTextInput}},
            {"states", {RoleUtils::StateRoleType(), &StatefulComponent::HasState}},
        };
        for (auto& [kind, names] : roles.items()) {
            auto found = kinds.find(kind);
            // An unknown kind stops the test, since skipping it would leave its roles unchecked
            // without a sign.
            ASSERT_NE(found, kinds.end()) << path << ": no check for " << kind;
            auto [marker, has] = found->second;
            for (const std::string name : names) {
                int32_t id = 0;
                // Stops on an unknown name, because id would stay 0 and the check below would ask
                // for the wrong role.
                ASSERT_TRUE(RoleUtils::TryGetRoleId(marker, name, id)) << kind << " " << name;
                EXPECT_TRUE((view->*has)(id)) << path << " lacks " << kind << " " << name;
            }
        }
    }
    // every screen template that ships is listed with its roles
    int shipped = 0;
    // Looks at the folder itself, not at subfolders, and strips the extension to get the path the
    // manifest uses.
    for (auto& file : std::filesystem::directory_iterator(std::filesystem::path(TIDEWIND_RESOURCES_DIR) / "UI/Screens")) {
        if (file.path().extension() != ".json") continue;
        ++shipped;
        EXPECT_TRUE(manifest->contains("UI/Screens/" + file.path().stem().string())) << file.path();
    }
    // Each shipped file was found in the manifest, so equal counts mean the manifest lists no
    // further screens either.
    EXPECT_EQ(checked, shipped);
}

TEST_F(ScreenLayerTest, TheCurtainClosesBeforeTheSceneLoadAndOpensAfterIt) {
    auto* curtain = monitors->Get<TransitionMonitor>();
    auto* blocker = monitors->Get<RaycastBlockerMonitor>();
    std::vector<std::string> order;
    // Fully closed means all three at once: the object on, the group opaque and the effect's rate
    // at 0. Being switched on is not enough, as the curtain is already on while it closes.
    auto closed = [&] {
        auto* group = curtain->GetComponent<engine::CanvasGroup>();
        auto* effect = curtain->GetComponentInChildren<engine::UIEffect>(true);
        return curtain->gameObject()->activeSelf() && group->alpha == 1 && effect->transitionRate == 0;
    };
    // The state is taken at the moment the message arrives, so a load that starts behind a
    // half-closed curtain shows up as "pre (open)".
    auto pre = bus->Subscribe<ScenePreLoadMessage>(
        [&](const ScenePreLoadMessage&) { order.push_back(closed() ? "pre (closed)" : "pre (open)"); });
    auto post =
        bus->Subscribe<ScenePostLoadMessage>([&](const ScenePostLoadMessage&) { order.push_back("post"); });
    auto sceneModule = root->Resolve<SceneModule>();
    bool done = false;
    MarkDone(sceneModule->Load(SceneIndexRefs::Game), &done).Forget();
    // The curtain is sampled between frames, while the messages add themselves as they come. The
    // expected order therefore needs the curtain to be seen on before the frame that starts the
    // load.
    bool wasOn = false, blockedWhileOn = true;
    for (int i = 0; i < 240; ++i) {
        bool on = curtain->gameObject()->activeSelf();
        if (on != wasOn) order.push_back(on ? "curtain on" : "curtain off");
        // Input has to be blocked in every sampled frame with the curtain on, or a tap could reach
        // a screen that is about to go.
        if (on && !blocker->gameObject()->activeSelf()) blockedWhileOn = false;
        wasOn = on;
        Step();
    }
    EXPECT_TRUE(done);
    // Exact equality also rules out a second message or a curtain that flickers.
    EXPECT_EQ(order, (std::vector<std::string>{"curtain on", "pre (closed)", "post", "curtain off"}));
    EXPECT_TRUE(blockedWhileOn);
    EXPECT_FALSE(blocker->gameObject()->activeSelf());
}

TEST_F(ScreenLayerTest, ACameraSlideLevelShowsNoCurtain) {
    auto* curtain = monitors->Get<TransitionMonitor>();
    auto sceneModule = root->Resolve<SceneModule>();
    // entering by the camera slide: switched off without opening
    g_transition = {true, true};
    // The flags are set by now, so the scope this load creates wakes up with them.
    sceneModule->Load(SceneIndexRefs::Game).Forget();
    Step(80);
    EXPECT_TRUE(sceneModule->IsSceneReady());
    // The curtain goes just after the scene is ready, so it gets two more frames.
    Step(2);
    EXPECT_FALSE(curtain->gameObject()->activeSelf());
    // leaving a level that exits by the camera slide: no closing
    bool everOn = false;
    sceneModule->Load(SceneIndexRefs::MainMenu).Forget();
    // The first sample is taken before any frame, so a curtain switched on by Load itself would be
    // caught as well.
    for (int i = 0; i < 5; ++i) {
        everOn |= curtain->gameObject()->activeSelf();
        Step();
    }
    EXPECT_FALSE(everOn);
}

TEST_F(ScreenLayerTest, TheLoadingOverlayStaysUntilEveryLoadHasFinished) {
    auto assets = root->Resolve<AssetModule>();
    // Completion sources let the test end each load by hand, in the order it wants.
    engine::TaskCompletionSource<> first, second;
    assets->AddAssetHandle({101, first.GetTask()});
    assets->AddAssetHandle({102, second.GetTask()});
    // The overlay is up without a frame in between, so no tap slips through as a load begins.
    EXPECT_TRUE(monitors->IsActive<AssetLoadingMonitor>());
    first.TrySetResult();
    // One load is done and the other still runs: closing on the first finish would uncover assets
    // that are not there yet.
    Step();
    EXPECT_TRUE(monitors->IsActive<AssetLoadingMonitor>());
    second.TrySetResult();
    Step();
    EXPECT_FALSE(monitors->IsActive<AssetLoadingMonitor>());
}

TEST_F(ScreenLayerTest, TheAdBreakWaitsOnlyWhenAskedAndAlwaysTakesItsOverlayDown) {
    auto* adBreak = monitors->Get<AdBreakMonitor>();
    // off by default: the interstitial is not held up
    bool done = false;
    // Handlers are awaited by the publisher, so a finished task without a single frame proves that
    // nothing waited.
    MarkDone(bus->PublishAsync(InterstitialPreShowMessage{"level_win"}), &done).Forget();
    EXPECT_TRUE(done);
    EXPECT_FALSE(monitors->IsActive<AdBreakMonitor>());

    // Switched on in the monitor's own config, which it reads when the next message comes.
    const_cast<InterstitialAdsConfig&>(adBreak->Config()).ShowAdBreak = true;
    done = false;
    MarkDone(bus->PublishAsync(InterstitialPreShowMessage{"level_win"}), &done).Forget();
    // After one second it still waits; 70 frames later, at about 2.17 s, it must be over. The
    // publisher is released only when the break has ended.
    Step(60);
    EXPECT_TRUE(monitors->IsActive<AdBreakMonitor>());
    EXPECT_FALSE(done);
    Step(70);
    EXPECT_TRUE(done);
    EXPECT_FALSE(monitors->IsActive<AdBreakMonitor>());

    // Cancelling half a second in takes the other way out of the wait, which has to hide the
    // overlay as well; otherwise it would cover the game for good.
    engine::CancellationTokenSource cancel;
    bus->PublishAsync(InterstitialPreShowMessage{"level_win"}, cancel.Token()).Forget();
    Step(30);
    EXPECT_TRUE(monitors->IsActive<AdBreakMonitor>());
    cancel.Cancel();
    Step();
    EXPECT_FALSE(monitors->IsActive<AdBreakMonitor>());
}

TEST_F(ScreenLayerTest, TheFakeVideoCountsDownAndReportsOnce) {
    auto* fake = monitors->Get<FakeAdMonitor>();
    std::vector<bool> reports;
    // Reports are collected in a list, so a second one would show, not just a wrong value.
    fake->Show(5, [&](bool watched) { reports.push_back(watched); });
    Step();
    EXPECT_EQ(fake->GetText(TextRole::Time)->Value(), "5");
    // 61 frames are a little over a second, so the remaining time now reads 4.
    Step(60);
    EXPECT_EQ(fake->GetText(TextRole::Time)->Value(), "4");
    // 311 frames in all, about 5.18 s, pass the end of the five seconds.
    Step(250);
    EXPECT_EQ(reports, std::vector<bool>{true});
    EXPECT_FALSE(fake->gameObject()->activeSelf());

    reports.clear();
    fake->Show(5, [&](bool watched) { reports.push_back(watched); });
    Step(10);
    fake->GetButton(ButtonRole::Close)->onClick.Invoke();
    // More than six seconds, longer than the whole countdown: if closing had left it running, it
    // would add a true after the false.
    Step(400);
    EXPECT_EQ(reports, std::vector<bool>{false});
}

TEST_F(ScreenLayerTest, TheHighlightMaskKeepsItsAlphaWhenAlreadyShown) {
    auto* highlight = monitors->Get<HighlightMonitor>();
    auto* mask = highlight->GetImage(ImageRole::Mask);
    EXPECT_FALSE(highlight->IsMaskShown());
    highlight->ShowMask(0.8f);
    Step(40);
    EXPECT_NEAR(mask->color.a, 0.8f, 1e-4f);
    // The mask is already up, so the new alpha is ignored: after the same 40 frames it still
    // stands at 0.8, not 0.95. To change it, the mask must be cleared first.
    highlight->ShowMask(0.95f);
    Step(40);
    EXPECT_NEAR(mask->color.a, 0.8f, 1e-4f);
    highlight->CreateUIMask({0, 0, 0}, {300, 200}, {0, 50});
    highlight->CreateWorldMask({1, 0, 0}, {2, 2});
    // One mask of each kind was made, and the world mask must not land among the UI ones.
    EXPECT_EQ(highlight->GetContainer(ContainerRole::UIMask)->Instances.size(), 1u);
    highlight->ClearMask();
    EXPECT_FALSE(highlight->IsMaskShown());
}

TEST_F(ScreenLayerTest, TheTutorialHandGlidesWhenShownAndMirrorsNearTheRightEdge) {
    auto* tutorial = monitors->Get<TutorialMonitor>();
    auto* hand = tutorial->Hand();
    ASSERT_NE(hand, nullptr);
    EXPECT_FALSE(tutorial->IsHandShown());
    tutorial->SetHand({0, 0, 0}, {0, 0});
    // The hand was hidden, so this first call places it at once. The position serves as the
    // reference for the glide and for the last check.
    auto first = hand->anchoredPosition();
    EXPECT_EQ(hand->localScale().x, 1);
    tutorial->SetHand({2, 0, 0}, {0, 0});
    // gliding: not there yet
    EXPECT_EQ(hand->anchoredPosition(), first);
    // One second of frames lets the glide move the hand off its old place.
    Step(60);
    EXPECT_NE(hand->anchoredPosition(), first);
    auto* camera = root->Resolve<engine::Camera>().get();
    // 80 % across the view. The camera stands at z = -10, so a distance of 10 gives a point on the
    // z = 0 plane, where the other targets lie.
    auto right = camera->ViewportToWorldPoint({0.8f, 0.5f, 10});
    tutorial->SetHand(right, {0, 0});
    // Negative x scale flips the hand, so it points from the other side and stays on screen. This
    // happens within the call, ahead of the glide.
    EXPECT_EQ(hand->localScale().x, -1);
    tutorial->HideHand();
    tutorial->SetHand({0, 0, 0}, {0, 0});
    EXPECT_EQ(hand->anchoredPosition(), first);  // placed at once after a hide
}

TEST_F(ScreenLayerTest, TheTutorialTextTypesInOnUnscaledTime) {
    auto* tutorial = monitors->Get<TutorialMonitor>();
    // With game time stopped, a text typed on scaled time would never get past its start.
    engine::Time::SetTimeScale(0);
    tutorial->SetText("Tap a carrier", 120, {0, 0, 0});
    EXPECT_TRUE(tutorial->TextPanel()->gameObject()->activeSelf());
    // the whole text is laid out from the start, so it wraps once; its characters show in turn
    EXPECT_EQ(tutorial->GetText(TextRole::Desc)->Value(), "Tap a carrier");
    // Eight frames, 0.13 s, must fall inside the typing: more than none of the 13 characters and
    // fewer than all.
    Step(8);
    int partial = tutorial->TypedCharacters();
    EXPECT_GT(partial, 0);
    EXPECT_LT(partial, 13);
    auto* graphic = tutorial->GetText(TextRole::Desc)->Graphic();
    const auto& info = graphic->textInfo();
    for (int i = 0; i < info.characterCount(); ++i) {
        const auto& c = info.characters[static_cast<size_t>(i)];
        // A character without a quad of its own has no corners to compare.
        if (c.vertexIndex < 0) continue;
        // Compares two opposite corners of the quad; if they coincide, it has no area and draws
        // nothing. That is how characters from index partial on stay hidden while keeping their
        // place in the layout.
        bool collapsed = info.vertices[static_cast<size_t>(c.vertexIndex)] ==
                         info.vertices[static_cast<size_t>(c.vertexIndex + 2)];
        EXPECT_EQ(collapsed, i >= partial) << "character " << i;
    }
    Step(20);
    // -1 stands for no typing under way, so it must not be read as a number of characters.
    EXPECT_EQ(tutorial->TypedCharacters(), -1);
    EXPECT_EQ(tutorial->GetText(TextRole::Desc)->Value(), "Tap a carrier");
    tutorial->ClearText();
    EXPECT_FALSE(tutorial->TextPanel()->gameObject()->activeSelf());
    engine::Time::SetTimeScale(1);
}

TEST(ScreenSprites, AnSvgBesideThePathIsASpriteOfItsDocumentSize) {
    // No fixture here, so the caches are emptied by hand to make the files really load.
    engine::Resources::Reset();
    engine::Sprites::Reset();
    auto hand = engine::Sprites::Load("Sprites/Hand");
    ASSERT_TRUE(hand);
    EXPECT_EQ(hand->name, "Sprites/Hand");  // the renderer finds the file by it
    EXPECT_EQ(hand->size, (engine::Vector2{128, 128}));
    auto bar = engine::Sprites::Load("Sprites/BarTrack");
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->size, (engine::Vector2{512, 48}));  // not the stroke-width
    // A missing file gives null, so callers have to check what they load.
    EXPECT_FALSE(engine::Sprites::Load("Sprites/Nothing"));
}

TEST(TypedText, ATruncatedTextCutsAtACodePointBoundary) {
    std::string text(126, 'a');
    text += "\xC3\xA9\xE2\x82\xAC";  // é € : 2 + 3 bytes, crossing the 128-byte mark
    auto cut = TypedText::Truncate(text);
    EXPECT_EQ(cut.size(), 128u);
    // The text has 126 + 2 + 3 = 131 bytes. The é ends exactly at byte 128 and is kept whole; the
    // € falls away.
    EXPECT_EQ(cut.substr(126), "\xC3\xA9");
    std::string three(127, 'a');
    three += "\xE2\x82\xAC";
    // Here the € takes bytes 128 to 130, so the limit would split it and the cut moves back to
    // 127. A result can thus be shorter than the limit.
    EXPECT_EQ(TypedText::Truncate(three).size(), 127u);
    EXPECT_EQ(TypedText::Truncate("short"), "short");
    EXPECT_EQ(TypedText::Utf16Length("a\xC3\xA9\xF0\x9F\x8C\x8A"), 4u);  // a é and a wave: 1 + 1 + 2
    EXPECT_EQ(TypedText::CodePointCount("a\xC3\xA9\xF0\x9F\x8C\x8A"), 3u);
    // The prefix counts code points, not bytes: two of them are the three bytes of "a" and é.
    EXPECT_EQ(TypedText::Prefix("a\xC3\xA9\xF0\x9F\x8C\x8A", 2), "a\xC3\xA9");
}

TEST_F(ScreenLayerTest, TheBootBarFillsToFull) {
    auto* tpl = engine::Resources::LoadTemplate("UI/Screens/BootstrapMonitor");
    // Instantiated straight from its template, without injection, so the loading motion has to
    // work with no services at hand.
    auto* boot = engine::Instantiate(tpl)->GetComponent<BootstrapMonitor>();
    EXPECT_EQ(boot->Fill(), 0);
    EXPECT_FALSE(boot->GetText(TextRole::Version)->Value().empty());
    bool done = false;
    MarkDone(boot->ApplyLoadingMotion(), &done).Forget();
    // 13 frames are about 0.22 s: the bar has moved but is at most half full, so a jump to the end
    // would fail.
    Step(13);
    EXPECT_GE(boot->Fill(), 0.1f);
    EXPECT_LE(boot->Fill(), 0.5f);
    EXPECT_FALSE(done);
    Step(30);
    EXPECT_TRUE(done);
    // Full at 43 frames, about 0.72 s. The bar must really reach 1 and not stop short when the
    // task completes.
    EXPECT_FLOAT_EQ(boot->Fill(), 1);
}

}  // namespace
}  // namespace tidewind
