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
    data.AddAnimation({"open", 1.0f, {{"pop", 0.0f}, {"land", 0.5f}}});
    AnimationState state(data);
    EXPECT_EQ(state.SetAnimation(0, "missing", false), nullptr);
    auto entry = state.SetAnimation(0, "open", true);
    std::vector<std::string> seen;
    entry->AddEventListener([&](TrackEntry&, const SkeletalEvent& e) { seen.push_back(e.name); });
    entry->AddCompleteListener([&](TrackEntry&) { seen.push_back("complete"); });
    state.Update(0.4f);
    EXPECT_EQ(seen, (std::vector<std::string>{"pop"}));
    EXPECT_FALSE(entry->IsComplete());
    state.Update(0.6f);  // reaches the end exactly
    EXPECT_TRUE(entry->IsComplete());
    state.Update(1.0f);  // a loop replays everything once more
    EXPECT_EQ(seen, (std::vector<std::string>{"pop", "land", "complete", "pop", "land", "complete"}));
}

TEST(SkeletalTest, ASkinShowsItsPictureAndHidesTheOtherSkinsOnly) {
    SceneManager::Reset();
    auto* box = GameObject::Create("box");
    auto* graphic = box->AddComponent<SkeletonGraphic>();
    graphic->skins = {"red", "blue"};
    auto picture = [&](const char* name) {
        auto* child = GameObject::Create(name);
        child->transform()->SetParent(box->transform(), false);
        return child;
    };
    auto *red = picture("red"), *blue = picture("blue"), *shine = picture("shine");
    struct Step {
        const char* skin;
        bool known, red, blue;
    };
    for (auto s : {Step{"blue", true, false, true}, Step{"red", true, true, false},
                   Step{"green", false, true, false}}) {
        LogCapture log;
        EXPECT_EQ(graphic->SetSkin(s.skin), s.known) << s.skin;
        EXPECT_EQ(red->activeSelf(), s.red) << s.skin;
        EXPECT_EQ(blue->activeSelf(), s.blue) << s.skin;
        EXPECT_TRUE(shine->activeSelf()) << "a picture that is no skin stays";
        EXPECT_EQ(log.Count("no skin"), s.known ? 0u : 1u) << s.skin;
    }
    EXPECT_EQ(graphic->Skin(), "red") << "an unknown skin keeps the one worn";
    SceneManager::Reset();
}
