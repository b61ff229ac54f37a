#include <gtest/gtest.h>

#include "screens/level/conveyor_view_element.h"

using namespace tidewind;

TEST(ConveyorCounter, CountsFullColourGroupsOverTheConveyorsGroups) {
    struct Case {
        int occupied, total, group;
        const char* text;
    } cases[] = {
        {7, 24, 4, "1/6"},
        {0, 12, 4, "0/3"},   // an empty conveyor
        {28, 24, 4, "7/6"},  // loan slots in use: the first figure can pass the second
        {3, 6, 0, "3/6"},    // no group size yet: slots themselves
    };
    for (const auto& c : cases) EXPECT_EQ(ConveyorCounterText(c.occupied, c.total, c.group), c.text);
}
