// The game binary walked by taps alone from each starting save, in English and German: every
// button of every screen reached is tapped and every level's board played (carriers tapped to a
// win and to a full conveyor), and the walk must find no dead tap, no warning or error, no phrase
// key or placeholder drawn and no button off the screen.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app_run.h"

using namespace tidewind;
namespace fs = std::filesystem;

namespace {
// Faults the walk finds today in texts and layouts that other work mends; each entry goes once
// that work is in. A fault matches when its kind is the same and its text holds `part`.
struct Known {
    const char* kind;
    const char* part;
};
const std::vector<Known> kKnownFaults = {};

bool IsKnown(const nlohmann::json& fault) {
    for (const auto& k : kKnownFaults)
        if (fault.value("kind", "") == k.kind && fault.value("what", "").find(k.part) != std::string::npos)
            return true;
    return false;
}

struct Walk {
    int status = -1;
    nlohmann::json graph;
    std::string log;
};

Walk Crawl(const std::string& save, const std::string& language, bool window) {
    auto dir = test::Fresh("crawl-" + save + "-" + language + (window ? "-window" : ""));
    Walk walk;
    walk.status = test::RunGame(
        fmt::format("{} --seed 1 --data-dir {}/data --crawl {}/out --crawl-save {} --language {}",
                    window ? "" : "--headless", dir, dir, save, language),
        walk.log);
    std::ifstream in(dir + "/out/graph.json");
    walk.graph = nlohmann::json::parse(in, nullptr, false);
    walk.graph["dir"] = dir + "/out";
    return walk;
}

std::string Unexpected(const nlohmann::json& graph) {
    std::string out;
    for (const auto& f : graph.value("faults", nlohmann::json::array()))
        if (!IsKnown(f))
            out +=
                fmt::format("{} at {}: {}\n", f.value("kind", ""), f.value("where", ""), f.value("what", ""));
    return out;
}

// Some tap of `button` on a screen named `from...` led to a screen named `to...` (named `to` and
// nothing more when it starts with '=').
bool Leads(const nlohmann::json& graph, const std::string& from, const std::string& button, std::string to) {
    bool exact = to.starts_with('=');
    if (exact) to.erase(0, 1);
    std::map<int, std::string> names;
    for (const auto& node : graph.value("nodes", nlohmann::json::array()))
        names[node.value("id", -1)] = node.value("name", "");
    for (const auto& edge : graph.value("edges", nlohmann::json::array()))
        if (edge.value("button", "") == button && names[edge.value("from", -1)].starts_with(from) &&
            (exact ? names[edge.value("to", -1)] == to : names[edge.value("to", -1)].starts_with(to)))
            return true;
    return false;
}

// What playing the board must reach from each save: a link as a screen, the button tapped on it
// and the screen that tap must lead to.
struct Link {
    const char *from, *button, *to;
};
const std::map<std::string, std::vector<Link>> kBoardLinks = {
    // a fresh install plays the guided levels, tapping the carrier each lights, on to the home
    {"fresh",
     {{"GameTutorialState PlayingMonitor FirstLevelTutorial (level 1)", "Board.Win",
       "GameTutorialState PlayingMonitor SecondLevelTutorial (level 2)"},
      {"GameTutorialState PlayingMonitor SecondLevelTutorial (level 2)", "Board.Win",
       "GamePlayingState PlayingMonitor (level 3)"},
      {"GamePlayingState PlayingMonitor (level 3)", "Board.Win", "GameWinState WinMonitor"},
      {"GameWinState WinMonitor", "WinMonitor.Continue",
       "GameMainMenuState HomeNavigationMonitor/HomeMonitor (level 4)"},
      {"GamePlayingState PlayingMonitor (level 4)", "Board.Lose", "GameReviveState PlayingMonitor"}}},
    // a loss offers the give-up panel, then the revive, then the lose screen
    {"level3",
     {{"GamePlayingState PlayingMonitor (level 3)", "Board.Win", "GameWinState WinMonitor"},
      {"GamePlayingState PlayingMonitor (level 4)", "Board.Lose", "GameReviveState PlayingMonitor"},
      {"GameReviveState PlayingMonitor", "PlayingMonitor.GiveUp.GiveUp", "GameReviveState ReviveMonitor"},
      {"GameReviveState ReviveMonitor", "ReviveMonitor.Continue.Close", "GameLoseState LoseMonitor"},
      {"GameLoseState LoseMonitor", "LoseMonitor.TryAgain", "GamePlayingState PlayingMonitor (level 4)"},
      {"GameLoseState LoseMonitor", "LoseMonitor.Close",
       "GameMainMenuState HomeNavigationMonitor/HomeMonitor"}}},
    // too little gold: the give-up's Continue and the revive ask the shop
    {"nogold",
     {{"GameReviveState PlayingMonitor", "PlayingMonitor.GiveUp.Continue",
       "GameReviveState PlayingMonitor ShopMonitor"},
      {"GameReviveState ReviveMonitor", "ReviveMonitor.Continue.Revive",
       "GameReviveState ReviveMonitor ShopMonitor"}}},
    // enough gold: both pay and the level goes on
    {"gold5000",
     {{"GameReviveState PlayingMonitor", "PlayingMonitor.GiveUp.Continue",
       "GamePlayingState PlayingMonitor (level 4)"},
      {"GameReviveState ReviveMonitor", "ReviveMonitor.Reason.Revive",
       "GamePlayingState PlayingMonitor (level 4)"}}},
    // no life left: Play offers the refill, whose video shows and is closed by its Close
    {"nolives",
     {{"GameMainMenuState HomeNavigationMonitor/HomeMonitor (level 3)", "HomeMonitor.Play",
       "GameMainMenuState HomeNavigationMonitor/HomeMonitor RefillLivesMonitor"},
      {"GameMainMenuState HomeNavigationMonitor/HomeMonitor RefillLivesMonitor", "RefillLivesMonitor.RV",
       "GameMainMenuState HomeNavigationMonitor/HomeMonitor RefillLivesMonitor FakeAdMonitor"},
      {"GameMainMenuState HomeNavigationMonitor/HomeMonitor RefillLivesMonitor FakeAdMonitor",
       "FakeAdMonitor.Close", "=GameMainMenuState HomeNavigationMonitor/HomeMonitor RefillLivesMonitor"}}},
    // the loss takes the last life: retrying offers the refill over the lose screen
    {"onelife",
     {{"GameReviveState ReviveMonitor", "ReviveMonitor.Continue.Close", "GameLoseState LoseMonitor"},
      {"GameLoseState LoseMonitor", "LoseMonitor.TryAgain", "GameLoseState LoseMonitor RefillLivesMonitor"},
      {"GameLoseState LoseMonitor RefillLivesMonitor", "RefillLivesMonitor.RV",
       "GameLoseState LoseMonitor RefillLivesMonitor FakeAdMonitor"},
      {"GameLoseState LoseMonitor RefillLivesMonitor", "RefillLivesMonitor.Close",
       "=GameMainMenuState HomeNavigationMonitor/HomeMonitor (level 4)"}}},
};

struct ScreenCrawl : ::testing::TestWithParam<std::tuple<std::string, std::string>> {};
}  // namespace

TEST_P(ScreenCrawl, EveryTapFromTheSaveLeadsSomewhereAndNothingLooksBroken) {
    auto [save, language] = GetParam();
    auto walk = Crawl(save, language, false);
    ASSERT_EQ(walk.status, 0) << walk.log.substr(walk.log.size() > 4000 ? walk.log.size() - 4000 : 0);
    ASSERT_FALSE(walk.graph.is_discarded()) << "no graph written";
    std::string see = "see " + walk.graph["dir"].get<std::string>() + "/graph.md";
    EXPECT_GT(walk.graph.value("screens", 0), 10);
    EXPECT_GT(walk.graph.value("texts", 0), 100) << "the drawn texts were read";
    if (auto links = kBoardLinks.find(save); links != kBoardLinks.end()) {
        for (const auto& link : links->second) {
            EXPECT_TRUE(Leads(walk.graph, link.from, link.button, link.to))
                << link.from << " -> " << link.button << " -> " << link.to << "; " << see;
        }
    }
    EXPECT_EQ(Unexpected(walk.graph), "") << see;
}

INSTANTIATE_TEST_SUITE_P(Saves, ScreenCrawl,
                         ::testing::Combine(::testing::Values("fresh", "level3", "level20", "nolives",
                                                              "onelife", "nogold", "gold5000"),
                                            ::testing::Values("English", "German")),
                         [](const auto& info) {
                             return std::get<0>(info.param) + "_" + std::get<1>(info.param);
                         });

// The same walk in a window takes a picture of every screen it reaches.
TEST(ScreenCrawlWindow, EveryScreenReachedHasItsPictureInBothLanguages) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    for (std::string language : {"English", "German"}) {
        SCOPED_TRACE(language);
        auto walk = Crawl("level3", language, true);
        ASSERT_EQ(walk.status, 0);
        ASSERT_FALSE(walk.graph.is_discarded());
        std::string dir = walk.graph["dir"];
        for (const auto& node : walk.graph["nodes"]) {
            std::string shot = node.value("shot", "");
            ASSERT_FALSE(shot.empty()) << node.value("name", "");
            std::error_code ec;
            EXPECT_GT(fs::file_size(dir + "/" + shot, ec), 1000u) << shot;
        }
        EXPECT_EQ(Unexpected(walk.graph), "");
    }
}
