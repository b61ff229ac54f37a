/*
 * Checks the helpers beneath the stateful views: loading sprites by path, choosing a localization
 * provider, copying templates, formatting text, converting names, and measuring edit or scene
 * distance. LeafServicesTest writes a small resources root to disk and points the engine at it, so
 * sprite lookups go through real files. LogCapture is used as a second result, telling a silent
 * miss from a reported one. The plain TEST cases are pure string functions and need no scene.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/log/log.h"
#include "ui/stateful/resource_manager_ext.h"
#include "ui/stateful/stateful_ui_manager.h"
#include "ui/stateful/stateful_ui_utils.h"
#include "ui_fixture.h"

namespace tidewind {
namespace {
using engine::LogCapture;
using engine::LogLevel;
namespace fs = std::filesystem;

// Sprites and atlases in a scratch resources root.
struct LeafServicesTest : UiFixture {
    fs::path root;
    void SetUp() override {
        UiFixture::SetUp();
        // The process id keeps test programs running at the same time out of one another's folder.
        root = fs::temp_directory_path() / ("tidewind_ui_" + std::to_string(::getpid()));
        fs::create_directories(root / "Icons");
        Write("Icons/Star.json", R"({"sprite": {"size": [64, 32], "pixelsPerUnit": 50}})");
        // The atlas file sits beside the Icons folder, not in it. "Icons/Gold" has no file of its
        // own, so it is found by taking "Icons" as the atlas and "Gold" as the sprite in it.
        Write("Icons.json", R"({"atlas": [{"name": "Gold", "size": [10, 10]}, {"name": "Gem"}]})");
        engine::Resources::SetRoot(root);
    }
    void TearDown() override {
        // The engine stops using the root before the folder is deleted.
        engine::Resources::Reset();
        fs::remove_all(root);
        UiFixture::TearDown();
    }
    // The stream is a temporary, so the file is flushed and closed when the statement ends and can
    // be read at once. The folder must already exist, since opening a file does not create it.
    void Write(const char* path, const char* text) { std::ofstream(root / path) << text; }
};

TEST_F(LeafServicesTest, SpritesLoadByPathThenFromTheAtlasBeforeTheLastSlash) {
    LogCapture log;
    engine::SpritePtr s;
    ASSERT_TRUE(ResourceManagerExt::TryLoadSprite("Icons/Star", s));
    EXPECT_EQ(s->name, "Star");
    EXPECT_EQ(s->size, (engine::Vector2{64, 32}));
    // Falling back to the atlas is an ordinary lookup: the missing Icons/Gold file leaves no
    // message in the log.
    ASSERT_TRUE(ResourceManagerExt::TryLoadSprite("Icons/Gold", s));
    EXPECT_EQ(s->name, "Gold");
    EXPECT_TRUE(log.Entries().empty());

    EXPECT_FALSE(ResourceManagerExt::TryLoadSprite("Icons/Ruby", s));  // an atlas without it: no message
    EXPECT_TRUE(log.Entries().empty());
    // Here neither the sprite nor an atlas named Badges exists, and that is reported with the full
    // path asked for.
    EXPECT_FALSE(ResourceManagerExt::TryLoadSprite("Badges/Gold", s));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "FAILURE! Can't load resource: 'Badges/Gold'"));
    log.Clear();
    // Without a slash there is no atlas name to take from the path, so the failed file lookup is
    // final.
    EXPECT_FALSE(ResourceManagerExt::TryLoadSprite("Gold", s));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "FAILURE! Can't load resource: 'Gold'"));
}

TEST_F(LeafServicesTest, ImageByPathKeepsItsSpriteWhenNothingLoads) {
    auto* view = SpawnView(
        {{"name", "Panel"},
         {"components",
          {{{"type", "StatefulComponent"}, {"images", {{{"role", "Icon"}, {"image", {{"ref", "Icon"}}}}}}}}},
         {"children", {{{"name", "Icon"}, {"components", {{{"type", "Image"}, {"sprite", "Icons/Gem"}}}}}}}});
    auto* image = view->GetImage(RoleValue(ImageRole::Icon));
    ASSERT_TRUE(image->sprite);
    EXPECT_EQ(image->sprite->name, "Gem");
    LogCapture log;
    // A failed load is logged with the path, the role's name and the place in the scene, and the
    // image goes on showing Gem rather than turning blank.
    view->SetImageByRawRole(RoleValue(ImageRole::Icon), std::string("Missing/Thing"));
    EXPECT_TRUE(log.Contains(
        LogLevel::Error,
        "Can't load a sprite Missing/Thing for an image with a role Icon, scene path: /Canvas/Panel"));
    EXPECT_EQ(image->sprite->name, "Gem");
    view->SetImageByRawRole(RoleValue(ImageRole::Icon), std::string("Icons/Star"));
    EXPECT_EQ(image->sprite->name, "Star");
}

// Knows one key and hands back the default for others, so "Hello" can come from nowhere but this
// provider.
struct Known : ILocalizationProvider {
    std::string GetPhrase(const std::string& key, const std::string& def) override {
        return key == "hi" ? "Hello" : def;
    }
};

TEST_F(LeafServicesTest, TheFirstPhraseSettlesTheProvider) {
    // With no provider registered the default comes back, and that first call already settles the
    // choice: the registration after it changes nothing until Reset.
    EXPECT_EQ(LocalizationUtils::GetPhrase("hi", "d"), "d");
    LocalizationUtils::RegisterProvider([] { return std::make_unique<Known>(); });
    EXPECT_EQ(LocalizationUtils::GetPhrase("hi", "d"), "d");  // chosen once, never revisited

    LocalizationUtils::Reset();
    // A factory that returns null does not settle the choice; the next one is used.
    LocalizationUtils::RegisterProvider([] { return std::unique_ptr<ILocalizationProvider>(); });
    LocalizationUtils::RegisterProvider([] { return std::make_unique<Known>(); });
    EXPECT_EQ(LocalizationUtils::GetPhrase("hi", "d"), "Hello");
    EXPECT_EQ(LocalizationUtils::GetPhrase("bye", "d"), "d");
}

TEST_F(LeafServicesTest, TemplateCopiesAndSmallHelpers) {
    auto& m = StatefulUiManager::Instance();
    auto* made = engine::GameObject::Create("Made");
    // The hook replaces the copying altogether, which is why a null template is fine here.
    m.CustomInstantiateMethod = [made](const engine::GameObject*) { return made; };
    EXPECT_EQ(m.InstantiateTemplate(nullptr), made);
    // The manager is a singleton, so a hook left in place would hand this case's object to later
    // ones.
    m.CustomInstantiateMethod = nullptr;
    EXPECT_EQ(StatefulUiManager::KindName(m.ToggleReferenceType()), "ToggleReference");

    EXPECT_EQ(StatefulUiUtils::DistanceTo(3, 7), 4);
    EXPECT_EQ(StatefulUiUtils::DistanceTo(7, 3), 4);
    EXPECT_TRUE(StatefulUiUtils::ContainsIgnoreCase("Level Complete", "COMPLETE"));
    EXPECT_EQ(StatefulUiUtils::ChangeA(engine::Color::white(), 0.5f).a, 0.5f);

    LogCapture log;
    // Doubled braces stand for single ones: "{{" gives "{", then {0} gives "a", then "}}" gives
    // "}". In the next check the arguments are already text, so the N0 format is dropped.
    EXPECT_EQ(StatefulUiUtils::FormatComposite("{0} of {1}, {{{0}}}", {"a", "b"}), "a of b, {a}");
    EXPECT_EQ(StatefulUiUtils::FormatComposite("{0:N0} left", {"5"}), "5 left");
    EXPECT_TRUE(log.Entries().empty());
    // An index past the arguments, or a lone brace, returns the format string unchanged and logs
    // one entry: two bad formats, two entries.
    EXPECT_EQ(StatefulUiUtils::FormatComposite("{2} left", {"5"}), "{2} left");
    EXPECT_EQ(StatefulUiUtils::FormatComposite("oops }", {}), "oops }");
    EXPECT_EQ(log.Entries().size(), 2u);
}

struct Conversion {
    const char* in;
    const char* out;
};

TEST(AuthoringHelpersTest, CaseFunctionsForRoleAndLabelNames) {
    // A blank goes between a small letter and a capital, and the first letter is raised.
    // Neighbouring capitals, a digit or an underscore before a capital make no break, so RVButton,
    // Level2Up and the underscore in next_Level stay as they are.
    const Conversion split[] = {
        {"superHardLevel", "Super Hard Level"},
        {"RVButton", "RVButton"},
        {"Level2Up", "Level2Up"},
        {"aB", "A B"},
        {"", ""},
        {"Close", "Close"},
        {"next_Level", "Next_Level"},
    };
    for (const auto& c : split) EXPECT_EQ(StatefulUiUtils::SplitPascalCase(c.in), c.out) << c.in;
    // Title case also turns each underscore into a blank, so two give two, and splits a run of
    // capitals before its last one when a small letter follows: RVButton becomes "RV Button",
    // while HARD stays whole.
    const Conversion title[] = {
        {"next_levelButton", "Next Level Button"},
        {"RVButton", "RV Button"},
        {"super_HARD", "Super HARD"},
        {"closeAll", "Close All"},
        {"gold", "Gold"},
        {"", ""},
        {"two__blanks", "Two  Blanks"},
    };
    for (const auto& c : title) EXPECT_EQ(StatefulUiUtils::TitleCase(c.in), c.out) << c.in;
}

TEST(AuthoringHelpersTest, EditDistanceCountsCodeUnits) {
    struct Case {
        const char* a;
        const char* b;
        int distance;
    };
    // Kitten to sitting takes two replacements and one added letter; flaw to lawn drops the f and
    // adds an n.
    const Case cases[] = {
        {"", "", 0},
        {"", "Close", 5},
        {"Close", "", 5},
        {"Close", "Close", 0},
        {"Close", "Clone", 1},
        {"kitten", "sitting", 3},
        {"Gold", "gold", 1},
        {"flaw", "lawn", 2},
        {"caf\u00e9", "cafe", 1},  // one code unit, though two bytes
        {"\U0001F600", "", 2},     // outside the basic plane: a pair of units
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LevenshteinDistance::Calculate(c.a, c.b), c.distance) << c.a << " / " << c.b;
        // The arguments are swapped here, so the table also checks that the distance is the same
        // both ways.
        EXPECT_EQ(LevenshteinDistance::DistanceTo(c.b, c.a), c.distance) << c.b << " / " << c.a;
    }
}

TEST_F(UiFixture, ListHelpersDistancesAndObjectNames) {
    const std::vector<std::string> roles{"Close", "Play", "Close"};
    // Close appears twice, at 0 and 2; the first match wins.
    EXPECT_EQ(StatefulUiUtils::IndexOf(roles, std::string("Close")), 0);
    EXPECT_EQ(StatefulUiUtils::IndexOf(roles, std::string("Play")), 1);
    EXPECT_EQ(StatefulUiUtils::IndexOf(roles, std::string("Gold")), -1);
    std::string found = "x";
    EXPECT_TRUE(StatefulUiUtils::TryFindValue(
        roles, [](const std::string& r) { return r[0] == 'P'; }, found));
    EXPECT_EQ(found, "Play");
    EXPECT_FALSE(StatefulUiUtils::TryFindValue(
        roles, [](const std::string& r) { return r.empty(); }, found));
    // A failed search overwrites the output with an empty value instead of leaving the earlier
    // "Play" in it.
    EXPECT_EQ(found, "");

    auto* a = engine::GameObject::Create("A");
    auto* b = engine::GameObject::Create("B");
    // A sits at the origin, so the distance is the 3-4-5 triangle's 5. From (3, 0, 0) just the 4
    // along y remains, and a null object counts as distance 0.
    b->transform()->SetPosition({3, 4, 0});
    EXPECT_FLOAT_EQ(StatefulUiUtils::DistanceTo(a, b), 5);
    EXPECT_FLOAT_EQ(StatefulUiUtils::DistanceTo(a->transform(), b->transform()), 5);
    EXPECT_FLOAT_EQ(StatefulUiUtils::DistanceTo(engine::Vector3{3, 0, 0}, b->transform()), 4);
    EXPECT_FLOAT_EQ(StatefulUiUtils::DistanceTo(a, static_cast<engine::GameObject*>(nullptr)), 0);

    EXPECT_EQ(RoleUtils::GetName(a), "A");
    EXPECT_EQ(RoleUtils::GetName(static_cast<const engine::Object*>(nullptr)), "null");
    // The handle is taken while the object lives and notices its death, where the raw pointer
    // would be left dangling. DestroyImmediate makes that happen without a frame.
    engine::Handle<engine::GameObject> gone(b);
    engine::Object::DestroyImmediate(b);
    EXPECT_EQ(RoleUtils::GetName(gone), "null");
}

}  // namespace
}  // namespace tidewind
