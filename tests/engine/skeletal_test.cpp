#include "engine/skeletal/skeletal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
