/*
 * Checks two separate parts of the skeletal code: playback of timed events by an AnimationState,
 * and the choice of a visible skin by a SkeletonGraphic. Playback is moved by hand through Update,
 * with listeners on the track entry noting what fires. Skins are child objects matched by name, so
 * switching shows up in their active flags.
 */
#include "engine/skeletal/skeletal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/skeletal/skeleton_graphic.h"

using namespace tidewind::engine;

TEST(SkeletalTest, EventsAndCompletionPerPass) {
    SkeletonData data;
    // One second long, with events at the very start and at the middle.
    data.AddAnimation({"open", 1.0f, {{"pop", 0.0f}, {"land", 0.5f}}});
    AnimationState state(data);
    EXPECT_EQ(state.SetAnimation(0, "missing", false), nullptr);
    auto entry = state.SetAnimation(0, "open", true);
    std::vector<std::string> seen;
    // Listeners go on before the first Update, which already fires the event at time 0.
    entry->AddEventListener([&](TrackEntry&, const SkeletalEvent& e) { seen.push_back(e.name); });
    entry->AddCompleteListener([&](TrackEntry&) { seen.push_back("complete"); });
    // 0.4 passes the event at 0 but not the one at 0.5.
    state.Update(0.4f);
    EXPECT_EQ(seen, (std::vector<std::string>{"pop"}));
    EXPECT_FALSE(entry->IsComplete());
    state.Update(0.6f);  // reaches the end exactly
    EXPECT_TRUE(entry->IsComplete());
    state.Update(1.0f);  // a loop replays everything once more
    EXPECT_EQ(seen, (std::vector<std::string>{"pop", "land", "complete", "pop", "land", "complete"}));
}

TEST(SkeletalTest, ASkinShowsItsOwnPicturesAndLeavesOtherChildrenAlone) {
    SceneManager::Reset();
    auto* root = GameObject::Create("pig");
    auto* graphic = root->AddComponent<SkeletonGraphic>();
    // Only children whose names are listed here are switched on and off.
    graphic->skins = {"default", "full"};
    auto child = [&](const char* name) {
        auto* go = GameObject::Create(name);
        go->transform()->SetParent(root->transform());
        return go;
    };
    auto* plain = child("default");
    auto* full = child("full");
    auto* shadow = child("shadow");  // not a skin: always shown
    EXPECT_TRUE(graphic->SetSkin("full"));
    EXPECT_FALSE(plain->activeSelf());
    EXPECT_TRUE(full->activeSelf());
    EXPECT_TRUE(shadow->activeSelf());
    EXPECT_TRUE(graphic->SetSkin("default"));
    EXPECT_TRUE(plain->activeSelf());
    EXPECT_FALSE(full->activeSelf());
    LogCapture log;
    EXPECT_FALSE(graphic->SetSkin("gold"));
    EXPECT_EQ(log.Count("has no skin \"gold\""), 1u);
    EXPECT_EQ(graphic->Skin(), "default") << "an unknown skin leaves the one worn";
    EXPECT_TRUE(plain->activeSelf());
    SceneManager::Reset();
}
