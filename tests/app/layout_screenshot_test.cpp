// The first screens a player meets, drawn in a portrait and a landscape window, in English and
// German: every text shows whole on the screen, none crosses the edge of the panel or picture it
// sits on, and each reads in the player's language.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "screenshot_support.h"
#include "support/drawn_texts.h"

namespace {
using tidewind::test::Shot;

struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Inside(const Box& o, int slack) const {
        return x0 >= o.x0 - slack && y0 >= o.y0 - slack && x1 <= o.x1 + slack && y1 <= o.y1 + slack;
    }
    bool Meets(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};
struct DrawnText {
    Box box;
    std::string text;
    int order = 0;  // later ones are drawn over earlier ones
};
struct DrawnImage {
    Box box;
    float alpha = 0;
    std::string sprite;
    int order = 0;
};

void ReadProbe(const std::string& path, std::vector<DrawnText>& texts, std::vector<DrawnImage>& images) {
    std::ifstream in(path);
    char last = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream s(line);
        std::string kind;
        s >> kind;
        if (kind == "order") {
            // the place in the drawing order of the line before
            int order = 0;
            s >> order;
            if (last == 't' && !texts.empty()) texts.back().order = order;
            if (last == 'i' && !images.empty()) images.back().order = order;
        } else if (kind == "text") {
            DrawnText t;
            s >> t.box.x0 >> t.box.y0 >> t.box.x1 >> t.box.y1;
            auto open = line.find('"'), close = line.rfind('"');
            if (open != std::string::npos && close > open) t.text = line.substr(open + 1, close - open - 1);
            texts.push_back(t);
            last = 't';
        } else if (kind == "image") {
            DrawnImage i;
            if (s >> i.box.x0 >> i.box.y0 >> i.box.x1 >> i.box.y1 >> i.alpha >> i.sprite) images.push_back(i);
            last = 'i';
        }
    }
}

// Panels and pictures a text may sit on, but never hang over the edge of.
bool IsFrame(const std::string& sprite) {
    return sprite == "Sprites/Panel" || sprite.rfind("Sprites/Areas/", 0) == 0 ||
           sprite == "Sprites/Level/Pill";
}

struct Screen {
    const char* name;
    int level;  // the saved "Level" preference
    int frames;
    const char* script;
    // a text the screen shows, in English and in German
    const char* english;
    const char* german;
    // what else must hold of the drawn screen: a line for each fault, empty when none
    std::function<std::string(const std::vector<DrawnText>&, const std::vector<DrawnImage>&)> more = {};
    int lives = -1;  // the saved "Life" preference, when the screen needs one
};

const DrawnImage* Image(const std::vector<DrawnImage>& images, const std::string& sprite) {
    for (const auto& i : images)
        if (i.sprite == sprite && i.alpha > 0.5f) return &i;
    return nullptr;
}

void Check(const Screen& screen) {
    for (const char* size : {"540x960", "1280x720"}) {
        for (const char* language : {"English", "German"}) {
            SCOPED_TRACE(std::string(screen.name) + " " + size + " " + language);
            bool german = std::string(language) == "German";
            Shot shot(std::string("layout_") + screen.name + "_" + size + "_" + language);
            if (auto store = shot.Store()) {
                store->SetInt("Level", screen.level);
                if (screen.lives >= 0) store->SetInt("Life", screen.lives);
            }
            std::string options = std::string("--frames ") + std::to_string(screen.frames) + " --size " +
                                  size + " --language " + language;
            if (*screen.script) options += " --input-script " + shot.Write(screen.script);
            shot.Take(options);
            ASSERT_NE(shot.picture.surface, nullptr);
            int w = shot.picture.surface->w, h = shot.picture.surface->h;
            std::vector<DrawnText> texts;
            std::vector<DrawnImage> images;
            ReadProbe(shot.probe, texts, images);

            std::vector<std::string> words;
            bool found = false;
            std::string wrong;
            Box window{0, 0, w, h};
            for (const auto& t : texts) {
                // the pager's other pages are laid out beside the window, wholly out of sight
                if (!t.box.Meets(window)) continue;
                words.push_back(t.text);
                found |= t.text.find(german ? screen.german : screen.english) != std::string::npos;
                if (!t.box.Inside(window, 1)) wrong += "  cut by the window's edge: " + t.text + "\n";
                // the panel or picture it sits on: the last one drawn under it that holds its middle;
                // the text keeps inside it and crosses no frame drawn over that one
                Box middle{(t.box.x0 + t.box.x1) / 2, (t.box.y0 + t.box.y1) / 2, (t.box.x0 + t.box.x1) / 2,
                           (t.box.y0 + t.box.y1) / 2};
                const DrawnImage* on = nullptr;
                for (const auto& i : images)
                    if (i.alpha > 0.5f && IsFrame(i.sprite) && i.order < t.order && middle.Inside(i.box, 0) &&
                        (!on || i.order > on->order))
                        on = &i;
                if (!on) continue;
                for (const auto& i : images)
                    if (i.alpha > 0.5f && IsFrame(i.sprite) && i.order >= on->order && i.order < t.order &&
                        t.box.Meets(i.box) && !t.box.Inside(i.box, 2))
                        wrong += "  over the edge of " + i.sprite + ": " + t.text + "\n";
            }
            EXPECT_TRUE(found) << "no text reads \"" << (german ? screen.german : screen.english) << "\"";
            EXPECT_EQ(wrong, "");
            EXPECT_EQ(tidewind::test::Unreadable(words, german), "");
            if (screen.more) {
                EXPECT_EQ(screen.more(texts, images), "");
            }
        }
    }
}
}  // namespace

TEST(LayoutScreenshot, TheHomePage) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    // the tab icons stay under the bar's top line, the selected one lifted with its button too
    Check({"home", 4, 300, "", "Play", "Spielen", [](const auto&, const auto& images) {
               std::string wrong;
               const DrawnImage* bar = Image(images, "Sprites/Home/TabBar");
               if (!bar) return std::string("no tab bar drawn");
               for (const char* tab : {"TabShop", "TabRanking", "TabHome", "TabTeams", "TabAreas"}) {
                   const DrawnImage* icon = Image(images, std::string("Sprites/Home/") + tab);
                   if (!icon || icon->box.y1 > bar->box.y1 - 2) wrong += std::string("  ") + tab + "\n";
               }
               return wrong;
           }});
}

// A player at level 20 with the events running: every live-op entry is named in the player's
// language inside its panel, no entry reaches the tab bar, and no two texts lie over each other
// (the multiplier once sat on the collection bar's reward).
TEST(LayoutScreenshot, TheHomeEntriesAtLevelTwentyAreNamedAndClearOfTheBars) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    Check({"home20", 19, 300, "", "Weekly Missions", "Wochenaufgaben",
           [](const auto& texts, const auto& images) {
               std::string wrong;
               const DrawnImage* bar = Image(images, "Sprites/Home/TabBar");
               if (!bar) return std::string("no tab bar drawn");
               Box window{bar->box.x0 + 1, 0, bar->box.x1 - 1, 100000};
               int named = 0;
               for (const auto& i : images) {
                   if (i.sprite != "Sprites/Panel" || i.alpha < 0.5f || !i.box.Meets(window)) continue;
                   if (i.box.Meets(bar->box)) wrong += "  a panel reaches the tab bar\n";
                   for (const auto& t : texts)
                       for (const char* name :
                            {"Battle Pass", "Saisonpass", "Weekly Missions", "Wochenaufgaben",
                             "Starter Bundle", "Startpaket", "Coin Rush", "Münzrausch"})
                           named += t.text == name && t.box.Inside(i.box, 0);
               }
               if (named != 4)
                   wrong += "  " + std::to_string(named) + " of the 4 entries named in their panels\n";
               for (size_t a = 0; a < texts.size(); ++a)
                   for (size_t b = a + 1; b < texts.size(); ++b)
                       if (texts[a].box.Meets(window) && texts[a].box.Meets(texts[b].box))
                           wrong += "  \"" + texts[a].text + "\" lies over \"" + texts[b].text + "\"\n";
               return wrong;
           }});
}

// The live-op entries move while the player looks at the home: frames 240 and 600 of a level-20
// home differ inside the entries' panels, not just where the area's car turns its wheels.
TEST(LayoutScreenshot, TheHomeEntriesMoveBetweenTwoLooks) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    Shot early("home_motion_240"), late("home_motion_600");
    for (auto* shot : {&early, &late})
        if (auto store = shot->Store()) store->SetInt("Level", 19);
    early.Take("--frames 240");
    late.Take("--frames 600");
    ASSERT_NE(early.picture.surface, nullptr);
    ASSERT_NE(late.picture.surface, nullptr);
    std::vector<DrawnText> texts;
    std::vector<DrawnImage> images;
    ReadProbe(late.probe, texts, images);
    int entries = 0, moved = 0;
    Box window{0, 0, late.picture.surface->w, late.picture.surface->h};
    for (const auto& panel : images) {
        // the entries' panels: narrow ones on the page in sight (the level panel is wide)
        if (panel.sprite != "Sprites/Panel" || panel.alpha < 0.5f || !panel.box.Inside(window, 1) ||
            panel.box.x1 - panel.box.x0 > 150)
            continue;
        ++entries;
        int changed = 0;
        for (int y = panel.box.y0; y < panel.box.y1; ++y)
            for (int x = panel.box.x0; x < panel.box.x1; ++x)
                changed += early.picture.At(x, y) != late.picture.At(x, y);
        moved += changed > 20;
    }
    EXPECT_EQ(entries, 4);
    EXPECT_EQ(moved, entries);
}

TEST(LayoutScreenshot, ALevelWithItsHud) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    Check({"level", 4, 460, "200 tap button Play\n", "Level 5", "Level 5"});
}

TEST(LayoutScreenshot, TheTutorialsOfTheFirstTwoLevels) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    Check({"tutorial1", 0, 300, "", "Tap a carrier", "Tippe auf einen"});
    Check({"tutorial2", 1, 330, "", "Carriers pick up", "Träger sammeln"});
}

// The rating popup: its close button clears the title, and each star stands on a light disc.
TEST(LayoutScreenshot, TheRatingPopup) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    Check({"rateus", 4, 300, "250 do open rateus\n", "Tap a star", "Tippe auf einen Stern",
           [](const auto& texts, const auto& images) {
               std::string wrong;
               const DrawnImage* close = Image(images, "Sprites/Close");
               for (const auto& t : texts)
                   if (close && (t.text == "Enjoying Tidewind?" || t.text == "Gefällt dir Tidewind?") &&
                       t.box.Meets(close->box))
                       wrong += "  the close button covers the title\n";
               int stars = 0, onDiscs = 0;
               for (const auto& star : images) {
                   if (star.sprite != "Sprites/Star") continue;
                   ++stars;
                   for (const auto& disc : images)
                       if (disc.sprite == "Sprites/Knob" && disc.order < star.order &&
                           star.box.Inside(disc.box, 0))
                           ++onDiscs;
               }
               if (stars != 5 || onDiscs != 5) wrong += "  stars not on their discs\n";
               return wrong;
           }});
}

// Out of lives, Play's refill offers a video: it plays on the stand-in video screen, its title and
// countdown inside its panel, the close button clear of the title.
TEST(LayoutScreenshot, TheRefillsVideo) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    Check({"video", 4, 280, "200 tap button Play\n240 tap button RV\n", "Rewarded video",
           "Video mit Belohnung",
           [](const auto& texts, const auto& images) {
               std::string wrong;
               const DrawnImage* close = nullptr;
               for (const auto& i : images)
                   if (i.sprite == "Sprites/Close" && i.alpha > 0.5f && (!close || i.order > close->order))
                       close = &i;
               bool countdown = false;
               for (const auto& t : texts) {
                   if (close && (t.text == "Rewarded video" || t.text == "Video mit Belohnung") &&
                       t.box.Meets(close->box))
                       wrong += "  the close button covers the title\n";
                   countdown |= t.text == "1";
               }
               if (!close) wrong += "  no close button drawn\n";
               if (!countdown) wrong += "  no countdown drawn\n";
               return wrong;
           },
           0});
}

TEST(LayoutScreenshot, TheAreaPopupUnlocksTheNextArea) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    Check({"area", 8, 420, "", "New area unlocked!", "Neues Gebiet freigeschaltet!"});
}

// Choose One's packs say what they hold in the player's language, inside their panels.
TEST(LayoutScreenshot, ChooseOneNamesItsPacksContents) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    Check({"chooseone", 19, 330, "250 do open ChooseOne\n", "8 extra carriers", "8 Extra-Träger"});
}

// A Buy tapped in the shop page: the store's sheet shows while the payment is under way, and then
// that it failed.
TEST(LayoutScreenshot, TheStoreShowsItsPaymentSheetAndHowThePaymentEnded) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    struct Case {
        int frames;
        const char* status;
    };
    for (Case c : {Case{340, "Paying"}, Case{430, "Payment failed"}}) {
        Shot shot(std::string("payment_sheet_") + std::to_string(c.frames));
        if (auto store = shot.Store()) store->SetInt("Level", 4);
        // the shop tab, then the page's first Buy
        shot.Take("--frames " + std::to_string(c.frames) + " --purchase-outcome failed --input-script " +
                  shot.Write("250 tap 0.09 0.057 norm\n300 tap button Buy\n"));
        std::vector<DrawnText> texts;
        std::vector<DrawnImage> images;
        ReadProbe(shot.probe, texts, images);
        bool status = false;
        for (const auto& t : texts) status |= t.text.rfind(c.status, 0) == 0;
        EXPECT_TRUE(status) << "frame " << c.frames << ": no \"" << c.status << "\" on the sheet";
    }
}
