/*
 * Loads the template files on disk and checks them against the manifest UI/views, which maps each
 * template path to the role names its view must offer. One test loads and plays the listed
 * templates, another reads the raw JSON for container item templates left active, and the last
 * feeds in misspelled roles to see how loading reports them. The disk tests depend on the files
 * under the resource root, so adding a template means adding its manifest entry too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/log/log.h"
#include "ui_fixture.h"

namespace tidewind {
namespace {
using engine::LogCapture;
using engine::LogLevel;
using json = nlohmann::json;
namespace fs = std::filesystem;

struct UiTemplatesTest : UiFixture {};

// Turns a manifest pair such as "buttons" and "Close" into the matching Has call. The kind has to
// be known first, since each kind has its own set of role names and ids.
bool HasRole(StatefulComponent& v, const std::string& kind, const std::string& name) {
    // A name that does not resolve is reported here and the id stays 0, so the lookup still runs
    // and the test goes on to the next name.
    auto id = [&](RoleUtils::Marker m) {
        int32_t role = 0;
        EXPECT_TRUE(RoleUtils::TryGetRoleId(m, name, role)) << kind << " " << name;
        return role;
    };
    if (kind == "images") return v.HasImage(id(RoleUtils::ImageRoleType()));
    if (kind == "texts") return v.HasText(id(RoleUtils::TextRoleType()));
    if (kind == "buttons") return v.HasButton(id(RoleUtils::ButtonRoleType()));
    if (kind == "objects") return v.HasObject(id(RoleUtils::ObjectRoleType()));
    if (kind == "containers") return v.HasContainer(id(RoleUtils::ContainerRoleType()));
    if (kind == "states") return v.HasState(id(RoleUtils::StateRoleType()));
    if (kind == "textInputs") return v.HasTextInput(id(RoleUtils::TextInputRoleType()));
    if (kind == "innerComponents") return v.HasInnerComponent(id(RoleUtils::InnerComponentRoleType()));
    // A kind misspelled in the manifest fails the test by name instead of passing unnoticed.
    ADD_FAILURE() << "unknown kind " << kind;
    return false;
}

TEST_F(UiTemplatesTest, EveryShippedTemplateLoadsCleanWithTheRolesItsViewNeeds) {
    auto manifest = engine::Resources::LoadJson("UI/views");
    ASSERT_TRUE(manifest && manifest->is_object());

    // Nothing ships unchecked: every template file is in the manifest.
    fs::path root = engine::Resources::Root() / "UI";
    // Converts a file path to a manifest key: UI/Shop/Row.json under the root becomes UI/Shop/Row.
    // The generic form keeps forward slashes on every platform, and views.json is skipped as it is
    // the manifest itself.
    for (const auto& f : fs::recursive_directory_iterator(root)) {
        if (f.path().extension() != ".json" || f.path().filename() == "views.json") continue;
        auto rel = fs::relative(f.path(), engine::Resources::Root()).replace_extension().generic_string();
        EXPECT_TRUE(manifest->contains(rel)) << rel << " is not listed in UI/views.json";
    }

    for (auto& [path, roles] : manifest->items()) {
        // The screens' and the world canvases' own types live above this layer; the screens'
        // tests check them.
        if (path.starts_with("UI/Screens/") || path.starts_with("UI/World/")) continue;
        // so do the live-op screens', loaded by the game's own test of every event's screen
        if (path.starts_with("UI/LiveOps/")) continue;
        // and the home's area scenes', which the game's home area test shows
        if (path.starts_with("UI/Areas/")) continue;
        // and the live-op entries' animated icons, which the home's window test shows moving
        if (path.starts_with("UI/Elements/HomeIcon")) continue;
        // A new capture for each path keeps one template's messages from being blamed on the next.
        LogCapture log;
        engine::GameObject* tpl = engine::Resources::LoadTemplate(path);
        // This ends the whole test, not just the current path, because the lines below dereference
        // the template.
        ASSERT_NE(tpl, nullptr) << path;
        for (const auto& e : log.Entries()) EXPECT_LT(e.level, LogLevel::Warning) << path << ": " << e.text;
        auto* view = tpl->GetComponent<StatefulComponent>();
        ASSERT_NE(view, nullptr) << path;
        for (auto& [kind, names] : roles.items())
            for (const auto& name : names)
                EXPECT_TRUE(HasRole(*view, kind, name)) << path << " lacks " << name;

        // A live copy plays its states without complaint.
        auto* copy = engine::Instantiate(tpl)->GetComponent<StatefulComponent>();
        // Each state should add exactly one history entry, so a state that was refused shows up as
        // a shorter history.
        for (const auto& s : copy->States) copy->SetState(s.Role);
        EXPECT_EQ(copy->StateHistory.size(), copy->States.size());
        EXPECT_FALSE(log.Contains(LogLevel::Error, "")) << path;
    }
}

// A container copies its item template for every item it shows; a template left active inside
// the screen is drawn as one more item, with the template's own picture and number.
TEST_F(UiTemplatesTest, ContainerItemTemplatesInsideTheirScreenAreInactive) {
    // Follows a slash-separated path down through child names, starting below the root. For "A/B"
    // it takes A, then B, then stops because the next start lies past the end. A missing step
    // gives null, and among siblings of the same name the last one is taken.
    auto find = [](const json& root, const std::string& path) -> const json* {
        const json* node = &root;
        size_t from = 0;
        while (node && from <= path.size()) {
            size_t to = std::min(path.find('/', from), path.size());
            std::string name = path.substr(from, to - from);
            const json* next = nullptr;
            if (node->contains("children"))
                for (const auto& child : (*node)["children"])
                    if (child.value("name", "") == name) next = &child;
            node = next;
            from = to + 1;
        }
        return node;
    };
    // Collects every offender as a line of text, so one failure lists them all.
    std::string shown;
    fs::path root = engine::Resources::Root() / "UI";
    for (const auto& f : fs::recursive_directory_iterator(root)) {
        if (f.path().extension() != ".json") continue;
        std::ifstream in(f.path());
        // With exceptions turned off, broken JSON comes back as a discarded value that can be
        // skipped.
        auto tree = json::parse(in, nullptr, false);
        if (tree.is_discarded()) continue;  // the loading test reports broken files
        // A std::function, because the lambda has to call itself by name to reach the children.
        std::function<void(const json&)> walk = [&](const json& node) {
            if (!node.is_object()) return;
            if (node.contains("components"))
                for (const auto& c : node["components"]) {
                    // The object check comes first, as value() throws on other JSON types.
                    // Templates not given as a reference are passed over: there is no object in
                    // this tree to look up.
                    if (!c.is_object() || c.value("type", "") != "ContainerView" || !c.contains("template") ||
                        !c["template"].is_object() || !c["template"].contains("ref"))
                        continue;
                    auto ref = c["template"]["ref"].get<std::string>();
                    // The reference is resolved from the root of the file, not from the container.
                    // An item without an "active" field counts as active.
                    if (const json* item = find(tree, ref); item && item->value("active", true))
                        shown += "  " + ref + " in " + fs::relative(f.path(), root).string() + "\n";
                }
            if (node.contains("children"))
                for (const auto& child : node["children"]) walk(child);
        };
        walk(tree);
    }
    EXPECT_EQ(shown, "") << "item templates that are drawn as items";
}

// One bad name costs only what it names: the Closee button is dropped while Close after it is
// kept, and the state survives without its unknown parent.
TEST_F(UiTemplatesTest, UnknownRoleNameIsALoadError) {
    LogCapture log;
    json node = {
        {"name", "Panel"},
        {"components",
         {{{"type", "StatefulComponent"},
           {"buttons", {{{"role", "Closee"}, {"button", nullptr}}, {{"role", "Close"}, {"button", nullptr}}}},
           {"states", {{{"role", "Playing"}, {"parents", {"Nope"}}}}}}}}};
    // Reads the template directly without making a copy, since the result of loading is already
    // visible there.
    auto* view = engine::Resources::BuildTemplate(node, "bad")->GetComponent<StatefulComponent>();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Template \"bad\": unknown ButtonRole name \"Closee\""));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Template \"bad\": unknown StateRole name \"Nope\""));
    ASSERT_EQ(view->Buttons.size(), 1u);
    EXPECT_EQ(view->Buttons[0].Role, RoleValue(ButtonRole::Close));
    EXPECT_TRUE(view->States[0].NodeData.ParentRoles.empty());
}

}  // namespace
}  // namespace tidewind
