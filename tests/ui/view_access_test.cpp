/*
 * Exercises access to a view through typed roles, both from a screen class and from the free
 * functions in Ext, and then the container that shows lists of items. The first fixture registers
 * a test screen type so that JSON can name it; the second prepares a container with a row
 * template. The container tests rest on one idea: items are switched off and reused, not
 * destroyed, so the order and active flags of Instances carry the result.
 */
#include <gtest/gtest.h>

#include "engine/log/log.h"
#include "engine/object/component_registry.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "ui/stateful/container_view.h"
#include "ui/stateful/stateful_view.h"
#include "ui_fixture.h"

namespace tidewind {
namespace {
using engine::LogCapture;
using json = nlohmann::json;
namespace Ext = StatefulComponentExtensions;

// Adds nothing of its own, so the tests see only what StatefulView provides.
struct TestScreen : StatefulView {};

// A panel with one part of each kind the tests touch. The order matters, because a test below
// edits components[0] and children[0] by position.
json Panel() {
    return {{"name", "Panel"},
            {"transform", {{"type", "RectTransform"}}},
            {"components",
             {{{"type", "StatefulComponent"},
               {"images", {{{"role", "Icon"}, {"image", {{"ref", "Icon"}}}}}},
               {"buttons", {{{"role", "Close"}, {"button", {{"ref", "Close"}}}}}},
               {"containers", {{{"role", "Items"}, {"container", {{"ref", "List"}}}}}},
               {"states", {{{"role", "Show"}}}}},
              {{"type", "TestScreen"}}}},
            {"children",
             {{{"name", "Icon"},
               {"transform", {{"type", "RectTransform"}}},
               {"components", {{{"type", "Image"}}}}},
              {{"name", "Close"}, {"components", {{{"type", "Image"}}, {{"type", "Button"}}}}},
              {{"name", "List"}, {"components", {{{"type", "ContainerView"}}}}}}}};
}

struct ViewAccessTest : UiFixture {
    void SetUp() override {
        UiFixture::SetUp();
        // Runs after the base SetUp has reset the engine and registered the stock types, and
        // before any Spawn, since the panel's JSON refers to TestScreen by name.
        engine::ComponentRegistry::Register<TestScreen>("TestScreen").Field("view", &StatefulView::view);
    }
};

TEST_F(ViewAccessTest, TypedAccessForwardsByRoleAndUnwrapsParts) {
    auto* screen = Spawn(Panel())->GetComponent<TestScreen>();
    auto* view = screen->View();
    // The panel's JSON gives TestScreen no "view" field, yet the screen must still end up with the
    // component beside it.
    ASSERT_NE(view, nullptr);

    int clicks = 0;
    screen->SetButtonListener(ButtonRole::Close, [&] { ++clicks; });
    screen->GetButton(ButtonRole::Close)->Press();
    EXPECT_EQ(clicks, 1);
    // The screen's Get hands out the ContainerView itself, whereas the Ext function below returns
    // the view's own entry that refers to it.
    EXPECT_EQ(screen->Get(ContainerRole::Items),
              view->transform()->Find("List")->gameObject()->GetComponent<ContainerView>());
    EXPECT_EQ(Ext::GetContainer(view, ContainerRole::Items), &view->Containers[0]);

    auto sprite = std::make_shared<engine::Sprite>();
    // One call passes on all three parts of the icon: the sprite, the scale 1.2 and the offset (0,
    // 10), each checked below.
    screen->SetImage(ImageRole::Icon, IconInfo{sprite, 1.2f, {0, 10}});
    auto* icon = screen->GetImage(ImageRole::Icon);
    EXPECT_EQ(icon->sprite, sprite);
    EXPECT_FLOAT_EQ(icon->transform()->localScale().y, 1.2f);
    EXPECT_FLOAT_EQ(icon->rectTransform()->anchoredPosition().y, 10);

    // Two errors are expected in total, one for the missing Play button and one for the missing
    // Gold image. HasButton in between must add none, and setting a missing image must not crash.
    LogCapture log;
    EXPECT_EQ(screen->GetButton(ButtonRole::Play), nullptr);
    EXPECT_EQ(log.Count("does not contain button with role Play"), 1u);
    EXPECT_FALSE(screen->HasButton(ButtonRole::Play));
    screen->SetImage(ImageRole::Gold, IconInfo{sprite, 2, {}});
    EXPECT_EQ(log.Count("does not contain image with role Gold"), 1u);
    EXPECT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(screen->SetState(StateRole::Show), 0);
}

// The same missing key reads differently by route: the view's own localization shows "---", while
// SetLocalizationText leaves the text empty.
TEST_F(ViewAccessTest, LocalizationTextHasNoPlaceholderForMissingPhrases) {
    json node = Panel();
    node["components"][0]["texts"] = {
        {{"role", "Title"}, {"key", "nokey"}, {"styled", true}, {"styledText", {{"ref", "Icon"}}}}};
    // Adds a text widget to the Icon object, which the new Title entry refers to; this has to be
    // in the JSON before it is spawned.
    node["children"][0]["components"].push_back({{"type", "StyledText"}, {"text", "x"}});
    auto* view = Spawn(node)->GetComponent<StatefulComponent>();
    auto* text = view->transform()->Find("Icon")->gameObject()->GetComponent<engine::StyledText>();
    EXPECT_EQ(text->text, "---");  // the view's own localization
    Ext::SetLocalizationText(view, TextRole::Title, "nokey");
    EXPECT_EQ(text->text, "");
}

// The list items: one template, copies reused in creation order.
struct ContainerTest : UiFixture {
    // A plain pointer into the scene, set again by SetUp for each test.
    ContainerView* list = nullptr;
    void SetUp() override {
        UiFixture::SetUp();
        engine::GameObject* item = engine::Resources::BuildTemplate(
            {{"name", "Row"}, {"components", {{{"type", "StatefulComponent"}}}}}, "row");
        auto* go = Spawn({{"name", "List"}, {"components", {{{"type", "ContainerView"}}}}});
        list = go->GetComponent<ContainerView>();
        list->Template = item;
    }
    // Gives the active flags in creation order, so {true, true, false} means the third copy is
    // waiting for reuse.
    std::vector<bool> Shown() const {
        std::vector<bool> out;
        for (auto& i : list->Instances) out.push_back(i->activeSelf());
        return out;
    }
};

// Three items are made, all switched off by Clear, and two added again. The count stays at 3 and
// the first two copies come back, the same objects as before.
TEST_F(ContainerTest, ClearingSwitchesItemsOffForReuseInCreationOrder) {
    for (int i = 0; i < 3; ++i) ASSERT_NE(list->AddStatefulComponent(), nullptr);
    auto* first = list->Instances[0].Get();
    EXPECT_EQ(first->transform()->parent(), list->transform());
    list->Clear();
    list->AddStatefulComponent();
    list->AddStatefulComponent();
    EXPECT_EQ(list->Instances.size(), 3u);
    EXPECT_EQ(Shown(), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(list->Instances[0].Get(), first);

    std::vector<std::string> seen;
    // The callback records the value before comparing, so size minus one is the index of the item
    // being filled.
    list->FillWithItems<std::string>({"a", "b"}, [&](StatefulComponent* v, const std::string& s) {
        seen.push_back(s);
        EXPECT_EQ(v->gameObject(), list->Instances[seen.size() - 1].Get());
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
    // The last argument keeps the items already shown: a and b stay on and c takes the free third
    // copy. Without it, filling starts by clearing.
    list->FillWithItems<std::string>(
        {"c"}, [](StatefulComponent*, const std::string&) {}, true);
    EXPECT_EQ(Shown(), (std::vector<bool>{true, true, true}));
    // An empty list still clears the container, and the callback must not run at all.
    list->FillWithItems<std::string>({}, [](StatefulComponent*, const std::string&) { FAIL(); });
    EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false}));
}

// Remove takes an item out of the list, so after Clear the second add finds only one copy to reuse
// and has to create another. Restore puts the removed item back and switches it on.
TEST_F(ContainerTest, RemovedItemsAreNeverHandedOutUntilRestored) {
    list->AddInstance();
    auto* second = list->AddInstance();
    list->Remove(second);
    EXPECT_FALSE(second->activeSelf());
    list->Clear();
    list->AddInstance();
    auto* fresh = list->AddInstance();
    EXPECT_NE(fresh, second);
    EXPECT_EQ(list->Instances.size(), 2u);

    list->Restore(second);
    EXPECT_TRUE(second->activeSelf());
    list->Clear();
    for (int i = 0; i < 3; ++i) list->AddInstance();
    EXPECT_EQ(list->Instances.size(), 3u);  // the restored item was reused, no new copy

    // An inactive item counts as free whoever switched it off, so the next add hands out this very
    // object.
    list->Instances[0]->SetActive(false);  // switched off by its own screen
    EXPECT_EQ(list->AddInstance(), list->Instances[0].Get());

    // Clear also drops entries whose object has been destroyed, which takes the list from 3 to 2.
    engine::Object::DestroyImmediate(list->Instances[1].Get());
    list->Clear();
    EXPECT_EQ(list->Instances.size(), 2u);
}

TEST_F(ContainerTest, ItemsGivenOneByOneAndTheEditorCommands) {
    // Values can follow the callback and the keep flag one by one, in place of a list.
    std::vector<int> seen;
    list->FillWithItems<int>([&](StatefulComponent*, const int& i) { seen.push_back(i); }, false, 4, 5, 6);
    EXPECT_EQ(seen, (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(Shown(), (std::vector<bool>{true, true, true}));

    int added = 0, cleared = 0;
    list->OnAddTestItem.AddListener([&] { ++added; });
    list->OnClearTestItems.AddListener([&] { ++cleared; });
    // Handles are taken before the clearing because they can still be asked afterwards whether the
    // object lives; plain pointers could not.
    engine::Handle<engine::GameObject> test(list->AddTestItem());
    engine::Handle<engine::GameObject> first(list->Instances[0].Get());
    EXPECT_EQ(added, 1);
    EXPECT_EQ(list->Instances.size(), 4u);
    // Destroys the filled items along with the test item and empties the list, unlike Clear, which
    // keeps copies for reuse.
    list->ClearTransform();
    EXPECT_EQ(cleared, 1);
    EXPECT_TRUE(list->Instances.empty());
    EXPECT_FALSE(test.IsAlive());
    EXPECT_FALSE(first.IsAlive());
}

}  // namespace
}  // namespace tidewind
