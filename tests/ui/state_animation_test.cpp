/*
 * Plays animation clips through the states of a StatefulComponent and reads the result from the
 * alpha of a child image, the events received and the list of running clips. Each test adds states
 * to a panel that is still inactive, wakes it, sets a state and then moves time on with Step or
 * Advance. The test clip raises alpha evenly from 0 to 1, so alpha shows how far a run has come.
 */
#include <gtest/gtest.h>

#include "engine/time/time.h"
#include "engine/ui/graphic.h"
#include "ui_fixture.h"

namespace tidewind {
namespace {
using json = nlohmann::json;
namespace AnimationClips = engine::AnimationClips;

// Both keys carry the slope 1 / length, which makes the curve a straight line: a clip of length 1
// has alpha 0.25 after 0.25 seconds. The path "Icon" is looked up from the animation target, so
// the target needs a child of that name.
AnimationClipPtr Clip(float length, bool loop, json events = json::array()) {
    return AnimationClips::FromJson(
        {{"length", length},
         {"loop", loop},
         {"curves",
          {{{"path", "Icon"},
            {"type", "Image"},
            {"property", "color.a"},
            {"keys", {{0, 0, 1 / length, 1 / length}, {length, 1, 1 / length, 1 / length}}}}}},
         {"events", std::move(events)}},
        "clip");
}

// Describes one change of a state: by default it starts the clip on the target, and with
// StopAnimation it ends the runs of that clip.
StateDescription Play(engine::GameObject* target, AnimationClipPtr clip,
                      AnimationImpactType impact = AnimationImpactType::StartAnimation) {
    StateDescription d;
    d.Type = StateDescriptionTargetType::Animation;
    d.AnimationImpactType = impact;
    d.AnimationClip = std::move(clip);
    d.AnimationTarget = target;
    return d;
}

// A view that is set up in code before it wakes.
struct StateAnimationTest : UiFixture {
    // Both pointers are borrowed from the spawned panel and are set again for each test.
    StatefulComponent* view = nullptr;
    engine::Image* icon = nullptr;
    void SetUp() override {
        UiFixture::SetUp();
        auto* go = Spawn({{"name", "Panel"},
                          {"active", false},
                          {"transform", {{"type", "RectTransform"}}},
                          {"components", {{{"type", "StatefulComponent"}}}},
                          {"children", {{{"name", "Icon"}, {"components", {{{"type", "Image"}}}}}}}});
        view = go->GetComponent<StatefulComponent>();
        icon = go->transform()->Find("Icon")->gameObject()->GetComponent<engine::Image>();
    }
    // Parents are stored as role ids, so a parent may be added after the state that names it. The
    // reference points into view->States; use it before adding another state.
    StateReference& AddState(StateRole role, std::vector<StateDescription> changes,
                             std::vector<StateRole> parents = {}) {
        auto& s = view->States.emplace_back();
        s.Role = RoleValue(role);
        s.Description = std::move(changes);
        for (auto p : parents) s.NodeData.ParentRoles.push_back(RoleValue(p));
        return s;
    }
    // Call this once the states are in place, since activating the panel is what wakes the
    // component.
    void Wake() { view->gameObject()->SetActive(true); }
    engine::GameObject* self() { return view->gameObject(); }
};

TEST_F(StateAnimationTest, SetStateAnswersTheLongestOneShotClip) {
    AddState(StateRole::Show, {Play(self(), Clip(1.5f, false)), Play(self(), Clip(3, true))});
    AddState(StateRole::Reward, {Play(self(), Clip(0.5f, false))}, {StateRole::Gift});
    AddState(StateRole::Gift, {Play(self(), Clip(2, false))});
    AddState(StateRole::Text, {});
    Wake();
    // The looping clip of 3 seconds has no end to wait for and is left out, so the one-shot clip
    // of 1.5 decides.
    EXPECT_FLOAT_EQ(view->SetState(RoleValue(StateRole::Show)), 1.5f);
    // The parent's clips count as well: Reward's own clip lasts 0.5, but Gift's lasts 2. A state
    // with no clips answers 0.
    EXPECT_FLOAT_EQ(view->SetState(RoleValue(StateRole::Reward)), 2);
    EXPECT_FLOAT_EQ(view->SetState(RoleValue(StateRole::Text)), 0);
}

TEST_F(StateAnimationTest, ClipsRunOnRealTimeAndFireOneEventPerUpdate) {
    // Both events lie before 0.2, so the first step passes them together. Only the first is
    // delivered then, and the second waits for the next update.
    auto clip = Clip(1, false,
                     {{{"time", 0.1}, {"function", "OnAnimatorEvent"}, {"string", "first"}},
                      {{"time", 0.12}, {"function", "OnAnimatorEvent"}, {"string", "second"}}});
    AddState(StateRole::Show, {Play(self(), clip)});
    Wake();
    std::vector<std::string> events;
    view->AnimationEvent.AddListener([&](const std::string& e) { events.push_back(e); });
    // Stops scaled time, so any progress below can come only from real time.
    engine::Time::SetTimeScale(0);

    view->SetState(RoleValue(StateRole::Show));
    EXPECT_FLOAT_EQ(icon->color.a, 0);  // posed in the frame it starts
    Step(0.2f);
    EXPECT_NEAR(icon->color.a, 0.2f, 1e-4f);
    EXPECT_EQ(events, std::vector<std::string>{"first"});
    Step(0.1f);
    EXPECT_EQ(events, (std::vector<std::string>{"first", "second"}));
    // Takes the run from 0.3 to well past its length of 1; it stays on the last key and leaves the
    // running list.
    Advance(1);
    EXPECT_FLOAT_EQ(icon->color.a, 1);
    EXPECT_TRUE(view->processor()->running().empty());
}

TEST_F(StateAnimationTest, AnEventThatSetsItsOwnStateAgainFiresOncePerRun) {
    // An event at time 0 is delivered inside SetState itself, which is why the count is checked
    // below before any step.
    auto clip = Clip(1, false, {{{"time", 0}, {"function", "OnAnimatorEvent"}, {"string", "go"}}});
    AddState(StateRole::Show, {Play(self(), clip)});
    Wake();
    int fired = 0;
    view->AnimationEvent.AddListener([&](const std::string&) {
        // Only the first event restarts the clip; without this condition each new run would set
        // the state again without end.
        if (++fired == 1)
            view->SetState(RoleValue(StateRole::Show));  // restarts the clip from inside its event
    });
    view->SetState(RoleValue(StateRole::Show));
    EXPECT_EQ(fired, 2);
    Advance(1.2f);
    EXPECT_EQ(fired, 2);  // the replaced run keeps the event it already delivered
    EXPECT_TRUE(view->processor()->running().empty());
}

TEST_F(StateAnimationTest, StoppedAndRestartedClipsEndOnTheirLastFrame) {
    auto clip = Clip(1, false);
    AddState(StateRole::Show, {Play(self(), clip)});
    // Starts and stops the same clip within one state, in that order, so the stop also meets a run
    // that has only just begun.
    AddState(StateRole::Close, {Play(self(), clip), Play(self(), clip, AnimationImpactType::StopAnimation)});
    Wake();

    view->SetState(RoleValue(StateRole::Show));
    Step(0.25f);
    view->SetState(RoleValue(StateRole::Show));  // again: the first run ends, the new one shows
    Step(0.25f);
    ASSERT_EQ(view->processor()->running().size(), 1u);
    // Alpha is 0.25 and not 0.5, because the new run counts from its own start and the replaced
    // one no longer writes to the image.
    EXPECT_NEAR(icon->color.a, 0.25f, 1e-4f);

    view->SetState(RoleValue(StateRole::Close));
    Step(0.1f);
    // A run left to play would show about 0.1 here. Stopping puts the clip on its last frame, and
    // neither the run from Show nor the one from Close remains.
    EXPECT_FLOAT_EQ(icon->color.a, 1);
    EXPECT_TRUE(view->processor()->running().empty());
}

TEST_F(StateAnimationTest, InactiveViewsHoldTheirClips) {
    AddState(StateRole::Show, {Play(self(), Clip(1, false))});
    Wake();
    view->SetState(RoleValue(StateRole::Show));
    Step(0.25f);
    self()->SetActive(false);
    Advance(0.5f);
    // Half a second has passed, yet the image keeps the pose it had when the view was switched
    // off.
    EXPECT_NEAR(icon->color.a, 0.25f, 1e-4f);
    // Brings the time since the start to 1.25, past the clip's length. Had the clip been paused
    // while inactive, alpha would be about 0.26 after the step below.
    Advance(0.5f);
    self()->SetActive(true);
    Step(0.01f);  // its time has passed: it ends at once on its last frame
    EXPECT_FLOAT_EQ(icon->color.a, 1);
}

TEST_F(StateAnimationTest, InitialStateAppliesOnEveryEnable) {
    view->ApplyInitialStateOnEnable = true;
    StateDescription hide;
    hide.Type = StateDescriptionTargetType::Image;
    hide.Image = icon;
    hide.ImageImpact = ImageImpactType::SetEnabled;
    // The change is added before Wake because the first enable already applies the initial state.
    view->InitialState().Description.push_back(hide);
    Wake();
    EXPECT_FALSE(icon->enabled());
    // The initial state goes into the history under role 0.
    EXPECT_EQ(view->StateHistory, std::vector<int32_t>{0});
    self()->SetActive(false);
    self()->SetActive(true);
    // Switching the view off does not clear the history, so the second enable adds a second entry.
    EXPECT_EQ(view->StateHistory.size(), 2u);
}

}  // namespace
}  // namespace tidewind
