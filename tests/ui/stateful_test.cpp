/*
 * Checks StatefulComponent against small views written as JSON: finding parts by role, localizing
 * and formatting texts, applying states with their ancestors, and exporting phrases. The helper
 * functions compose the JSON, which SpawnView or BuildTemplate plus Instantiate turns into live
 * objects; the tests then call the view and read the child widgets back. The phrase provider is
 * shared state outside the view, so a test that needs phrases registers it before spawning. Log
 * captures are opened just before the step whose messages matter, because several tests compare
 * the exact number of entries.
 */
#include <gtest/gtest.h>

#include "engine/log/log.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "ui/stateful/container_view.h"
#include "ui/stateful/state_processor.h"
#include "ui_fixture.h"

namespace tidewind {
namespace {
using engine::LogCapture;
using engine::LogLevel;
using json = nlohmann::json;

// In nlohmann braces, a list made up only of pairs that start with a string becomes an object, and
// other lists become arrays. That is why callers wrap a single component in one more pair of
// braces: it yields an array holding one object.
json Node(const char* name, json components = json::array(), json children = json::array()) {
    return {{"name", name},
            {"transform", {{"type", "RectTransform"}}},
            {"components", std::move(components)},
            {"children", std::move(children)}};
}
// Paths count from the root of the template, not from the object that holds the reference: the
// text entry inside Inner below is written as Inner/T.
json Ref(const char* path) {
    return {{"ref", path}};
}

struct StatefulTest : UiFixture {};

// Pins which lookups complain. GetButton, SetState and GetText report a missing role as an error
// with view, role and scene path, while the dropdown getter, the text input getter and HasButton
// stay silent.
TEST_F(StatefulTest, MissingPartLogsTheOneLineAndGivesNone) {
    auto* view = SpawnView(Node("Panel", {{{"type", "StatefulComponent"}}}));
    LogCapture log;
    EXPECT_EQ(view->GetButton(RoleValue(ButtonRole::Close)), nullptr);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].level, LogLevel::Error);
    EXPECT_EQ(log.Entries()[0].text,
              "View Panel does not contain button with role Close, scene path: /Canvas/Panel");

    log.Clear();
    // The result is 0 here just as it is for a state that was applied, so callers can't tell the
    // two apart by it; the empty StateHistory shows that nothing was set.
    EXPECT_EQ(view->SetState(RoleValue(StateRole::Playing)), 0);
    EXPECT_TRUE(log.Contains(
        LogLevel::Error, "View Panel does not contain state with role Playing, scene path: /Canvas/Panel"));
    EXPECT_TRUE(view->StateHistory.empty());

    log.Clear();
    // The message names the role by looking the id up among text roles, and an id with no name
    // there is printed as Unknown.
    view->GetText(RoleValue(StateRole::Playing));  // an id of another kind only
    EXPECT_TRUE(log.Contains("does not contain text with role Unknown"));

    log.Clear();
    // The log was cleared just before, so a single message from these three calls would fail the
    // empty check that follows.
    EXPECT_EQ(view->GetDropdown(RoleValue(DropdownRole::Unknown) + 1), nullptr);
    EXPECT_EQ(view->GetTextInput(RoleValue(TextInputRole::Email)), nullptr);
    EXPECT_FALSE(view->HasButton(RoleValue(ButtonRole::Close)));
    EXPECT_TRUE(log.Entries().empty());
}

// Adding to a container with no template gives null from both ways of adding and leaves an error
// naming the container, so callers must be ready for a null item.
TEST_F(StatefulTest, AContainerWithoutItsTemplateAddsNothing) {
    auto* view = SpawnView(
        Node("Panel", {{{"type", "StatefulComponent"}}}, {Node("List", {{{"type", "ContainerView"}}})}));
    auto* list = view->transform()->Find("List")->gameObject()->GetComponent<ContainerView>();
    LogCapture log;
    EXPECT_EQ(list->AddInstance<StatefulComponent>(), nullptr);
    EXPECT_EQ(list->AddStatefulComponent(), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Container List has no item template"));
}

// GetItem, HasItem and DropItem pick the list to search from a C++ type. States are refused in two
// ways: GetItem throws invalid_argument, whereas DropItem merely returns false.
TEST_F(StatefulTest, ItemLookupByKindRefusesTheStateKind) {
    auto* view = SpawnView(Node(
        "Panel",
        {{{"type", "StatefulComponent"}, {"toggles", {{{"role", "Unknown"}, {"toggle", Ref("Switch")}}}}}},
        {Node("Switch", {{{"type", "Toggle"}}})}));
    // The 0 is a role id, not an index: the entry's role is Unknown, whose id is 0.
    auto* entry = view->GetItem<ToggleReference>(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Toggle.Get(),
              view->transform()->Find("Switch")->gameObject()->GetComponent<engine::Toggle>());
    EXPECT_TRUE(view->HasItem(typeid(ToggleReference), 0));
    try {
        view->GetItem(typeid(StateReference), RoleValue(StateRole::Close));
        FAIL() << "the state kind is not an item kind";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Type StateReference is not supported");
    }
    // A refused kind must leave the entry in place, which the next call proves by still finding it
    // to drop.
    EXPECT_FALSE(view->DropItem(typeid(StateReference), entry));
    EXPECT_TRUE(view->DropItem(typeid(ToggleReference), entry));
    EXPECT_FALSE(view->HasToggle(0));
}

// Knows two keys and hands back the caller's default for others, so the tests can tell a real
// phrase from the fallback.
struct Phrases : ILocalizationProvider {
    std::string GetPhrase(const std::string& key, const std::string& def) override {
        if (key == "title") return "Settings";
        if (key == "level") return "Level {0} of {1}";
        return def;
    }
};

// Five text entries over four widgets, each there for one case: Title appears twice to show writes
// by role, Count starts with a usable format, Progress starts with no text, and Desc has no widget
// at all. With localizeOnEnable false, the starting texts survive the spawn.
json TextView(bool localizeOnEnable) {
    auto styled = [](const char* name, const char* text) {
        return Node(name, {{{"type", "StyledText"}, {"text", text}}});
    };
    return Node("Panel",
                {{{"type", "StatefulComponent"},
                  {"localizeOnEnable", localizeOnEnable},
                  {"texts",
                   {{{"role", "Title"}, {"key", "title"}, {"styled", true}, {"styledText", Ref("A")}},
                    {{"role", "Title"}, {"key", "title"}, {"styled", true}, {"styledText", Ref("B")}},
                    {{"role", "Count"}, {"key", "count"}, {"styled", true}, {"styledText", Ref("C")}},
                    {{"role", "Progress"}, {"key", "level"}, {"styled", true}, {"styledText", Ref("D")}},
                    {{"role", "Desc"}, {"key", "desc"}}}}}},
                {styled("A", "a"), styled("B", "b"), styled("C", "{0} left"), styled("D", "")});
}

// The child must exist directly by that path and carry a StyledText, since each step is
// dereferenced unchecked.
std::string TextOf(StatefulComponent* view, const char* child) {
    return view->transform()->Find(child)->gameObject()->GetComponent<engine::StyledText>()->text;
}

// Reading by role gives the first matching entry, while writing by role reaches every entry with
// that role.
TEST_F(StatefulTest, TextsAreLocalizedSetAndFormattedByRole) {
    // Must come before SpawnView: enabling the view localizes its texts at once, and A would
    // otherwise not read Settings.
    LocalizationUtils::RegisterProvider([] { return std::make_unique<Phrases>(); });
    auto* view = SpawnView(TextView(true));
    // Enabling localized every text with a key; a key without a phrase reads "---".
    EXPECT_EQ(TextOf(view, "A"), "Settings");
    EXPECT_EQ(TextOf(view, "C"), "---");
    EXPECT_EQ(view->GetText(RoleValue(TextRole::Title)), &view->Texts[0]);

    // Both A and B have the role Title, so one call changes the two widgets.
    view->SetText(RoleValue(TextRole::Title), "Options");
    EXPECT_EQ(TextOf(view, "A"), "Options");
    EXPECT_EQ(TextOf(view, "B"), "Options");

    // The format comes from the phrase for the key "level": "Level {0} of {1}" with 3 and 9 gives
    // "Level 3 of 9".
    view->SetFormattedTextByRawRole(RoleValue(TextRole::Progress), {"3", "9"});
    EXPECT_EQ(TextOf(view, "D"), "Level 3 of 9");
    // Three values for two placeholders are turned down as a whole; the old text stays and does
    // not become "Level 1 of 2".
    view->SetFormattedTextByRawRole(RoleValue(TextRole::Progress), {"1", "2", "3"});
    EXPECT_EQ(TextOf(view, "D"), "Level 3 of 9");
    // Desc has no widget to read from, so its value is this fixed marker.
    EXPECT_EQ(view->Texts[4].Value(), "[empty]");
}

// No provider is registered here, so formatting must rely on the text each entry already shows.
TEST_F(StatefulTest, FormattingFallsBackToTheFirstTextSeen) {
    auto* view = SpawnView(TextView(false));
    EXPECT_EQ(TextOf(view, "C"), "{0} left");  // not localized on enable
    // An explicit Localize leaves this text alone as well, so the placeholder is still there for
    // the formatting below.
    view->Localize();
    EXPECT_EQ(TextOf(view, "C"), "{0} left");

    // "count" has no phrase: the text the entry first showed is the format.
    view->SetFormattedTextByRawRole(RoleValue(TextRole::Count), {"5"});
    EXPECT_EQ(TextOf(view, "C"), "5 left");
    // The format is remembered from the first call. Working from the text on screen would fail, as
    // "5 left" no longer has a placeholder and could not turn into "4 left".
    view->SetFormattedTextByRawRole(RoleValue(TextRole::Count), {"4"});
    EXPECT_EQ(TextOf(view, "C"), "4 left");

    // An empty first text is not remembered; the next change keeps what the first one wrote.
    auto& d = view->Texts[3];
    d.SetText("Level");
    // The remembered format is now "Level", which has no placeholder, so the value x leaves no
    // trace in the result.
    d.SetFormattedText("x");
    EXPECT_EQ(TextOf(view, "D"), "Level");
}

// The export has one line per text, key and shown value in quotes with a tab between. It covers
// the view's own texts, then inner views, then container items, then phrases from states. Entries
// without a widget, without a key or with localize set to false are left out, which removes Desc,
// Count and Gold.
TEST_F(StatefulTest, LocalizationExportListsEveryLocalizedTextOnce) {
    LocalizationUtils::RegisterProvider([] { return std::make_unique<Phrases>(); });
    auto styled = [](const char* name) { return Node(name, {{{"type", "StyledText"}}}); };
    json inner =
        Node("Inner",
             {{{"type", "StatefulComponent"},
               {"texts",
                {{{"role", "Title"}, {"key", "inner"}, {"styled", true}, {"styledText", Ref("Inner/T")}}}}}},
             {styled("T")});
    auto* view = SpawnView(
        Node("Panel",
             {{{"type", "StatefulComponent"},
               {"texts",
                {{{"role", "Title"}, {"key", "title"}, {"styled", true}, {"styledText", Ref("A")}},
                 {{"role", "Desc"}, {"key", "desc"}},                              // no widget
                 {{"role", "Count"}, {"styled", true}, {"styledText", Ref("B")}},  // no key
                 {{"role", "Gold"}, {"key", "gold"}, {"localize", false}, {"styledText", Ref("B")}}}},
               {"innerComponents",
                {{{"role", "Shop"}, {"view", Ref("Inner")}}, {{"role", "Home"}, {"view", Ref("")}}}},
               {"containers", {{{"role", "Items"}, {"container", Ref("List")}}}}}},
             {styled("A"), styled("B"), inner, Node("List", {{{"type", "ContainerView"}}})}));
    auto* list = view->transform()->Find("List")->gameObject()->GetComponent<ContainerView>();
    // The item template is given in code after the spawn, and it has to be set before
    // AddStatefulComponent, which would otherwise add nothing.
    list->Template = engine::Resources::BuildTemplate(
        Node("Row",
             {{{"type", "StatefulComponent"},
               {"texts", {{{"role", "Count"}, {"key", "row"}, {"styled", true}, {"styledText", Ref("")}}}}},
              {{"type", "StyledText"}}}),
        "row");
    list->AddStatefulComponent();
    // The provider has no phrase for this key. Its line still reads Settings because the entry
    // points at the widget of Texts[0], which shows that text.
    view->PhrasesFromStates.push_back({RoleValue(StateRole::Show), "phrase", view->Texts[0].StyledText});

    EXPECT_EQ(view->CopyLocalization(),
              "\"title\"\t\"Settings\"\n\"inner\"\t\"---\"\n\"row\"\t\"---\"\n\"phrase\"\t\"Settings\"\n");
}

// Describes a state change as JSON; unlike the view's method of the same name, it writes nothing
// until a state holding it is applied.
json SetText(const char* child, const char* text) {
    return {{"type", "StyledText"}, {"styledText", Ref(child)}, {"impact", "SetText"}, {"text", text}};
}

// T1 to T3 start without text, so what each one shows afterwards tells which state wrote to it
// last.
json StateView(json states) {
    return Node("Panel", {{{"type", "StatefulComponent"}, {"states", std::move(states)}}},
                {Node("T1", {{{"type", "StyledText"}}}), Node("T2", {{{"type", "StyledText"}}}),
                 Node("T3", {{{"type", "StyledText"}}})});
}

// T2 is written as C, B, A and ends as A; T3 is written as C, B and ends as B. Applying C a second
// time just before A would leave C in T3, which is why a shared ancestor may run only once.
TEST_F(StatefulTest, StatesApplyTheirAncestorsFirst) {
    // S builds on A and B, both on C (a diamond): C once, then B, then A, then S.
    auto* view = SpawnView(StateView(
        {{{"role", "Show"}, {"parents", {"Reward", "Free"}}, {"changes", {SetText("T1", "S")}}},
         {{"role", "Reward"}, {"parents", {"Gold"}}, {"changes", {SetText("T2", "A")}}},
         {{"role", "Free"}, {"parents", {"Gold"}}, {"changes", {SetText("T2", "B"), SetText("T3", "B")}}},
         {{"role", "Gold"}, {"changes", {SetText("T2", "C"), SetText("T3", "C")}}}}));

    std::vector<StateReference*> parents;
    // The state itself is not part of the result. Gold is reached through both Reward and Free but
    // listed once, giving three entries and not four. Of two parents, the one named first is
    // applied later and so wins.
    NodesSearcher::GetParents(*view->FindState(RoleValue(StateRole::Show)), *view, parents);
    ASSERT_EQ(parents.size(), 3u);
    EXPECT_EQ(parents[0]->Role, RoleValue(StateRole::Gold));
    EXPECT_EQ(parents[1]->Role, RoleValue(StateRole::Free));
    EXPECT_EQ(parents[2]->Role, RoleValue(StateRole::Reward));

    EXPECT_EQ(view->SetState(RoleValue(StateRole::Show)), 0);
    EXPECT_EQ(TextOf(view, "T1"), "S");
    EXPECT_EQ(TextOf(view, "T2"), "A");
    EXPECT_EQ(TextOf(view, "T3"), "B");
    // Only the state that was asked for is recorded; its ancestors are applied without entering
    // the history.
    EXPECT_EQ(view->StateHistory, std::vector<int32_t>{RoleValue(StateRole::Show)});
}

// A state naming itself, or two naming each other, must neither hang the search nor repeat a
// state. For Open the ancestors are just Lock, so "lock" is written first and "open" last;
// starting from Lock the order is reversed.
TEST_F(StatefulTest, CyclicParentsApplyEachStateOnce) {
    auto* view = SpawnView(
        StateView({{{"role", "Open"}, {"parents", {"Open", "Lock"}}, {"changes", {SetText("T1", "open")}}},
                   {{"role", "Lock"}, {"parents", {"Open"}}, {"changes", {SetText("T1", "lock")}}}}));
    std::vector<StateReference*> parents;
    NodesSearcher::GetParents(view->States[0], *view, parents);
    ASSERT_EQ(parents.size(), 1u);
    EXPECT_EQ(parents[0]->Role, RoleValue(StateRole::Lock));
    view->SetState(RoleValue(StateRole::Open));
    EXPECT_EQ(TextOf(view, "T1"), "open");
    view->SetState(RoleValue(StateRole::Lock));
    EXPECT_EQ(TextOf(view, "T1"), "lock");
}

// A change that applies a state of another view, or of the same one, which is how the loops below
// are made.
json SetStateOn(const char* view, const char* state) {
    return {{"type", "State"}, {"view", Ref(view)}, {"state", state}};
}

TEST_F(StatefulTest, StatesThatLeadBackToTheirOwnViewAreLeftOutWhenATemplateLoads) {
    // Panel's Open sets a state of Panel itself; Panel's Show sets Child's Show, which sets Panel's Close.
    json node =
        Node("Panel",
             {{{"type", "StatefulComponent"},
               {"states",
                {{{"role", "Open"}, {"changes", {SetStateOn("", "Lock"), SetText("T1", "open")}}},
                 {{"role", "Lock"}, {"changes", {SetText("T1", "lock")}}},
                 {{"role", "Close"}, {"changes", {SetText("T1", "close")}}},
                 {{"role", "Show"}, {"changes", {SetStateOn("Child", "Show")}}}}}}},
             {Node("T1", {{{"type", "StyledText"}}}),
              Node("Child", {{{"type", "StatefulComponent"},
                              {"states", {{{"role", "Show"}, {"changes", {SetStateOn("", "Close")}}}}}}})});
    // Opened before the build because the loops are found and reported while the template loads,
    // not when a state is set.
    LogCapture log;
    engine::GameObject* tpl = engine::Resources::BuildTemplate(node, "loops");
    EXPECT_EQ(log.Entries().size(), 2u);
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "Template \"loops\": state Open of view Panel sets state Lock of its own view; "
                             "the change is left out"));
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "Template \"loops\": state Show of view Child sets state Close of view Panel, "
                             "which leads back to view Child; the change is left out"));

    // The rest of the template still plays: the downward change is kept, the loops are gone.
    log.Clear();
    auto* panel = engine::Instantiate(tpl)->GetComponent<StatefulComponent>();
    auto* child = panel->transform()->Find("Child")->gameObject()->GetComponent<StatefulComponent>();
    // Show reaches Child, whose own change back to Close was removed at load. Panel's history
    // therefore holds Show and Open but neither Close nor Lock.
    panel->SetState(RoleValue(StateRole::Show));
    panel->SetState(RoleValue(StateRole::Open));
    EXPECT_EQ(TextOf(panel, "T1"), "open");
    EXPECT_EQ(panel->StateHistory,
              (std::vector<int32_t>{RoleValue(StateRole::Show), RoleValue(StateRole::Open)}));
    EXPECT_EQ(child->StateHistory, std::vector<int32_t>{RoleValue(StateRole::Show)});
    EXPECT_TRUE(log.Entries().empty());

    // A loop made in code after loading is cut off at run time instead of recursing without end.
    StateDescription again;
    again.Type = StateDescriptionTargetType::State;
    again.InnerStatefulComponent = panel;
    again.StateRole = RoleValue(StateRole::Lock);
    // Found through the live copy, so the template is untouched. The new change comes after Lock's
    // text change: "lock" is written, the nested attempt to set Lock is refused with an error, and
    // the outer call still finishes.
    panel->FindState(RoleValue(StateRole::Lock))->Description.push_back(again);
    panel->SetState(RoleValue(StateRole::Lock));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "sets states in a loop; state with role Lock not applied"));
    EXPECT_EQ(TextOf(panel, "T1"), "lock");
}

// A view spawned inactive ignores SetState quietly, without history or error, yet it can still
// answer which states it has.
TEST_F(StatefulTest, StateOnANeverWokenViewDoesNothing) {
    json node = StateView({{{"role", "Open"}, {"changes", {SetText("T1", "open")}}}});
    node["active"] = false;
    auto* view = SpawnView(node);
    LogCapture log;
    EXPECT_EQ(view->SetState(RoleValue(StateRole::Open)), 0);
    EXPECT_TRUE(view->StateHistory.empty());
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_TRUE(view->HasState(RoleValue(StateRole::Open)));
}

}  // namespace
}  // namespace tidewind

namespace tidewind {
namespace {

// Setting a material value from a state must not leak into other objects drawn with the same
// material. The first write swaps in a clone for that object, and later writes go to the same
// clone.
TEST_F(StatefulTest, MaterialValuesGoToAPerObjectCopy) {
    json node = Node(
        "Panel",
        {{{"type", "StatefulComponent"},
          {"states",
           {{{"role", "Progress"},
             {"changes",
              {{{"type", "Image"},
                {"image", Ref("Bar")},
                {"impact", "SetMaterialFloatValue"},
                {"param", "_Fill"},
                {"value", 0.75}},
               {{"type", "Image"},
                {"image", Ref("Bar")},
                {"impact", "SetMaterialFloatValue"},
                {"param", "_Missing"},
                {"value", 1}}}}}}}}},
        {Node("Bar", {{{"type", "Image"}, {"material", {{"name", "Bar"}, {"floats", {{"_Fill", 0}}}}}}})});
    // SpawnView builds a new template on each call, so the two copies of one template are made by
    // hand here.
    engine::GameObject* tpl = engine::Resources::BuildTemplate(node, "bar");
    auto* a = engine::Instantiate(tpl)->GetComponent<StatefulComponent>();
    auto* b = engine::Instantiate(tpl)->GetComponent<StatefulComponent>();
    auto bar = [](StatefulComponent* v) {
        return v->transform()->Find("Bar")->gameObject()->GetComponent<engine::Image>();
    };
    auto shared = bar(a)->material();
    EXPECT_EQ(shared, bar(b)->material());  // copies of one template share it

    // Sets _Fill from 0 to 0.75 on the clone. The second change names a property the material
    // lacks, and it must be ignored, not added.
    a->SetState(RoleValue(StateRole::Progress));
    auto own = bar(a)->material();
    EXPECT_NE(own, shared);
    EXPECT_EQ(own->name(), "Bar (Clone)");
    EXPECT_FLOAT_EQ(own->GetFloat("_Fill"), 0.75f);
    EXPECT_FALSE(own->HasProperty("_Missing"));
    EXPECT_FLOAT_EQ(shared->GetFloat("_Fill"), 0);
    // Playing the state again has to keep the existing clone; otherwise each play would create one
    // more material.
    a->SetState(RoleValue(StateRole::Progress));
    EXPECT_EQ(bar(a)->material(), own);
    EXPECT_EQ(bar(b)->material(), shared);
}

}  // namespace
}  // namespace tidewind
