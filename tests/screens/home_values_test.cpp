/*
 * Pins down number and text rules of the home screens by calling static functions directly, so no
 * scene, screen layer or stored value takes part. Inputs sit in small tables with the results
 * expected for them, and no test leaves anything behind for the next.
 */
#include <gtest/gtest.h>

#include "screens/home/home_monitor.h"
#include "screens/home/home_navigation_monitor.h"

using namespace tidewind;

TEST(HomeTabs, FourNormalTabsAndOneSelectedFillTheCanvasUpTo1242Units) {
    struct Case {
        float canvas;
        float extra, normal, selected, marker;
    };
    // The figures follow from the canvas: for 1080, extra is 1080 / 15 = 72, normal (1080 - 72) /
    // 5 = 201.6, selected 201.6 + 72 = 273.6 and marker 100 more. 1500 gives the same sizes as
    // 1242, the cap.
    for (auto c : {Case{1080, 72, 201.6f, 273.6f, 373.6f}, Case{1242, 82.8f, 231.84f, 314.64f, 414.64f},
                   Case{1500, 82.8f, 231.84f, 314.64f, 414.64f}}) {
        auto s = HomeNavigationMonitor::ComputeTabSizes(c.canvas);
        EXPECT_NEAR(s.extra, c.extra, 1e-3) << c.canvas;
        EXPECT_NEAR(s.normal, c.normal, 1e-3) << c.canvas;
        EXPECT_NEAR(s.selected, c.selected, 1e-3) << c.canvas;
        EXPECT_NEAR(s.marker, c.marker, 1e-3) << c.canvas;
        EXPECT_NEAR(4 * s.normal + s.selected, std::min(c.canvas, 1242.0f), 1e-2) << c.canvas;
    }
}

TEST(HomeMultiplier, RoundsToTheNearestWholeNumberAndAHalfToEven) {
    struct Case {
        int reward, win, expected;
    };
    // 2.5 goes to 2 but 3.5 to 4 and 1.5 to 2, the even neighbour. A win of 0 gives 1 instead of a
    // division by zero.
    for (auto c : {Case{25, 10, 2}, Case{35, 10, 4}, Case{15, 10, 2}, Case{10, 10, 1}, Case{20, 10, 2},
                   Case{24, 10, 2}, Case{26, 10, 3}, Case{10, 0, 1}})
        EXPECT_EQ(HomeMonitor::Multiplier(c.reward, c.win), c.expected) << c.reward << "/" << c.win;
}

TEST(HomeAreasList, StartsTwoRowsAboveTheCurrentAreaCountedFromTheNewest) {
    // 20 - 5 - 2 = 13. The last area gives 20 - 19 - 2 = -1, which is held at 0, as is the empty
    // list.
    EXPECT_EQ(AreasMonitor::FirstItem(20, 5), 13);
    EXPECT_EQ(AreasMonitor::FirstItem(20, 19), 0);
    EXPECT_EQ(AreasMonitor::FirstItem(4, 0), 2);
    EXPECT_EQ(AreasMonitor::FirstItem(0, 0), 0);
}

TEST(ProfileNickname, IsStoredTrimmedCappedWithoutControlsAndWithMarkupEscaped) {
    // A zero-width space in UTF-8: set after "<", it breaks the tag without showing.
    const std::string zwsp = "\xE2\x80\x8B";
    struct Case {
        std::string typed, stored;
    };
    // Some literals are split because a hex escape would swallow a following "a" or "d". The cap
    // is 16 letters, and spaces left at the end by the cut are trimmed too, as in the last case.
    for (auto c : {Case{"  Ada  ", "Ada"}, Case{"A\tda\n", "Ada"}, Case{"Ad\x7F" "a", "Ada"},
                   Case{"A\xC2\x85" "da", "Ada"}, Case{"   ", ""},
                   Case{"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnop"},
                   // multi-byte letters count once and are never cut
                   Case{"äöüäöüäöüäöüäöüäöü", "äöüäöüäöüäöüäöüä"},
                   Case{"<b>Bo</b>", "<" + zwsp + "b>Bo<" + zwsp + "/b>"},
                   // a stored name cleaned again stays as it is
                   Case{"<" + zwsp + "b>Bo", "<" + zwsp + "b>Bo"},
                   Case{"Jo                 x", "Jo"}})
        EXPECT_EQ(ProfileEditMonitor::CleanNickname(c.typed), c.stored) << c.typed;
}
