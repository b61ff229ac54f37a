/*
 * Follows a GameBehaviourBase view through its lives: rented from a pool and returned, destroyed
 * while rented, and placed without a pool. SetUp builds the root scope with the pool, scene and
 * view services and then a child scope that holds the entity world; after that it makes the
 * template which the pool tests clone. Two bus subscriptions turn rented and returned messages
 * into lines of text, so tests can compare what was true at the moment of each message. The map
 * from instance to entity and the quitting flag are static and would leak between tests, so the
 * fixture resets them.
 */
#include "core/views/game_behaviour_base.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log/log.h"
#include "engine/object/component_registry.h"
#include "engine/resources/resources.h"
#include "services/pools/prefab_module.h"
#include "services/scenes/scene_module.h"
#include "services/views/view_services.h"
#include "services_fixture.h"

using namespace tidewind;
using tidewind::testing::ServicesTest;

namespace {
struct Ping {};

struct TestView : GameBehaviourBase {
    std::vector<std::string>* trace = nullptr;
    int pings = 0;

    // The base call comes first because it binds the entity that RegisterView then adds to. The
    // rented message goes out inside it, so listeners do not yet find the view component.
    void OnRent() override {
        GameBehaviourBase::OnRent();
        RegisterView<TestView>();
    }

protected:
    // The bag ties the subscription to one rent: it is emptied on return and filled again by the
    // next rent.
    void BuildMessages(engine::DisposableBag& bag) override {
        bag += Bus()->Subscribe<Ping>([this](const Ping&) { ++pings; });
    }
};
// A type that TestView is not, used to provoke the failed cast in RegisterView.
struct OtherView : GameBehaviourBase {};

struct GameBehaviourBaseTest : ServicesTest {
    std::shared_ptr<PrefabModule> pools;
    std::shared_ptr<engine::ecs::World> world = std::make_shared<engine::ecs::World>();
    engine::GameObject* original = nullptr;
    std::vector<std::string> trace;
    engine::Subscription rented, returned;

    void SetUp() override {
        ServicesTest::SetUp();
        GameBehaviourBase::InstanceIDToEntity.clear();
        BuildRoot([](engine::ContainerBuilder& b) {
            b.Register<PrefabModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
            b.Register<SceneModule>(engine::Lifetime::Singleton).AsSelf();
            b.Register<ViewServices>(engine::Lifetime::Singleton).AsImplementedInterfaces();
        });
        pools = root->Resolve<PrefabModule>();
        // The world is registered in this child scope and not in the root, so the views have to
        // find it through the scene.
        auto* scope =
            engine::GameObject::Create("SceneScope")->AddComponent<tidewind::testing::TestSceneScope>();
        scope->Set(root->CreateChild([this](engine::ContainerBuilder& b) {
            b.RegisterInstance(world).AsSelf();
            b.RegisterInstance(std::make_shared<ThemeType>(ThemeType::Hard)).AsSelf();
        }));
        // The template names its component by text, so the name must be registered before the
        // template is built.
        engine::ComponentRegistry::Register<TestView>("TestView");
        original = engine::Resources::BuildTemplate(
            nlohmann::json{{"name", "Block"}, {"components", {{{"type", "TestView"}}}}}, "Block");
        rented = bus->Subscribe<GameBehaviourRentedMessage>([this](const GameBehaviourRentedMessage& m) {
            // The cast holds because the views made in these tests are all TestViews. An entity of
            // -1 means none, so it is tested before the pools are asked about it.
            auto* view = static_cast<TestView*>(m.Behaviour);
            int e = view->EntityID();
            bool enabled = e >= 0 && view->World->GetPool<Enabled>().Has(e);
            bool registered = e >= 0 && view->World->GetPool<BehaviourView<TestView>>().Has(e);
            trace.push_back(fmt::format("rented entity={} enabled={} view={}", e >= 0, enabled, registered));
        });
        returned =
            bus->Subscribe<GameBehaviourReturnedMessage>([this](const GameBehaviourReturnedMessage& m) {
                trace.push_back(fmt::format("returned entity={}", m.Behaviour->EntityID()));
            });
    }
    void TearDown() override {
        // Both subscriptions end before the base teardown, so nothing it destroys can still write
        // to the trace.
        rented.Dispose();
        returned.Dispose();
        pools.reset();
        GameBehaviourBase::SetApplicationQuitting(false);
        GameBehaviourBase::InstanceIDToEntity.clear();
        ServicesTest::TearDown();
    }
};
}  // namespace

TEST_F(GameBehaviourBaseTest, RentAndReturnBindEntitySubscriptionsTokensAndMotionsToTheRent) {
    auto* view = PrefabModuleExtensions::Rent(*pools, original->GetComponent<TestView>());
    // Created and then rented by the pool: one rent, announced before the subclass adds its part.
    ASSERT_EQ(trace, (std::vector<std::string>{"rented entity=true enabled=true view=false"}));
    int entity = view->EntityID();
    // By now the subclass has finished its part of the rent, so the component that was absent
    // during the message is there.
    EXPECT_EQ(world->GetPool<BehaviourView<TestView>>().Get(entity).Behaviour, view);
    EXPECT_EQ(GameBehaviourBase::InstanceIDToEntity.count(view->gameObject()->GetInstanceID()), 1u);
    EXPECT_THROW(view->RegisterView<OtherView>(), std::bad_cast);

    bus->Publish(Ping{});
    EXPECT_EQ(view->pings, 1);
    // Taken before the return, because this token must be cancelled by it while the next rent
    // hands out a fresh one.
    auto token = view->ReturnToken();
    bool motionCancelled = false;
    // The motion would last 5 s and this test runs no frames, so its cancel callback can be
    // reached just through the return.
    view->Register(engine::Tween::Create(0.0f, 1.0f, 5.0f)
                       .WithOnCancel([&] { motionCancelled = true; })
                       .RunWithoutBinding());
    // Switching the object off removes the Enabled component but keeps the entity, so switching it
    // on can restore it.
    view->gameObject()->SetActive(false);
    EXPECT_FALSE(world->GetPool<Enabled>().Has(entity));
    view->gameObject()->SetActive(true);
    EXPECT_TRUE(world->GetPool<Enabled>().Has(entity));

    trace.clear();
    pools->Return(view->gameObject());
    // The message comes after the entity was released, so a listener reads -1 and cannot look up
    // its components any more.
    EXPECT_EQ(trace, (std::vector<std::string>{"returned entity=-1"}));
    EXPECT_EQ(view->EntityID(), -1);
    EXPECT_FALSE(world->IsEntityAlive(entity));
    EXPECT_TRUE(GameBehaviourBase::InstanceIDToEntity.empty());
    EXPECT_TRUE(token.IsCancellationRequested());
    EXPECT_TRUE(motionCancelled);
    bus->Publish(Ping{});
    EXPECT_EQ(view->pings, 1);

    trace.clear();
    // The pool hands back the same object, so anything left over from the first rent would show up
    // here.
    ASSERT_EQ(PrefabModuleExtensions::Rent(*pools, original->GetComponent<TestView>()), view);
    EXPECT_EQ(trace, (std::vector<std::string>{"rented entity=true enabled=true view=false"}));
    EXPECT_FALSE(view->ReturnToken().IsCancellationRequested());
    bus->Publish(Ping{});
    // One ping raises the count from 1 to 2. A subscription that had survived the return would
    // have made it 3.
    EXPECT_EQ(view->pings, 2);
    // A second rent without a return changes nothing.
    view->OnRent();
    EXPECT_EQ(trace.size(), 1u);
}

TEST_F(GameBehaviourBaseTest, DestroyingARentedCloneIsALeakUnlessTheApplicationQuits) {
    auto* view = PrefabModuleExtensions::Rent(*pools, original->GetComponent<TestView>());
    int entity = view->EntityID();
    {
        engine::LogCapture log;
        trace.clear();
        // This goes around the pool: an error is logged and the clean-up of a return does not run,
        // which is why the entity is still alive afterwards.
        engine::Object::DestroyImmediate(view->gameObject());
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "There is a PrefabModule leak. Block(Clone)"))
            << (log.Entries().empty() ? "" : log.Entries().back().text);
        EXPECT_TRUE(trace.empty());  // nothing else runs for it
        EXPECT_TRUE(world->IsEntityAlive(entity));
    }
    auto* second = PrefabModuleExtensions::Rent(*pools, original->GetComponent<TestView>());
    // Set before the destruction, since at shutdown objects go away without being returned and
    // that must not be reported as a leak.
    GameBehaviourBase::SetApplicationQuitting(true);
    engine::LogCapture log;
    trace.clear();
    engine::Object::DestroyImmediate(second->gameObject());
    EXPECT_FALSE(log.Contains("leak"));
    EXPECT_TRUE(trace.empty());
}

TEST_F(GameBehaviourBaseTest, APlacedViewIsRentedWhenCreatedAndReturnedWhenDestroyed) {
    // No pool takes part here, so adding the component does the renting itself.
    auto* view = engine::GameObject::Create("Placed")->AddComponent<TestView>();
    EXPECT_EQ(trace, (std::vector<std::string>{"rented entity=true enabled=true view=false"}));
    int entity = view->EntityID();
    trace.clear();
    // A placed view has no pool to go back to, so its destruction counts as the return and frees
    // the entity, unlike that of a rented clone.
    engine::Object::DestroyImmediate(view->gameObject());
    EXPECT_EQ(trace, (std::vector<std::string>{"returned entity=-1"}));
    EXPECT_FALSE(world->IsEntityAlive(entity));
}
