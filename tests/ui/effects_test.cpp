/*
 * Drives the UI effects on small hand-built objects, stepping frames by set amounts and reading
 * back scale, position, text or sprite. EffectsTest covers motion and text; ClickEffectTest builds
 * a service root around a counting haptic provider, because a click's result shows up there and
 * not on the object. The click cases run a frame after adding the effect and before sending it
 * events, and they call its handlers directly, without an event system. Cases that set the time
 * scale to zero show that a motion runs on real time.
 */
#include "ui/effects/effects.h"

#include <gtest/gtest.h>

#include "core/extensions/motion_extensions.h"
#include "core/util/vector3h.h"
#include "engine/tween/tween.h"
#include "engine/ui/selectable.h"
#include "ui/effects/ui_motion_extensions.h"
#include "services/haptics/haptic_module.h"
#include "services/services_fixture.h"
#include "ui_fixture.h"

namespace tidewind {
namespace {
using namespace engine;

struct EffectsTest : UiFixture {
    void SetUp() override {
        UiFixture::SetUp();
        // Click effects share state across instances, so it is dropped before a case builds its
        // own buttons.
        ButtonClickEffect::ResetShared();
    }
    void TearDown() override {
        // Motions still running are cancelled before the base teardown, so a tween started here
        // does not go on into the next case.
        Tween::CancelAll();
        UiFixture::TearDown();
    }
    // The cast holds because the object is created with a RectTransform as its transform. Without
    // a parent the node stays where Create put it.
    static RectTransform* Node(const char* name, Transform* parent = nullptr) {
        auto* go = GameObject::Create<RectTransform>(name);
        auto* rt = static_cast<RectTransform*>(go->transform());
        if (parent) rt->SetParent(parent, false);
        return rt;
    }
};

// The press/release/deselect table of the click effect: what each event does from each
// state, with scaling on and off.
TEST_F(EffectsTest, ClickEffectPressAndReleaseFollowItsStateTable) {
    struct Row {
        const char* events;  // d down, u up, s deselect
        bool disableScale;
        bool downAfter;
        float scaleAfter;   // relative to the main scale, after the motions ran
        float childOffset;  // the child's y after
    };
    // A row's events arrive with no frame between them, so "du" releases before the press motion
    // has had time to run. With the main scale of 2 set below, a pressed row ends at 2 * 0.9 = 1.8
    // and its child at y = -8. A second press that stacked would show as a child at -16 or a scale
    // of 1.62.
    const Row rows[] = {
        {"d", false, true, 0.9f, -8},  {"dd", false, true, 0.9f, -8},  // a second press starts nothing
        {"u", false, false, 1.0f, 0},  // a release without a press does nothing
        {"du", false, false, 1.0f, 0}, {"dus", false, false, 1.0f, 0},
        {"ds", false, false, 1.0f, 0},  // losing the selection while pressed releases
        {"s", false, false, 1.0f, 0},  {"d", true, false, 1.0f, 0},  // scaling off: nothing moves
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.events) + (row.disableScale ? " (scale off)" : ""));
        auto* button = Node("Button");
        // A main scale other than 1 tells a relative press from one that sets 0.9 outright.
        button->SetLocalScale({2, 2, 2});
        auto* child = Node("Label", button);
        button->gameObject()->AddComponent<Button>();
        auto* effect = button->gameObject()->AddComponent<ButtonClickEffect>();
        effect->DisableScaleEffect = row.disableScale;
        effect->ChildMoveOffset = 8;
        Step(0.016f);  // starts: takes the button and the child rectangles
        PointerEventData e;
        for (const char* c = row.events; *c; ++c) {
            if (*c == 'd') effect->OnPointerDown(e);
            if (*c == 'u') effect->OnPointerUp(e);
            if (*c == 's') effect->OnDeselect(e);
        }
        Time::SetTimeScale(0);  // the press runs on real time
        Advance(0.2f);
        Time::SetTimeScale(1);
        EXPECT_EQ(effect->isDown(), row.downAfter);
        EXPECT_NEAR(button->localScale().x, 2 * row.scaleAfter, 1e-4f);
        EXPECT_NEAR(child->anchoredPosition().y, row.childOffset, 1e-4f);
        // The row's button goes before the next row builds another of the same name; the extra
        // frame lets the destruction take effect.
        Object::Destroy(button->gameObject());
        Step(0.016f);
    }
}

// Counts soft haptics and ignores the other kinds, so a click that played a different one would
// leave the count unchanged and fail the case.
struct CountingHaptics : IHapticProvider {
    int soft = 0;
    void SetMute(bool) override {}
    void PlaySelection() override {}
    void PlayLight() override {}
    void PlayHeavy() override {}
    void PlaySoft() override { ++soft; }
    void PlaySuccess() override {}
    void PlayWarning() override {}
};

struct ClickEffectTest : testing::ServicesTest {
    void SetUp() override {
        ServicesTest::SetUp();
        ButtonClickEffect::ResetShared();
        haptics = std::make_shared<CountingHaptics>();
        BuildRoot([&](engine::ContainerBuilder& b) {
            // The fixture and the module hold the same provider, so the test reads the very count
            // that the module's calls raise.
            b.RegisterInstance<HapticModule>(std::make_shared<HapticModule>(haptics)).AsSelf();
        });
    }
    void TearDown() override {
        ButtonClickEffect::ResetShared();
        Tween::CancelAll();
        ServicesTest::TearDown();
    }
    std::shared_ptr<CountingHaptics> haptics;
};

// A click plays the soft haptic (scaling on or off), except on a button that is not
// interactable or through an effect that is switched off.
TEST_F(ClickEffectTest, ClickPlaysTheHapticOnlyOnAnInteractableButtonWithTheEffectOn) {
    // The count runs 1, 1, 1, 2: a plain click plays, a non-interactable button and then a
    // disabled effect add nothing, and the last click plays again. Each condition is put back
    // before the next is tried, so a silent click has a single cause.
    auto* go = GameObject::Create<RectTransform>("Button");
    auto* button = go->AddComponent<Button>();
    auto* effect = go->AddComponent<ButtonClickEffect>();
    Frames(1);
    PointerEventData e;
    effect->OnPointerClick(e);
    EXPECT_EQ(haptics->soft, 1);
    button->interactable = false;
    effect->OnPointerClick(e);
    EXPECT_EQ(haptics->soft, 1);
    button->interactable = true;
    effect->SetEnabled(false);
    effect->OnPointerClick(e);
    EXPECT_EQ(haptics->soft, 1);
    effect->SetEnabled(true);
    effect->DisableScaleEffect = true;
    // With scaling off a press is not even recorded as down, yet the click after it still plays
    // the haptic.
    effect->OnPointerDown(e);
    EXPECT_FALSE(effect->isDown());
    effect->OnPointerClick(e);
    EXPECT_EQ(haptics->soft, 2);
}

TEST_F(EffectsTest, OrderedOpenPopsChildrenInOneAfterAnother) {
    auto rect = nlohmann::json{{"type", "RectTransform"}};
    auto leaf = [&](const char* name) { return nlohmann::json{{"name", name}, {"transform", rect}}; };
    // The popup motion is given a view and a role, not an object, so the view has to map Panel to
    // Content; the children of Content are what opens.
    auto* view = SpawnView(
        {{"name", "Popup"},
         {"transform", rect},
         {"components",
          {{{"type", "StatefulComponent"},
            {"objects", {{{"role", "Panel"}, {"object", {{"ref", "Content"}}}}}}}}},
         {"children",
          {{{"name", "Content"}, {"transform", rect}, {"children", {leaf("A"), leaf("B"), leaf("C")}}}}}});
    ASSERT_NE(view, nullptr);
    auto* content = view->transform()->Find("Content");
    ASSERT_NE(content, nullptr);
    auto* third = content->GetChild(2);
    auto task = UIMotionExtensions::ApplyOrderedOpen(view, ObjectRole::Panel, 0.5f);
    // Read with no frame in between: the call itself collapses the children, so none is seen at
    // full size before its turn.
    EXPECT_EQ(third->localScale(), Util::Vector3H::AlmostZero);
    Time::SetTimeScale(0);  // real time
    // Three children at 0.5 s in turn take 1.5 s. The checks fall at 0.95 s, just before the third
    // child's turn at 1.0 s, then at 1.45 s, just short of the end, and at 1.55 s, just past it.
    Advance(0.95f);
    EXPECT_GT(content->GetChild(0)->localScale().x, 0.99f);
    EXPECT_EQ(third->localScale(), Util::Vector3H::AlmostZero);  // still waiting at twice the duration
    EXPECT_FALSE(task.IsCompleted());
    Advance(0.5f);
    EXPECT_FALSE(task.IsCompleted());
    for (int i = 0; i < 3; ++i) {
        auto s = content->GetChild(i)->localScale();
        EXPECT_GE(s.x, Util::Vector3H::AlmostZero.x);  // the overshoot never goes below almost zero
    }
    Advance(0.1f);
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_NEAR(third->localScale().x, 1, 1e-4f);
    // No children: done at once.
    auto* bare = SpawnView({{"name", "Bare"},
                            {"transform", rect},
                            {"components",
                             {{{"type", "StatefulComponent"},
                               {"objects", {{{"role", "Panel"}, {"object", {{"ref", "Content"}}}}}}}}},
                            {"children", {{{"name", "Content"}, {"transform", rect}}}}});
    EXPECT_TRUE(UIMotionExtensions::ApplyOrderedOpen(bare, ObjectRole::Panel, 0.5f).IsCompleted());
}

TEST_F(EffectsTest, SpeechTextTypesItsFirstTextAgainOnEveryEnable) {
    auto* rt = Node("Speech");
    // The object is inactive while it is built, so the text and the UnscaledTime flag are in place
    // when the effect is first enabled and takes its text.
    rt->gameObject()->SetActive(false);
    auto* text = rt->gameObject()->AddComponent<StyledText>();
    text->text = "Hi there";  // 8 units: 0.2 s
    rt->gameObject()->AddComponent<SpeechTextEffect>()->UnscaledTime = true;
    rt->gameObject()->SetActive(true);
    // Half of the 0.2 s has passed, so the text is partly typed: neither empty nor whole.
    Step(0.1f);
    EXPECT_GT(text->text.size(), 0u);
    EXPECT_LT(text->text.size(), 8u);
    Advance(0.2f);
    EXPECT_EQ(text->text, "Hi there");
    // The effect keeps the text of its first enable. This later text is not picked up, and the
    // second run ends on "Hi there" again.
    text->text = "Changed by code";
    rt->gameObject()->SetActive(false);
    rt->gameObject()->SetActive(true);
    Step(0.016f);
    EXPECT_LT(text->text.size(), 8u);
    Advance(0.3f);
    EXPECT_EQ(text->text, "Hi there");
}

TEST_F(EffectsTest, TypedTextNeverCutsAUtf8Sequence) {
    // Nine bytes in all: 2 + 1 + 2 + 1 + 3. Utf8Prefix counts characters here, so 3 gives all of
    // the first word. Utf8Truncate counts bytes and drops a character that does not fit whole: 1
    // gives nothing, 4 stops after 3 bytes, and 8 stops after 6 because the last character needs
    // bytes 7 to 9.
    std::string text = "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC";  // été €
    EXPECT_EQ(Utf8Prefix(text, 1), "\xC3\xA9");
    EXPECT_EQ(Utf8Prefix(text, 3), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(Utf8Truncate(text, 1), "");
    EXPECT_EQ(Utf8Truncate(text, 4), "\xC3\xA9t");
    EXPECT_EQ(Utf8Truncate(text, 8), "\xC3\xA9t\xC3\xA9 ");
    // One unit for the letter and a surrogate pair for the four-byte character: 1 + 2 = 3.
    EXPECT_EQ(Utf16Length("a\xF0\x9F\x8E\x89"), 3);
}

TEST_F(EffectsTest, SpriteAnimationCyclesOneSpriteEverySpeedSeconds) {
    auto* rt = Node("Anim");
    auto* image = rt->gameObject()->AddComponent<Image>();
    auto* anim = rt->gameObject()->AddComponent<SpriteAnimationEffect>();
    for (const char* n : {"s0", "s1", "s2"}) {
        auto s = std::make_shared<Sprite>();
        s->name = n;
        anim->Sprites.push_back(s);
    }
    anim->Speed = 0.25f;
    std::vector<std::string> shown;
    // Twenty frames of 0.05 s make 1.0 s, or four turns of 0.25 s, so the fourth turn wraps round
    // to s0. A name is noted just when it differs from the last one, which reduces the frames to
    // the order of changes.
    for (int frame = 0; frame < 20; ++frame) {
        Step(0.05f);
        if (shown.empty() || shown.back() != image->sprite->name) shown.push_back(image->sprite->name);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"s0", "s1", "s2", "s0"}));
}

TEST_F(EffectsTest, PulseAndBobRunAroundTheirRest) {
    auto* rt = Node("Hand");
    rt->SetLocalScale({-1, 1, 1});
    auto* pulse = rt->gameObject()->AddComponent<ScaleEffect>();
    pulse->Amplitude = 0.1f;
    pulse->Frequency = 0;  // cos(0) = 1: rest + amplitude
    Step(0.016f);
    // The amplitude is added to the signed scale: -1 + 0.1 = -0.9. Multiplying by 1.1 would give
    // -1.1, so the mirrored rest tells the two apart.
    EXPECT_NEAR(rt->localScale().x, -0.9f, 1e-5f);
    // A new rest scale replaces the one taken at the start, and the next frame swings around it: 1
    // + 0.1 = 1.1.
    pulse->UpdateOriginalScale({1, 1, 1});
    Step(0.016f);
    EXPECT_NEAR(rt->localScale().x, 1.1f, 1e-5f);
}

// Shares no base with real effects beyond Component: the binding needs nothing but a
// SetTransitionRate method, and this one stores the value for the test to read.
struct FakeShaderEffect : Component {
    float rate = 0;
    void SetTransitionRate(float v) { rate = v; }
};

TEST_F(EffectsTest, TransitionRateBindingDrivesTheEffect) {
    auto* go = GameObject::Create("Curtain");
    auto* effect = go->AddComponent<FakeShaderEffect>();
    Extensions::BindToTransitionRate(Tween::Create(1.0f, 0.0f, 0.5f), effect);
    Advance(0.25f);
    // Halfway through a 0.5 s run from 1 to 0 the rate is near 0.5, give or take a frame. Past the
    // end it must be exactly 0, so the last value is written too.
    EXPECT_NEAR(effect->rate, 0.5f, 0.05f);
    Advance(0.3f);
    EXPECT_FLOAT_EQ(effect->rate, 0);
    // A destroyed target is not written.
    Extensions::BindToTransitionRate(Tween::Create(0.0f, 1.0f, 0.5f), effect);
    Object::Destroy(go);
    // Runs past the tween's 0.5 s. The effect is gone and cannot be read, so the case passes by
    // getting through these frames.
    Advance(0.6f);
    SUCCEED();
}

}  // namespace
}  // namespace tidewind
