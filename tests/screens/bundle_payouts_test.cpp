/*
 * Checks how a bundle's payouts are turned into the texts and booster icons of its view. Each case
 * builds a fresh view from a JSON template, switches all booster icons on, applies the payouts,
 * and then reads back the texts, the icons' active flags and the returned summary. The gold
 * formatter is passed in as a function, so one routine is tested with both grouped and plain
 * numbers. Views live in the engine's scene, which the fixture resets around each test.
 */
#include "screens/shop/bundle_payouts.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "engine/object/game_object.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"
#include "engine/ui/ui_components.h"
#include "screens/shop/shop_monitor.h"
#include "ui/stateful/stateful_view.h"
#include "ui/widgets/ui_elements.h"

using namespace tidewind;

namespace {
namespace Ext = StatefulComponentExtensions;

// A bundle's view as the shop's elements and the offers lay it out: a text per item, and an icon
// with its count per booster.
StatefulComponent* BundleView() {
    // Binds a text role to the styled text found at a path below the bundle. A path such as
    // "Shuffle/Count" leads to the Count child of the Shuffle icon, so the names here must match
    // the children added further down.
    auto text = [](const char* role, const char* ref) {
        return nlohmann::json{
            {"role", role}, {"styled", true}, {"styledText", {{"ref", ref}}}, {"localize", false}};
    };
    auto styled = [](const char* name) {
        return nlohmann::json{{"name", name},
                              {"transform", {{"type", "RectTransform"}}},
                              {"components", {{{"type", "StyledText"}}}}};
    };
    nlohmann::json view = {{"name", "Bundle"},
                           {"transform", {{"type", "RectTransform"}}},
                           {"components",
                            {{{"type", "StatefulComponent"},
                              {"texts",
                               {text("Gold", "Gold"), text("Life", "Life"), text("Shuffle", "Shuffle/Count"),
                                text("Undo", "Undo/Count"), text("Capacity", "Capacity/Count")}},
                              {"objects",
                               {{{"role", "Shuffle"}, {"object", {{"ref", "Shuffle"}}}},
                                {{"role", "Undo"}, {"object", {{"ref", "Undo"}}}},
                                {{"role", "Capacity"}, {"object", {{"ref", "Capacity"}}}}}}}}},
                           {"children", {styled("Gold"), styled("Life")}}};
    // Each booster is an object with its count as a child, so hiding the icon hides the number
    // with it.
    for (const char* booster : {"Shuffle", "Undo", "Capacity"})
        view["children"].push_back(
            {{"name", booster}, {"transform", {{"type", "RectTransform"}}}, {"children", {styled("Count")}}});
    auto* object = engine::Instantiate(engine::Resources::BuildTemplate(view, "test bundle"));
    // Null when the template could not be instantiated; the test asserts on this before using the
    // view.
    return object ? object->GetComponent<StatefulComponent>() : nullptr;
}

// Drops any fraction and adds no grouping: 1500.0 gives "1500". It has the same signature as the
// shop's formatter, so either fits the gold pointer in the cases.
std::string PlainGold(double gold) {
    return std::to_string(static_cast<long long>(gold));
}

struct BundlePayoutsTest : ::testing::Test {
    void SetUp() override {
        engine::FrameLoop::Main().Reset();
        engine::SceneManager::Reset();
        // The template names its components by string, so their types have to be registered before
        // a view is built from it.
        engine::RegisterUiComponentTypes();
        RegisterWidgetTypes();
    }
    void TearDown() override {
        engine::SceneManager::Reset();
        engine::FrameLoop::Main().Reset();
    }
};

TEST_F(BundlePayoutsTest, EachItemFillsItsTextAndOnlyItsBoostersShow) {
    // The payouts and formatter to apply, followed by what the view and the returned summary must
    // then show.
    struct Case {
        const char* what;
        std::vector<FulfillPayout> payouts;
        std::string (*gold)(double);
        std::string goldText, lifeText, shuffle, undo, capacity;  // "" for a hidden booster
        bool noAds, booster;
    } cases[] = {
        {"the shop's grouped gold and hours of lives",
         {{Item::Gold, 12500}, {Item::Life, 180}},
         &ShopMonitor::FormatGoldQuantity,
         "12 500",
         "3h",
         "",
         "",
         "",
         false,
         false},
        {"the offer's plain gold and every booster at once",
         {{Item::NoAds, 1}, {Item::Gold, 1500}, {Item::Boosters, 2}},
         &PlainGold,
         "1500",
         "",
         "x2",
         "x2",
         "x2",
         true,
         true},
        {"one booster alone", {{Item::UndoBooster, 3}}, &PlainGold, "", "", "", "x3", "", false, true},
        {"minutes of lives", {{Item::Life, 30}}, &PlainGold, "", "30m", "", "", "", false, false},
    };
    // Lives are given in minutes: 180 reads "3h" and 30 reads "30m". Boosters with 2 puts "x2" on
    // all three icons, while UndoBooster with 3 shows only Undo, as "x3".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* view = BundleView();
        ASSERT_NE(view, nullptr);
        // the view shows every icon until the bundle says which
        for (auto role : {ObjectRole::Shuffle, ObjectRole::Undo, ObjectRole::Capacity})
            Ext::GetObject(view, role)->Object.Get()->SetActive(true);
        // The summary tells the caller whether the payouts held a no-ads item or any booster; this
        // view has no element of its own for no-ads.
        auto shown = ShowBundlePayouts(view, c.payouts, c.gold);
        EXPECT_EQ(shown.noAds, c.noAds);
        EXPECT_EQ(shown.booster, c.booster);
        // A bundle without gold must leave this text empty, not "0"; the same holds for lives
        // below.
        EXPECT_EQ(Ext::GetText(view, TextRole::Gold)->Value(), c.goldText);
        EXPECT_EQ(Ext::GetText(view, TextRole::Life)->Value(), c.lifeText);
        const std::tuple<ObjectRole, TextRole, std::string> boosters[] = {
            {ObjectRole::Shuffle, TextRole::Shuffle, c.shuffle},
            {ObjectRole::Undo, TextRole::Undo, c.undo},
            {ObjectRole::Capacity, TextRole::Capacity, c.capacity}};
        for (const auto& [object, text, count] : boosters) {
            // activeSelf reads the object's own flag, whatever the state of its parents. Every
            // icon was switched on before the call, so a hidden one was turned off by it.
            EXPECT_EQ(Ext::GetObject(view, object)->Object.Get()->activeSelf(), !count.empty())
                << static_cast<int>(object);
            // A hidden icon's count is not checked, since nobody sees what text it holds.
            if (!count.empty()) {
                EXPECT_EQ(Ext::GetText(view, text)->Value(), count);
            }
        }
        // The next case builds its own view, so no text or flag from this one can carry over.
        engine::Object::Destroy(view->gameObject());
    }
}

}  // namespace
