/*
 * Drives InteractionModule with made-up fingers and checks which component hears a touch, how many
 * selection haptics play and how a pending wait ends. The fixture replaces the hit test with one
 * that returns hitObject, so a test aims by setting a pointer. The fake components append to one
 * shared Calls list, which lets a single comparison check both what was called and in which order.
 * Tap sends a down and an up; the drag test sends each phase by hand, and the last test lets the
 * frame loop deliver queued touches after Start.
 */
#include "services/interaction/interaction_module.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/input/touch_input.h"
#include "engine/object/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"
#include "services/haptics/haptic_module.h"

using namespace tidewind;
using engine::Finger;
using engine::RaycastHit;

namespace {
// Only selections are counted. The other haptics are swallowed, so a test that reads this count
// does not notice them.
struct SelectionCount : IHapticProvider {
    int selections = 0;
    void SetMute(bool) override {}
    void PlaySelection() override { ++selections; }
    void PlayLight() override {}
    void PlayHeavy() override {}
    void PlaySoft() override {}
    void PlaySuccess() override {}
    void PlayWarning() override {}
};

using Calls = std::vector<std::string>;

// Does not override CanStartInteract, so taps on it also exercise the interface's default answer.
// calls must be set before the first touch, which Carrier takes care of.
struct Tappable : engine::Component, ITouchInteractable {
    Calls* calls = nullptr;
    void Interact(const Finger&, const RaycastHit&) override {
        calls->push_back(gameObject()->name() + " tap");
    }
};
// Has nothing to record, so its test can only watch the haptic and the wait.
struct Plain : engine::Component, IInteractable {};
struct Draggable : engine::Component, ITouchInteractable, IDragInteractable {
    Calls* calls = nullptr;
    bool allow = true;
    bool CanStartInteract(const Finger&, const RaycastHit&) override {
        // Recorded before the answer is given, so that a refusal leaves a trace too.
        calls->push_back("can start");
        return allow;
    }
    void Interact(const Finger&, const RaycastHit&) override { calls->push_back("tap"); }
    void UpdateInteraction(const Finger&) override { calls->push_back("update"); }
    void CompleteInteract(const Finger&) override { calls->push_back("complete"); }
};
struct Interceptor : ITouchInterceptor {
    Calls* calls = nullptr;
    void Intercept(const Finger&, const RaycastHit& hit) override {
        // The fixture's hit test sets the distance to 7, so "intercept at 7" proves that the
        // filled-in hit reaches the interceptor.
        calls->push_back("intercept at " + std::to_string(int(hit.distance)));
    }
};

// The ray "hits" whatever `hitObject` is; the board is a few named objects.
struct InteractionTest : ::testing::Test {
    std::shared_ptr<SelectionCount> haptics = std::make_shared<SelectionCount>();
    std::unique_ptr<InteractionModule> module;
    engine::GameObject* hitObject = nullptr;
    Calls calls;

    void SetUp() override {
        // The loop, the scene and the touch hub are process-wide, so they are reset before the
        // module is built and nothing from an earlier test leaks in.
        engine::FrameLoop::Main().Reset();
        engine::SceneManager::Reset();
        engine::TouchInput::Reset();
        module = std::make_unique<InteractionModule>(nullptr, std::make_shared<HapticModule>(haptics));
        // The lambda reads hitObject at each call, so a test can change the target between
        // touches. Returning null means a miss, even though the distance has been filled in.
        module->SetHitTest([this](const Finger&, RaycastHit& hit) {
            hit.distance = 7;
            return hitObject;
        });
    }
    void TearDown() override {
        // The module goes first, while the scene, loop and touch hub are still as the test left
        // them.
        module.reset();
        engine::SceneManager::Reset();
        engine::FrameLoop::Main().Reset();
        engine::TouchInput::Reset();
    }
    Tappable* Carrier(const char* name) {
        auto* c = engine::GameObject::Create(name)->AddComponent<Tappable>();
        c->calls = &calls;
        return c;
    }
    // hitObject keeps its value after the tap, and the same Finger is used for both phases so that
    // the module sees one touch.
    void Tap(engine::GameObject* on) {
        hitObject = on;
        Finger f;
        module->OnFingerDown(f);
        module->OnFingerUp(f);
    }
};
}  // namespace

TEST_F(InteractionTest, TheInteractableIsFoundOnTheHitObjectOrItsNearestParentEvenInactive) {
    auto* carrier = Carrier("Carrier");
    auto* mesh = engine::GameObject::Create("Mesh");
    mesh->transform()->SetParent(carrier->transform());
    // The lookup has to include inactive objects: one that skips them would walk past the carrier
    // and leave calls empty.
    carrier->gameObject()->SetActive(false);
    Tap(mesh);
    EXPECT_EQ(calls, Calls{"Carrier tap"});
    EXPECT_EQ(haptics->selections, 1);

    Tap(engine::GameObject::Create("Floor"));  // a hit without an interactable
    Tap(nullptr);                              // no hit
    // Both totals still stand at one from the first tap, so neither the floor nor the miss played
    // a haptic.
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(haptics->selections, 1);
}

TEST_F(InteractionTest, RestrictionLastsUntilEveryOwnerHasLiftedIt) {
    auto* carrier = Carrier("A")->gameObject();
    // Only the addresses matter: they serve as two distinct owner keys, and the values are not
    // read.
    int ownerA = 0, ownerB = 0;
    struct Step {
        const char* what;
        void (InteractionModule::*call)(const void*);
        const void* owner;
        bool restricted;
    };
    // Owners are held as a set, not counted. A enables twice, yet one disable releases it and only
    // B still holds the restriction. In the last two rows a null owner switches the restriction
    // on, and a disable from B, which holds nothing at that point, ends it.
    const Step steps[] = {
        {"A enables", &InteractionModule::EnableRestriction, &ownerA, true},
        {"A enables again", &InteractionModule::EnableRestriction, &ownerA, true},
        {"B enables", &InteractionModule::EnableRestriction, &ownerB, true},
        {"A disables", &InteractionModule::DisableRestriction, &ownerA, true},
        {"B disables", &InteractionModule::DisableRestriction, &ownerB, false},
        {"nobody enables", &InteractionModule::EnableRestriction, nullptr, true},
        {"B disables without holding it", &InteractionModule::DisableRestriction, &ownerB, false},
    };
    for (auto& s : steps) {
        (module.get()->*s.call)(s.owner);
        EXPECT_EQ(module->IsInteractionRestricted(), s.restricted) << s.what;
        // Cleared for each row, so the size below counts this row's tap alone.
        calls.clear();
        Tap(carrier);  // with no restricted interactable a restriction blocks every tap
        EXPECT_EQ(calls.size(), s.restricted ? 0u : 1u) << s.what;
    }
}

TEST_F(InteractionTest, ARestrictedTapLetsOnlyItsInteractableThroughAndCompletesTheWaitOnce) {
    auto* chosen = Carrier("Chosen");
    auto* other = Carrier("Other");
    module->EnableRestriction(this);
    module->SetRestrictedInteractable(chosen);
    // The token can't be cancelled, so the wait can end only through the module. It is taken
    // before the taps because it has to stay pending through the refused one.
    auto wait = module->OnInteractAsync(engine::CancellationToken::None());

    Tap(other->gameObject());
    // A refused tap is silent as well: no call, no haptic, and the wait goes on for the chosen
    // object.
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(haptics->selections, 0);
    EXPECT_FALSE(wait.IsCompleted());

    Tap(chosen->gameObject());
    EXPECT_EQ(calls, Calls{"Chosen tap"});
    EXPECT_EQ(haptics->selections, 1);
    EXPECT_TRUE(wait.IsCompleted());
    EXPECT_FALSE(wait.IsFaulted());
}

TEST_F(InteractionTest, AnInteractableThatIsNeitherTouchNorDragStillCountsAsAccepted) {
    auto* plain = engine::GameObject::Create("Marker");
    plain->AddComponent<Plain>();
    auto wait = module->OnInteractAsync(engine::CancellationToken::None());
    Tap(plain);
    EXPECT_EQ(haptics->selections, 1);
    EXPECT_TRUE(wait.IsCompleted());
}

TEST_F(InteractionTest, TheInterceptorTakesEveryTouchThatHitsSomethingWhateverTheRestriction) {
    Interceptor booster;
    booster.calls = &calls;
    auto* carrier = Carrier("Carrier")->gameObject();
    module->SetTouchInterceptor(&booster);
    module->EnableRestriction(this);

    Tap(engine::GameObject::Create("Floor"));
    Tap(carrier);  // the carrier itself is not told
    // A miss does not reach the interceptor, so three taps give two entries and two haptics. The
    // floor has no interactable and still counts, which shows that the interceptor comes before
    // the lookup and the restriction.
    Tap(nullptr);
    EXPECT_EQ(calls, (Calls{"intercept at 7", "intercept at 7"}));
    EXPECT_EQ(haptics->selections, 2);

    // The interceptor is a local that dies before TearDown destroys the module, so it is detached
    // here while it still exists.
    module->ClearTouchInterceptor();
    module->DisableRestriction(this);
    calls.clear();
    Tap(carrier);
    EXPECT_EQ(calls, Calls{"Carrier tap"});
}

TEST_F(InteractionTest, ACancelledWaitEndsCancelledAndTheNextTouchCompletesNothing) {
    engine::CancellationTokenSource cts;
    auto wait = module->OnInteractAsync(cts.Token());
    cts.Cancel();
    EXPECT_TRUE(wait.IsCanceled());
    // The tap itself works as usual and plays its haptic; only the cancelled wait is out of the
    // picture.
    Tap(Carrier("Carrier")->gameObject());
    EXPECT_EQ(haptics->selections, 1);

    auto replaced = module->OnInteractAsync(engine::CancellationToken::None());
    // The module keeps a single wait: asking for a second one cancels the first, and the tap then
    // completes only the latest.
    auto latest = module->OnInteractAsync(engine::CancellationToken::None());
    Tap(Carrier("Other")->gameObject());
    EXPECT_TRUE(replaced.IsCanceled()) << "a replaced wait ends, cancelled";
    EXPECT_TRUE(latest.IsCompleted());
    EXPECT_FALSE(latest.IsCanceled());
}

TEST_F(InteractionTest, ADragIsAskedFirstThenFollowsTheFingerUntilItsLift) {
    auto* drag = engine::GameObject::Create("Handle")->AddComponent<Draggable>();
    drag->calls = &calls;
    hitObject = drag->gameObject();
    Finger f;

    drag->allow = false;
    module->OnFingerDown(f);
    module->OnFingerUpdate(f);
    module->OnFingerUp(f);
    // After a refusal the finger is not followed, so the update and the lift leave no entries. The
    // same finger is accepted below, which shows that the refusal leaves nothing behind.
    EXPECT_EQ(calls, Calls{"can start"});
    EXPECT_EQ(haptics->selections, 0);

    calls.clear();
    drag->allow = true;
    module->OnFingerDown(f);
    module->OnFingerUpdate(f);
    module->OnFingerUpdate(f);
    module->OnFingerUp(f);
    module->OnFingerUpdate(f);  // lifted: no longer followed
    // The down yields "can start" and "tap", the two updates yield one entry each and the lift
    // yields "complete". The update after the lift adds nothing.
    EXPECT_EQ(calls, (Calls{"can start", "tap", "update", "update", "complete"}));
    EXPECT_EQ(haptics->selections, 1);

    // Destroyed while held: the lift reaches nothing.
    calls.clear();
    module->OnFingerDown(f);
    // The held component is gone before the lift, so the module must notice that rather than call
    // through the pointer it took at the down.
    engine::Object::DestroyImmediate(drag->gameObject());
    module->OnFingerUp(f);
    EXPECT_EQ(calls, (Calls{"can start", "tap"}));
}

TEST_F(InteractionTest, StartedItHearsTheTouchHubWithMultiTouchOff) {
    hitObject = Carrier("Carrier")->gameObject();
    module->Start();
    EXPECT_FALSE(engine::TouchInput::multiTouch());
    // Two pointers go down in the same frame and only one tap may result. No up is queued, so the
    // recorded tap comes from the down alone.
    engine::TouchInput::Enqueue({engine::PointerEventType::Down, 1, {5, 5}, true, true});
    engine::TouchInput::Enqueue({engine::PointerEventType::Down, 2, {9, 9}, true, true});
    // Queued events are delivered while the loop steps, so without this call the list would stay
    // empty.
    engine::FrameLoop::Main().Step(1.0f / 60.0f);
    EXPECT_EQ(calls, Calls{"Carrier tap"});
}
