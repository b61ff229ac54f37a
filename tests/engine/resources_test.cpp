/*
 * Loads text, JSON and templates from a temporary folder tree and checks what comes back and what
 * is logged. The fixture resets the static engine state, writes the tree, sets it as the resources
 * root and registers Arm and Panel, so the template JSON in the tests can name those types.
 * Template cases then go from JSON to an inert template, and from that to live clones whose
 * references are compared pointer by pointer. The JsonText case needs no fixture, because it calls
 * the depth check and the parser directly on strings.
 */
#include "engine/resources/resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/log/log.h"
#include "engine/object/component_registry.h"
#include "engine/resources/json_text.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"

using namespace tidewind::engine;
namespace fs = std::filesystem;

namespace {
// A component with one field for each kind of value the template reader is asked to fill: number,
// string, pointers inside and outside the tree, handle, list and vector.
struct Arm : Component {
    float speed = 1;
    std::string label;
    Transform* tip = nullptr;         // inside the tree
    GameObject* elsewhere = nullptr;  // outside it
    // The JSON reference for this names an object, Hand, and the reader has to find the Arm on it.
    Handle<Arm> twin;
    std::vector<Transform*> joints;
    Vector3 axis;
    // Not registered as a field, so JSON cannot set it. Awake records here whether the tip pointer
    // was already filled in when it ran, which a check after Instantiate could no longer tell.
    bool tipSetAtAwake = false;
    void Awake() override { tipSetAtAwake = tip != nullptr; }
};
// Derives from Transform, so a template picks it through the "type" of its "transform" block and
// not through the component list. A clone must keep this type, which the dynamic_cast checks
// confirm.
struct Panel : Transform {
    Vector2 size;
};

// Creates the parent folders first, since ofstream does not make them. The stream is a temporary
// that closes at the end of its statement, so the text is on disk before the caller goes on. An
// existing file is replaced.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

struct ResourcesTest : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        // These three hold static state shared by every test in the process, so they are cleared
        // before the new root and types are set.
        FrameLoop::Main().Reset();
        SceneManager::Reset();
        Resources::Reset();
        // The process id keeps test processes that run side by side out of each other's folders.
        dir = fs::temp_directory_path() / ("tidewind_res_" + std::to_string(::getpid()));
        // Ids get reused, so an old folder may still be here. Creating the link below would throw
        // if its name were already taken.
        fs::remove_all(dir);
        // Lies beside the root, where "../outside" would lead. Because the file exists, a null
        // result in the path test means the path was refused and not merely that nothing was
        // found.
        Write(dir / "outside.txt", "secret");
        Write(dir / "root" / "BuildInfo.txt", "1.4.2 (317)");
        // Two files share the stem "Both", so the order in which extensions are tried becomes
        // visible.
        Write(dir / "root" / "Both.txt", "from txt");
        Write(dir / "root" / "Both.json", "{}");
        Write(dir / "root" / "Sheets" / "Local" / "Levels.json", R"({"rows": [1, 2]})");
        Write(dir / "root" / "Broken.json", "{ not json");
        // A link inside the root that points to the root's parent. "escape/outside" therefore has
        // no parent step in its text, yet resolves to outside.txt; only a check on the resolved
        // location can catch it.
        fs::create_directory_symlink(dir, dir / "root" / "escape");
        Resources::SetRoot(dir / "root");

        // Ties the names used in JSON to members. The string "Arm" is what a template's "type"
        // must say.
        ComponentRegistry::Register<Arm>("Arm")
            .Field("speed", &Arm::speed)
            .Field("label", &Arm::label)
            .Field("tip", &Arm::tip)
            .Field("elsewhere", &Arm::elsewhere)
            .Field("twin", &Arm::twin)
            .Field("joints", &Arm::joints)
            .Field("axis", &Arm::axis);
        ComponentRegistry::Register<Panel>("Panel").Field("size", &Panel::size);
    }
    void TearDown() override {
        SceneManager::Reset();
        Resources::Reset();
        FrameLoop::Main().Reset();
        // remove_all deletes the link itself and does not follow it, so the loop back to the
        // parent folder does no harm.
        fs::remove_all(dir);
    }
};
}  // namespace

TEST_F(ResourcesTest, LoadsByPathWithoutExtension) {
    EXPECT_EQ(Resources::LoadText("BuildInfo"), "1.4.2 (317)");
    EXPECT_EQ(Resources::LoadText("Both"), "from txt");  // .txt is tried first
    EXPECT_EQ(Resources::LoadText("Both.json"), "{}");
    // The same lookup without extension works in nested folders and ends at the .json file when
    // there is no .txt.
    EXPECT_EQ((*Resources::LoadJson("Sheets/Local/Levels"))["rows"].size(), 2u);
    EXPECT_TRUE(Resources::Exists("Sheets/Local/Levels"));
    EXPECT_FALSE(Resources::Exists("Missing"));
    EXPECT_EQ(Resources::LoadText("Missing"), std::nullopt);

    LogCapture log;
    EXPECT_EQ(Resources::LoadJson("Broken"), std::nullopt);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "\"Broken\" is not valid JSON"));

    auto async = Resources::LoadTextAsync("BuildInfo");
    // The task finishes only once the frame loop has run, even for a small file, so callers cannot
    // count on a result in the same frame.
    EXPECT_FALSE(async.IsCompleted());
    FrameLoop::Main().Run(1);
    EXPECT_EQ(async.Result(), "1.4.2 (317)");
}

TEST_F(ResourcesTest, PathsAreConfinedToTheRoot) {
    // Pairs a path with a fragment of the reason that must be logged when it is refused.
    struct Case {
        const char* path;
        const char* why;
    };
    // The second row steps down into Sheets and then up twice, ending one level above the root.
    // The backslash row must be reported for its character, although it holds parent steps too.
    // The drive-letter row counts as absolute on every platform.
    const Case cases[] = {
        {"../outside", "parent step"},
        {"Sheets/../../outside", "parent step"},
        {"/etc/passwd", "absolute"},
        {"C:/Windows/win", "absolute"},
        {"Sheets\\..\\..\\outside", "bad character"},
        {"escape/outside", "leaves the resources root"},  // through a link
        {"", "empty"},
    };
    for (auto& c : cases) {
        // A new capture for each path, so the count of one covers this refusal alone.
        LogCapture log;
        EXPECT_EQ(Resources::LoadText(c.path), std::nullopt) << c.path;
        EXPECT_EQ(log.Count(c.why), 1u) << c.path;
    }
    // A single dot stays inside the root and is accepted.
    EXPECT_EQ(Resources::LoadText("./BuildInfo"), "1.4.2 (317)");
}

TEST_F(ResourcesTest, TemplateInstantiatesWithInnerReferencesRemapped) {
    Write(dir / "root" / "Other.json", R"({"name": "Other"})");
    // References are paths from the template's root, so "Hand/Tip" is a grandchild. Two entries
    // are wrong on purpose: "axis" gives a string for a vector, and "NoSuchThing" names no
    // registered type. Each must cost a warning and nothing more, with the rest of the template
    // still built.
    Write(dir / "root" / "Core" / "Robot.json", R"({
        "name": "Robot", "layer": 3,
        "transform": {"type": "Panel", "position": [1, 2, 3], "rotation": [0, 90, 0], "size": [40, 20]},
        "components": [
            {"type": "Arm", "speed": 2.5, "label": "left", "tip": {"ref": "Hand/Tip"},
             "twin": {"ref": "Hand"}, "elsewhere": {"template": "Other"}, "axis": "up",
             "joints": [{"ref": "Hand"}, {"ref": "Hand/Tip"}]},
            {"type": "NoSuchThing"}
        ],
        "children": [
            {"name": "Hand", "active": false, "components": [{"type": "Arm", "enabled": false}],
             "children": [{"name": "Tip", "transform": {"scale": [2, 2, 2]}}]}
        ]})");
    // Must exist before the first load, which is when the warnings are written.
    LogCapture log;
    GameObject* tmpl = Resources::LoadTemplate("Core/Robot");
    ASSERT_NE(tmpl, nullptr);
    EXPECT_EQ(Resources::LoadTemplate("Core/Robot"), tmpl);  // cached
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "unknown component type \"NoSuchThing\""));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "field \"axis\" of Arm has the wrong type"));
    EXPECT_FALSE(tmpl->activeInHierarchy());  // inert, in no scene
    // The template holds two Arms by now, so a null result shows that the search does not reach
    // templates.
    EXPECT_EQ(FindObjectOfType<Arm>(true), nullptr);
    auto* panel = dynamic_cast<Panel*>(tmpl->transform());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->size, Vector2(40, 20));

    GameObject* a = Instantiate(tmpl);
    // The given position replaces the template's own (1, 2, 3), while the first clone keeps the
    // template's values.
    GameObject* b = Instantiate(tmpl, Vector3{5, 0, 0}, Quaternion::identity());
    auto* arm = a->GetComponent<Arm>();
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(a->name(), "Robot(Clone)");
    EXPECT_EQ(a->layer(), 3);
    EXPECT_EQ(arm->speed, 2.5f);
    EXPECT_EQ(arm->label, "left");
    EXPECT_TRUE(arm->tipSetAtAwake);  // remapped before Awake
    Transform* tip = a->transform()->Find("Hand/Tip");
    EXPECT_EQ(arm->tip, tip);
    // The reference named the object Hand; the handle must lead to the Arm on this clone's Hand,
    // not on the template's.
    EXPECT_EQ(arm->twin.Get(), a->transform()->Find("Hand")->gameObject()->GetComponent<Arm>());
    EXPECT_EQ(arm->joints, (std::vector<Transform*>{a->transform()->Find("Hand"), tip}));
    // Comparing pointers works because LoadTemplate returns the cached object for a path it has
    // already loaded.
    EXPECT_EQ(arm->elsewhere, Resources::LoadTemplate("Other"));  // outside the tree: shared
    EXPECT_EQ(b->GetComponent<Arm>()->tip, b->transform()->Find("Hand/Tip"));
    EXPECT_NE(b->GetComponent<Arm>()->tip, arm->tip);
    EXPECT_NE(dynamic_cast<Panel*>(a->transform()), nullptr);
    EXPECT_EQ(a->transform()->localRotation(), tmpl->transform()->localRotation());
    EXPECT_EQ(b->transform()->position(), Vector3(5, 0, 0));
    EXPECT_FALSE(a->transform()->Find("Hand")->gameObject()->activeSelf());
    EXPECT_FALSE(a->transform()->Find("Hand")->gameObject()->GetComponent<Arm>()->enabled());
    EXPECT_EQ(tip->localScale(), Vector3(2, 2, 2));

    // Copies are independent of each other and of the template.
    arm->speed = 9;
    tip->SetLocalScale({7, 7, 7});
    EXPECT_EQ(b->GetComponent<Arm>()->speed, 2.5f);
    EXPECT_EQ(tmpl->transform()->Find("Hand/Tip")->localScale(), Vector3(2, 2, 2));

    // A live clone of a clone remaps again, under a parent keeping local values.
    auto* holder = GameObject::Create("holder")->transform();
    // Lifted by 10 so that local and world values differ: a clone that keeps its local (1, 2, 3)
    // under this parent stands at (1, 12, 3) in the world.
    holder->SetPosition({0, 10, 0});
    // Given a component, Instantiate copies the whole object and returns the matching component of
    // the copy. The source is the changed clone, so the copy has speed 9 and not the template's
    // 2.5.
    Arm* again = Instantiate(arm, holder);
    EXPECT_EQ(again->tip, again->transform()->Find("Hand/Tip"));
    EXPECT_EQ(again->transform()->parent(), holder);
    EXPECT_EQ(again->transform()->localPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(again->speed, 9.0f);
}

TEST_F(ResourcesTest, BrokenTemplatesGiveNullOrDefaults) {
    // Building this template asks for itself while it is still being built. The cycle is cut at
    // that field, which stays null, and the template is still returned; a missing file or a root
    // that is not an object gives null instead.
    Write(dir / "root" / "Loop.json",
          R"({"components": [{"type": "Arm", "elsewhere": {"template": "Loop"}}]})");
    Write(dir / "root" / "List.json", R"([1, 2])");
    LogCapture log;
    EXPECT_EQ(Resources::LoadTemplate("Missing"), nullptr);
    EXPECT_EQ(Resources::LoadTemplate("List"), nullptr);
    GameObject* loop = Resources::LoadTemplate("Loop");
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->GetComponent<Arm>()->elsewhere, nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "\"Loop\" refers to itself"));
}

// The limit is inclusive: 64 open brackets pass and 65 do not. The two string rows have a real
// depth of 1. In the second, taking the escaped quote for the end of the string would count the
// 100 braces and fail it.
TEST(JsonText, DepthIsCountedOutsideStringsOnly) {
    struct Case {
        std::string text;
        bool within;
    } cases[] = {
        {std::string(64, '[') + std::string(64, ']'), true},
        {std::string(65, '[') + std::string(65, ']'), false},
        {"[\"" + std::string(100, '[') + "\"]", true},      // brackets inside a string
        {"[\"\\\"" + std::string(100, '{') + "\"]", true},  // after an escaped quote
        {"{\"a\": " + std::string(100000, '['), false},     // unclosed, as a hostile text may be
    };
    // Only the first 20 characters go into a failure message, as one text is over 100000 long.
    for (const auto& c : cases) EXPECT_EQ(JsonDepthWithin(c.text), c.within) << c.text.substr(0, 20);
    std::string why;
    // The brackets are balanced, so depth is the only reason to refuse this text.
    EXPECT_FALSE(ParseJsonText(std::string(100000, '[') + std::string(100000, ']'), &why));
    EXPECT_EQ(why, "nested deeper than 64 levels");
    EXPECT_TRUE(ParseJsonText("{\"a\": [1]}"));
    // the whole length is read: a NUL does not end the text early
    using namespace std::string_literals;
    // The s suffix keeps the characters after the NUL, which a plain C string would lose. Cut at
    // the NUL, the first two texts would be valid JSON (123 and a whole object), so accepting them
    // would mean the tail was ignored.
    for (const auto& cut : {"123\0"s, "{\"Active\":true}\0garbage"s, "\"a\0b\""s}) {
        EXPECT_FALSE(ParseJsonText(cut, &why)) << cut.size();
        EXPECT_NE(why.find("NUL byte"), std::string::npos) << why;
    }
}

TEST_F(ResourcesTest, DeeplyNestedResourcesAndTemplatesAreCutWithOneLine) {
    Write(dir / "root" / "Deep.json", std::string(100000, '[') + std::string(100000, ']'));
    LogCapture log;
    EXPECT_FALSE(Resources::LoadJson("Deep"));
    EXPECT_FALSE(Resources::LoadTemplate("Deep"));
    // One line for each of the two calls.
    EXPECT_EQ(log.Count("Resource \"Deep\" is not valid JSON: nested deeper than 64 levels"), 2u);

    // A template handed in as JSON: children past the depth are left out, with one line.
    nlohmann::json node = {{"name", "leaf"}};
    // Each pass wraps the tree so far as the first child of a new node, giving 301 levels. The
    // "wide" sibling means that two children are dropped at the cut, and still only one warning
    // may appear.
    for (int i = 0; i < 300; ++i) node = {{"name", "n"}, {"children", {node, {{"name", "wide"}}}}};
    log.Clear();
    GameObject* root = Resources::BuildTemplate(node, "DeepTree");
    ASSERT_NE(root, nullptr);
    int depth = 0;
    for (Transform* t = root->transform(); t->childCount() > 0; t = t->GetChild(0)) ++depth;
    // The loop counts steps down and not nodes: 31 steps below the root make 32 levels.
    EXPECT_EQ(depth, 31);
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_TRUE(
        log.Contains(LogLevel::Warning, "Template \"DeepTree\": children nest deeper than 32 levels"));
}
