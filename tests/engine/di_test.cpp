/*
 * Builds containers from small probe types and checks what they create, when they call it and when
 * they let go of it. Probes write each lifecycle call to one shared event list, and the tests take
 * and compare that list after building, after running frames and after disposing. The usual path
 * is to register on a builder, build a scope, resolve from it or run frames, then dispose it.
 * Further tests cover lookup by service type, failures, child scopes, and injection into objects
 * that the container did not create.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/di/lifetime_scope.h"
#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"

using namespace tidewind::engine;

namespace {
// Shared by the probes and tests here; the fixture clears it before each test, so no test sees
// another's events.
std::vector<std::string> events;

// Each step type carries its own name, so that it can be used alone or combined with others in one
// probe.
struct OnInit : IInitializable {
    std::string name;
    void Initialize() override { events.push_back("init " + name); }
};
struct OnStart : IStartable {
    std::string name;
    void Start() override { events.push_back("start " + name); }
};
struct OnTick : ITickable {
    std::string name;
    void Tick() override { events.push_back("tick " + name); }
};
struct OnDispose : IDisposable {
    std::string name;
    void Dispose() override { events.push_back("dispose " + name); }
};
// An object taking part in the given lifecycle steps, recording each under its name.
template <class... Steps>
struct Probe : Steps... {
    // The steps each have a member called name, so the plain word would be ambiguous in a probe
    // with several. The cast picks one base at a time, and the fold repeats this for each step: a
    // probe "D" of init and dispose sets two names.
    explicit Probe(const std::string& n) { ((static_cast<Steps&>(*this).name = n), ...); }
};
template <class P>
auto Make(const char* name) {
    // Keeps just the pointer to the name, which is enough for the string literals passed here,
    // since they last as long as the program.
    return [name](IObjectResolver&) { return std::make_shared<P>(name); };
}

struct DiTest : ::testing::Test {
    void SetUp() override {
        FrameLoop::Main().Reset();
        events.clear();
    }
    void TearDown() override { FrameLoop::Main().Reset(); }
    void Frames(int n) { FrameLoop::Main().Run(n); }
    // Returns the events so far and leaves the list empty, so each check sees just what happened
    // since the previous one.
    std::vector<std::string> Take() { return std::exchange(events, {}); }
};

struct IGreeter {
    virtual ~IGreeter() = default;
    virtual std::string Greet() const = 0;
};
struct ICounter {
    virtual ~ICounter() = default;
    virtual int Next() = 0;
};
// Two bases, so a wrong pointer adjustment shows.
struct Greeter : ICounter, IGreeter {
    using Interfaces = TypeList<IGreeter, ICounter>;
    // The word tells the registrations apart in the tests: without a factory it stays "hello",
    // while the factories pass their own.
    explicit Greeter(std::string w = "hello") : word(std::move(w)) {}
    std::string Greet() const override { return word; }
    // Counts up before returning, so a fresh object answers 1. A second caller that gets 2 is
    // therefore sharing the object.
    int Next() override { return ++count; }
    std::string word;
    int count = 0;
};
}  // namespace

TEST_F(DiTest, EntryPointsRunInRegistrationOrderAcrossTheLifecycle) {
    ContainerBuilder b;
    // The steps are listed in the reverse of the order they should run in, so a container that
    // followed the order of the base classes would fail.
    b.Register<Probe<OnDispose, OnTick, OnStart, OnInit>>(
        Lifetime::Singleton, Make<Probe<OnDispose, OnTick, OnStart, OnInit>>("A"));
    b.Register<Probe<OnTick, OnInit>>(Lifetime::Singleton, Make<Probe<OnTick, OnInit>>("B"));
    // A ready-made instance takes part in start and dispose like the objects the container
    // creates.
    b.RegisterInstance(std::make_shared<Probe<OnStart, OnDispose>>("C"));
    b.Register<Probe<OnInit, OnDispose>>(Lifetime::Singleton, Make<Probe<OnInit, OnDispose>>("D"));
    // Lazy and never resolved: no steps, not even its dispose.
    b.Register<Probe<OnDispose>>(Lifetime::Singleton, Make<Probe<OnDispose>>("lazy"));
    // Transients are their resolvers' to manage.
    b.Register<Probe<OnInit, OnTick>>(Lifetime::Transient, Make<Probe<OnInit, OnTick>>("transient"));
    b.RegisterBuildCallback([](IObjectResolver&) { events.push_back("callback 1"); });
    b.RegisterBuildCallback([](IObjectResolver&) { events.push_back("callback 2"); });

    auto scope = b.Build();
    // Build callbacks come first, then initialization in registration order. C has no init step,
    // and neither the lazy nor the transient probe appears.
    EXPECT_EQ(Take(), (std::vector<std::string>{"callback 1", "callback 2", "init A", "init B", "init D"}));

    // Start steps wait for the first frame instead of running inside Build, and the next two
    // frames show ticks alone.
    Frames(1);  // start once, ahead of the first tick
    EXPECT_EQ(Take(), (std::vector<std::string>{"start A", "start C", "tick A", "tick B"}));
    Frames(2);
    EXPECT_EQ(Take(), (std::vector<std::string>{"tick A", "tick B", "tick A", "tick B"}));

    scope->Dispose();
    // B has no dispose step, and the lazy probe was never created, so there is nothing of it to
    // dispose.
    EXPECT_EQ(Take(), (std::vector<std::string>{"dispose A", "dispose C", "dispose D"}));
    Frames(1);
    EXPECT_TRUE(Take().empty());
    // A second dispose must do nothing, or the objects would be told to clean up twice.
    scope->Dispose();
    EXPECT_TRUE(Take().empty());
}

TEST_F(DiTest, InitializeErrorStopsTheBuildAndTickErrorsAreLoggedPerCall) {
    struct Failing : IInitializable {
        void Initialize() override { throw std::runtime_error("no data"); }
    };
    {
        ContainerBuilder b;
        // Registered ahead of the failing one, so it exists by the time the error occurs and must
        // be disposed again before the error leaves Build.
        b.Register<Probe<OnTick, OnDispose>>(Lifetime::Singleton, Make<Probe<OnTick, OnDispose>>("early"));
        b.Register<Failing>(Lifetime::Singleton);
        // Comes after the failing one, so its init step must not run.
        b.Register<Probe<OnInit>>(Lifetime::Singleton, Make<Probe<OnInit>>("late"));
        EXPECT_THROW(b.Build(), std::runtime_error);
        // What was made is disposed; nothing ticks.
        EXPECT_EQ(Take(), (std::vector<std::string>{"dispose early"}));
        Frames(1);
        EXPECT_TRUE(Take().empty());
    }

    struct Throwing : ITickable {
        void Tick() override { throw std::runtime_error("bad frame"); }
    };
    ContainerBuilder b;
    b.Register<Throwing>(Lifetime::Singleton);
    b.Register<Probe<OnTick>>(Lifetime::Singleton, Make<Probe<OnTick>>("after"));
    auto scope = b.Build();
    // Captures from here on: two frames give two log lines, one per failed call, and the probe
    // registered behind it still ticks in both frames.
    LogCapture log;
    Frames(2);
    EXPECT_EQ(Take(), (std::vector<std::string>{"tick after", "tick after"}));
    EXPECT_EQ(log.Count("Throwing Tick error: bad frame"), 2u);
}

TEST_F(DiTest, ATickThatEndsItsOwnScopeStopsTheRest) {
    // Only the scope holds the ender: it must survive its own Tick.
    struct Ender : ITickable {
        // Keeps a plain pointer, so the object does not hold on to the scope that holds it.
        explicit Ender(IObjectResolver& r) : scope(r.Resolve<LifetimeScope>().get()) {}
        ~Ender() override { events.push_back("ender gone"); }
        void Tick() override {
            // Ends the scope from inside its own tick loop. The next line pushes an event while
            // the object's last owner is already letting go, so the loop has to keep the object
            // alive until Tick returns.
            scope->Dispose();
            events.push_back("ender still here");
        }
        LifetimeScope* scope;
    };
    ContainerBuilder b;
    b.Register<Ender>(Lifetime::Singleton);
    b.Register<Probe<OnTick, OnDispose>>(Lifetime::Singleton, Make<Probe<OnTick, OnDispose>>("next"));
    auto scope = b.Build();
    Frames(1);
    // "next" is disposed within the call to Dispose and never ticks; the ender's destructor runs
    // after its Tick is over.
    EXPECT_EQ(Take(), (std::vector<std::string>{"dispose next", "ender still here", "ender gone"}));
}

TEST_F(DiTest, ServiceTypesAndResolveAll) {
    ContainerBuilder b;
    // One registration answering for the class and for both interfaces in its list; the later ones
    // add competitors for IGreeter and for Greeter.
    b.Register<Greeter>(Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
    b.Register<Greeter>(Lifetime::Transient, [](IObjectResolver&) {
         return std::make_shared<Greeter>("hi");
     }).As<IGreeter>();
    b.RegisterInstance(std::make_shared<Greeter>("hey")).As<IGreeter>();
    // Without an As call it is offered as Greeter alone, so it is missing from the IGreeter list
    // below. Its factory also shows that a unique_ptr may be returned.
    b.Register<Greeter>(Lifetime::Singleton,
                        [](IObjectResolver&) { return std::make_unique<Greeter>("self"); });
    auto scope = b.Build();

    // Last registration wins for one; every one, in registration order, for all.
    EXPECT_EQ(scope->Resolve<IGreeter>()->Greet(), "hey");
    std::vector<std::string> words;
    for (auto& g : scope->ResolveAll<IGreeter>()) words.push_back(g->Greet());
    EXPECT_EQ(words, (std::vector<std::string>{"hello", "hi", "hey"}));
    EXPECT_EQ(scope->ResolveAll<Greeter>().size(), 2u);  // the first and the As-less last
    EXPECT_EQ(scope->Resolve<Greeter>()->Greet(), "self");

    // One singleton behind both interfaces and itself.
    auto counter = scope->Resolve<ICounter>();
    auto first = scope->ResolveAll<Greeter>().front();
    // Two separate lookups count 1 and then 2, and the object found as Greeter shows the same
    // count, so all three reach one singleton.
    EXPECT_EQ(counter->Next(), 1);
    EXPECT_EQ(scope->Resolve<ICounter>()->Next(), 2);
    EXPECT_EQ(first->count, 2);
    // Casting back from the interface must give the address of the same object, which fails if the
    // container stored an unadjusted base pointer.
    EXPECT_EQ(dynamic_cast<Greeter*>(counter.get()), first.get());
    // Transients are new each time.
    auto all = scope->ResolveAll<IGreeter>();
    // Index 1 is the transient "hi" in registration order; each list gets a new one.
    EXPECT_NE(all[1], scope->ResolveAll<IGreeter>()[1]);
}

TEST_F(DiTest, MissingAndCircularRegistrations) {
    // Needs its greeter: Resolve throws when nothing is registered, and the error passes out
    // through this constructor.
    struct Needy {
        explicit Needy(IObjectResolver& r) : greeter(r.Resolve<IGreeter>()) {}
        std::shared_ptr<IGreeter> greeter;
    };
    // Can do without: TryResolve answers null for the missing registration, so construction
    // succeeds.
    struct Optional {
        explicit Optional(IObjectResolver& r) : greeter(r.TryResolve<IGreeter>()) {}
        std::shared_ptr<IGreeter> greeter;
    };
    // Declared early because Hen's constructor names it before its definition, as the two need
    // each other.
    struct Egg;
    struct Hen {
        explicit Hen(IObjectResolver& r) { r.Resolve<Egg>(); }
    };
    struct Egg {
        explicit Egg(IObjectResolver& r) { r.Resolve<Hen>(); }
    };
    ContainerBuilder b;
    b.Register<Needy>(Lifetime::Transient);
    b.Register<Optional>(Lifetime::Transient);
    // Resolving Hen creates an Egg, which asks for Hen again while that singleton is still being
    // made. This must end in an error, not in endless recursion.
    b.Register<Hen>(Lifetime::Singleton);
    b.Register<Egg>(Lifetime::Transient);
    auto scope = b.Build();

    EXPECT_EQ(scope->Resolve<Optional>()->greeter, nullptr);
    EXPECT_EQ(scope->TryResolve<IGreeter>(), nullptr);
    try {
        scope->Resolve<Needy>();
        FAIL();
    } catch (const ResolveException& e) {
        EXPECT_NE(std::string(e.what()).find("No registration for (anonymous namespace)::IGreeter"),
                  std::string::npos)
            << e.what();
    }
    try {
        scope->Resolve<Hen>();
        FAIL();
    } catch (const ResolveException& e) {
        // The message also has to show the path of types, so that whoever reads it can find the
        // loop.
        EXPECT_NE(std::string(e.what()).find("Circular dependency"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Hen -> "), std::string::npos) << e.what();
    }
    // The failed attempt leaves the scope usable.
    EXPECT_EQ(scope->Resolve<Optional>()->greeter, nullptr);
}

TEST_F(DiTest, ChildScopesResolveThroughTheirParentsAndEndFirst) {
    // Has no data, since the checks below compare pointers alone.
    struct Counter {};
    ContainerBuilder b;
    b.Register<Greeter>(Lifetime::Singleton).As<IGreeter>();
    b.Register<Counter>(Lifetime::Scoped);
    b.Register<Probe<OnTick, OnDispose>>(Lifetime::Singleton, Make<Probe<OnTick, OnDispose>>("root"));
    auto root = b.Build();

    auto screens = root->CreateChild([](ContainerBuilder& c) {
        c.Register<Greeter>(Lifetime::Singleton, [](IObjectResolver&) {
             return std::make_shared<Greeter>("child");
         }).As<IGreeter>();
        c.Register<Probe<OnTick, OnDispose>>(Lifetime::Singleton, Make<Probe<OnTick, OnDispose>>("screens"));
    });
    // The middle scope overrides the greeter and this innermost one does not, so a lookup from
    // here has to climb exactly one level.
    auto scene = screens->CreateChild([&](ContainerBuilder& c) {
        c.Register<Probe<OnDispose>>(Lifetime::Singleton, Make<Probe<OnDispose>>("scene")).AsSelf();
        // The singleton is lazy and has only a dispose step, so it is resolved here; otherwise it
        // would not exist and its dispose event would be missing.
        c.RegisterBuildCallback([&](IObjectResolver& r) { r.Resolve<Probe<OnDispose>>(); });
    });
    EXPECT_EQ(scene->Parent(), screens.get());

    EXPECT_EQ(root->Resolve<IGreeter>()->Greet(), "hello");
    EXPECT_EQ(scene->Resolve<IGreeter>()->Greet(), "child");  // nearest scope wins
    // The extra brackets keep the comma between the template arguments from splitting the macro's
    // arguments, and OnTick:: picks one of the probe's two names.
    EXPECT_EQ((scene->Resolve<Probe<OnTick, OnDispose>>()->OnTick::name), "screens");
    EXPECT_EQ(root->TryResolve<Probe<OnDispose>>(), nullptr);  // parents never see children
    // Scoped: one per resolving scope.
    EXPECT_EQ(root->Resolve<Counter>(), root->Resolve<Counter>());
    // The registration sits in the root, yet the scene gets an object of its own, which the next
    // line finds again on a second lookup.
    EXPECT_NE(root->Resolve<Counter>(), scene->Resolve<Counter>());
    EXPECT_EQ(scene->Resolve<Counter>(), scene->Resolve<Counter>());

    Frames(1);
    // Both scopes run on the same frame loop, the parent ahead of its child.
    EXPECT_EQ(Take(), (std::vector<std::string>{"tick root", "tick screens"}));

    // Ending a child leaves the parent working.
    scene->Dispose();
    EXPECT_EQ(Take(), (std::vector<std::string>{"dispose scene"}));
    // A disposed scope refuses lookups, even for a service that its living parent could still
    // provide.
    EXPECT_THROW(scene->Resolve<IGreeter>(), ResolveException);
    EXPECT_EQ(screens->Resolve<IGreeter>()->Greet(), "child");

    // A child without registrations of its own, left open so that ending the root has two levels
    // below it to close.
    auto second = screens->CreateChild();
    root->Dispose();
    EXPECT_TRUE(screens->IsDisposed());
    EXPECT_TRUE(second->IsDisposed());
    // Children end before their parent, so an object in a child can still use the parent's
    // services while it is disposed. The scene's probe does not show up again.
    EXPECT_EQ(Take(), (std::vector<std::string>{"dispose screens", "dispose root"}));
    Frames(1);
    EXPECT_TRUE(Take().empty());
}

TEST_F(DiTest, InjectionOfObjectsTheContainerDidNotCreate) {
    // Remembers what it was given, so the tests can check both the service and which resolver did
    // the injecting.
    struct Foreign : IInjectable {
        void Inject(IObjectResolver& r) override {
            greeter = r.Resolve<IGreeter>();
            resolver = &r;
        }
        std::shared_ptr<IGreeter> greeter;
        IObjectResolver* resolver = nullptr;
    };
    // An engine component: injected at the build, ticked, never owned.
    struct Component : Foreign, ITickable {
        void Tick() override { ++ticks; }
        int ticks = 0;
    };
    // Default-constructed by the container, then injected.
    struct Made : Foreign {};
    struct Plain {
        int value = 3;
    };

    // Declared ahead of the builder and the scope, so it outlives both: the scope holds a pointer
    // to it without owning it.
    Component component;
    ContainerBuilder b;
    b.Register<Greeter>(Lifetime::Singleton).As<IGreeter>();
    b.RegisterComponent(&component);
    b.Register<Made>(Lifetime::Transient);
    auto scope = b.Build();

    // Nobody has resolved the component yet, so its greeter can only have come from the build.
    EXPECT_EQ(component.greeter->Greet(), "hello");
    EXPECT_EQ(scope->Resolve<Component>().get(), &component);
    EXPECT_EQ(scope->Resolve<Made>()->greeter->Greet(), "hello");
    // Asking for the resolver gives the scope itself, not a copy or a wrapper.
    EXPECT_EQ(scope->Resolve<IObjectResolver>().get(), static_cast<IObjectResolver*>(scope.get()));

    Foreign foreign;
    scope->Inject(foreign);
    EXPECT_EQ(foreign.greeter, scope->Resolve<IGreeter>());
    Plain plain;
    // The type does not implement IInjectable, so the answer is false and not an error.
    EXPECT_FALSE(scope->TryInject(plain));
    Foreign other;
    // Hides the concrete type: injection must work when just the interface is known at the call.
    IInjectable& asBase = other;
    EXPECT_TRUE(scope->TryInject(asBase));
    EXPECT_EQ(other.resolver, scope.get());

    Frames(2);
    EXPECT_EQ(component.ticks, 2);
    scope.reset();  // the scope's end leaves the component alone
    // The component holds a shared pointer to the greeter, which keeps that object alive after the
    // scope is gone.
    EXPECT_EQ(component.greeter->Greet(), "hello");
}

TEST_F(DiTest, InjectingAWholeGameObject) {
    SceneManager::Reset();
    // Records its tag when it is injected, so the event list shows which objects were reached and
    // in what order.
    struct Needs : Component, IInjectable {
        void Inject(IObjectResolver& r) override {
            events.push_back(r.Resolve<IGreeter>()->Greet() + " " + tag);
        }
        std::string tag;
    };
    // Has nothing to inject; the walk over the object's components has to pass it by.
    struct Plain : Component {};
    auto* root = GameObject::Create("root");
    root->AddComponent<Plain>();
    root->AddComponent<Needs>()->tag = "root";
    auto* child = GameObject::Create("child");
    child->transform()->SetParent(root->transform());
    // Being inactive must not matter: the child is injected all the same.
    child->SetActive(false);
    child->AddComponent<Needs>()->tag = "inactive child";
    // Not below the root, so its tag must be missing from the events.
    auto* outside = GameObject::Create("outside");
    outside->AddComponent<Needs>()->tag = "outside";

    ContainerBuilder b;
    b.Register<Greeter>(Lifetime::Singleton).As<IGreeter>();
    auto scope = b.Build();
    scope->InjectGameObject(*root);
    EXPECT_EQ(Take(), (std::vector<std::string>{"hello root", "hello inactive child"}));
    // Cleared by hand, as this fixture's TearDown resets the frame loop but not the scene.
    SceneManager::Reset();
}
