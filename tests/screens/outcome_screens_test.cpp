/*
 * Covers what happens after a level is won or lost: which rewards the win screen keeps, where it
 * leads next, what a revive costs, which continue pages come up and how progress and waiting time
 * are worded. Most rules are free or static functions fed from tables. The win screen and the
 * revive prices hold state, so their tests create real game objects and destroy them by hand, as
 * no fixture does it for them.
 */
#include <gtest/gtest.h>

#include <deque>

#include "core/bootstrap/scene_scope_base.h"
#include "engine/object/game_object.h"
#include "engine/scene/scene_manager.h"
#include "screens/outcome/gift_box_element.h"
#include "screens/outcome/lose_monitors.h"
#include "screens/outcome/win_monitor.h"

namespace tidewind {
namespace {

using Rewards = std::vector<RewardInfo>;

TEST(WinResults, TheScreenKeepsGoldKeysAndTokensOnlyInTheCallersList) {
    // Whole lists are compared, so the kept items must also stay in their given order. A list may
    // end up empty, as with NoAds and Boosters.
    struct Case {
        Rewards given, kept;
    } cases[] = {
        {{{Item::Gold, 10}, {Item::Life, 30}}, {{Item::Gold, 10}}},
        {{{Item::Life, 1},
          {Item::BattlePassKey, 2},
          {Item::ShuffleBooster, 1},
          {Item::CollectionBarToken, 3}},
         {{Item::BattlePassKey, 2}, {Item::CollectionBarToken, 3}}},
        {{{Item::NoAds, 1}, {Item::Boosters, 2}}, {}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        auto* object = engine::GameObject::Create("Win");
        auto* win = object->AddComponent<WinMonitor>();
        // The list is shared, not copied: the filter must show through this pointer, and Results
        // must hand back the very same one. Anyone else holding it sees the shortened list too.
        auto list = std::make_shared<Rewards>(c.given);
        win->SetResults({7, list});
        EXPECT_EQ(*list, c.kept) << "filtered in place";
        EXPECT_EQ(win->Results().Rewards, list) << "the same list the win published";
        EXPECT_EQ(win->Results().Level, 7);
        engine::Object::DestroyImmediate(object);
    }
    auto* object = engine::GameObject::Create("Win");
    auto* win = object->AddComponent<WinMonitor>();
    // A null list is valid input, so SetResults must not run its filter through the pointer.
    win->SetResults({0, nullptr});
    EXPECT_EQ(win->Results().Rewards, nullptr) << "a level start clears the results";
    engine::Object::DestroyImmediate(object);
}

TEST(WinResults, TheMultiplierDoublesOnlyTheFirstGold) {
    struct Case {
        Rewards given, doubled;
        bool found;
    } cases[] = {
        {{{Item::Gold, 25}}, {{Item::Gold, 50}}, true},
        {{{Item::BattlePassKey, 1}, {Item::Gold, 25}, {Item::Gold, 40}},
         {{Item::BattlePassKey, 1}, {Item::Gold, 50}, {Item::Gold, 40}},
         true},
        {{{Item::CollectionBarToken, 3}}, {{Item::CollectionBarToken, 3}}, false},
    };
    for (auto& c : cases) {
        // DoubleFirstGold changes the list it is given, so it works on a copy. Its return value
        // tells whether there was any gold; with none, the list stays as it was.
        auto rewards = c.given;
        EXPECT_EQ(DoubleFirstGold(rewards), c.found);
        EXPECT_EQ(rewards, c.doubled);
    }
}

TEST(WinNextState, ContinueGoesHomeOncePastTheOffsetAndTheMultiplierFromLevelTen) {
    // The offset itself already counts as past: with offset 5, level 4 does not go home and level
    // 5 does. Offset 0 sends these levels home.
    struct Case {
        int offset, level;
        bool home;
    } cases[] = {{0, 2, true}, {0, 40, true}, {5, 3, false}, {5, 4, false}, {5, 5, true}, {10, 9, false}};
    for (auto& c : cases)
        EXPECT_EQ(WinContinuesHome(c.offset, c.level), c.home) << c.offset << " " << c.level;
    // Level 10 is the first with the offer, 9 the last without it.
    struct Offer {
        int level;
        bool offered;
    } offers[] = {{3, false}, {9, false}, {10, true}, {25, true}};
    for (auto& o : offers) EXPECT_EQ(WinOffersMultiplier(o.level), o.offered) << o.level;
}

// The empty Awake keeps the base class's start-up from running, so a scope can exist here with no
// container. The prices need it just to tell one level load from another.
struct QuietScope : SceneScopeBase {
    void Awake() override {}
};

TEST(RevivePricesTest, TheFirstReviveOfALevelLoadIsTheCheapOne) {
    auto* a = engine::GameObject::Create("A")->AddComponent<QuietScope>();
    auto* b = engine::GameObject::Create("B")->AddComponent<QuietScope>();
    RevivePrices prices;
    prices.Build(nullptr);
    // Before any scope is activated, and even when built from null, there is a current price to
    // read.
    EXPECT_EQ(prices.Current().Placement, "revive_2");
    EXPECT_EQ(prices.Current().Item, Item::Gold);
    // A scope's first activation is the cheap one and repeats are later ones: a gives false, true,
    // true. Switching to b starts over. Null is never later and also forgets the last scope, so b
    // counts as first again in the final step.
    struct Step {
        const SceneScopeBase* scope;
        bool later;
    } steps[] = {{a, false}, {a, true}, {a, true}, {b, false}, {b, true}, {nullptr, false}, {b, false}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        prices.Activate(steps[i].scope);
        EXPECT_EQ(prices.IsLater(), steps[i].later) << "step " << i;
    }
    // a scope gone and another one made: a new level load, even at the same address
    engine::Object::DestroyImmediate(b->gameObject());
    // b was the last scope activated, so taking c for b would make this a later revive and charge
    // the higher price on a fresh load.
    auto* c = engine::GameObject::Create("C")->AddComponent<QuietScope>();
    prices.Activate(c);
    EXPECT_FALSE(prices.IsLater());
    engine::Object::DestroyImmediate(a->gameObject());
    engine::Object::DestroyImmediate(c->gameObject());
}

TEST(RevivePages, TheContinuePagesComeInOrderAndTheLifePageOnlyAlone) {
    // Each flag adds its own page, TreasureHunt before StreakTower. Life is the fallback when
    // neither applies, so the queue is never empty in these cases.
    struct Case {
        bool lava, tower;
        std::deque<StateRole> pages;
    } cases[] = {
        {false, false, {StateRole::Life}},
        {true, false, {StateRole::TreasureHunt}},
        {false, true, {StateRole::StreakTower}},
        {true, true, {StateRole::TreasureHunt, StateRole::StreakTower}},
    };
    for (auto& c : cases) EXPECT_EQ(BuildContinuePages(c.lava, c.tower), c.pages) << c.lava << c.tower;
}

TEST(OutcomeTexts, ProgressAndNextLifeTexts) {
    // A started percent counts as a whole one: 40.4 becomes 41. 0.29 must stay 29 although a float
    // can't hold it exactly.
    struct Percent {
        float value;
        const char* text;
    } percents[] = {{0.404f, "41 %"}, {0.5f, "50 %"}, {1.0f, "100 %"}, {0.0f, "0 %"}, {0.29f, "29 %"}};
    for (auto& p : percents) EXPECT_EQ(GiftBoxElement::ProgressText(p.value), p.text) << p.value;
    // 725 s is 12 * 60 + 5. Below a minute the minutes are left out but the space before the
    // seconds stays, and a time already past reads as 0.
    struct Life {
        int seconds;
        const char* text;
    } lives[] = {{725, "12m 5s"}, {5, " 5s"}, {60, "1m 0s"}, {0, " 0s"}, {-3, " 0s"}};
    for (auto& l : lives) EXPECT_EQ(LoseLifeVariant::NextLifeText(l.seconds), l.text) << l.seconds;
}

}  // namespace
}  // namespace tidewind
