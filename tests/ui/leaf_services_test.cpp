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
        root = fs::temp_directory_path() / ("tidewind_ui_" + std::to_string(::getpid()));
        fs::create_directories(root / "Icons");
        Write("Icons/Star.json", R"({"sprite": {"size": [64, 32], "pixelsPerUnit": 50}})");
        Write("Icons.json", R"({"atlas": [{"name": "Gold", "size": [10, 10]}, {"name": "Gem"}]})");
        engine::Resources::SetRoot(root);
    }
    void TearDown() override {
        engine::Resources::Reset();
        fs::remove_all(root);
        UiFixture::TearDown();
    }
    void Write(const char* path, const char* text) { std::ofstream(root / path) << text; }
};

TEST_F(LeafServicesTest, SpritesLoadByPathThenFromTheAtlasBeforeTheLastSlash) {
    LogCapture log;
    engine::SpritePtr s;
    ASSERT_TRUE(ResourceManagerExt::TryLoadSprite("Icons/Star", s));
    EXPECT_EQ(s->name, "Star");
    EXPECT_EQ(s->size, (engine::Vector2{64, 32}));
    ASSERT_TRUE(ResourceManagerExt::TryLoadSprite("Icons/Gold", s));
    EXPECT_EQ(s->name, "Gold");
    EXPECT_TRUE(log.Entries().empty());

    EXPECT_FALSE(ResourceManagerExt::TryLoadSprite("Icons/Ruby", s));  // an atlas without it: no message
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_FALSE(ResourceManagerExt::TryLoadSprite("Badges/Gold", s));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "FAILURE! Can't load resource: 'Badges/Gold'"));
    log.Clear();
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
    view->SetImageByRawRole(RoleValue(ImageRole::Icon), std::string("Missing/Thing"));
    EXPECT_TRUE(log.Contains(
        LogLevel::Error,
        "Can't load a sprite Missing/Thing for an image with a role Icon, scene path: /Canvas/Panel"));
    EXPECT_EQ(image->sprite->name, "Gem");
    view->SetImageByRawRole(RoleValue(ImageRole::Icon), std::string("Icons/Star"));
    EXPECT_EQ(image->sprite->name, "Star");
}

struct Known : ILocalizationProvider {
    std::string GetPhrase(const std::string& key, const std::string& def) override {
        return key == "hi" ? "Hello" : def;
    }
};

TEST_F(LeafServicesTest, TheFirstPhraseSettlesTheProvider) {
    EXPECT_EQ(LocalizationUtils::GetPhrase("hi", "d"), "d");
    LocalizationUtils::RegisterProvider([] { return std::make_unique<Known>(); });
    EXPECT_EQ(LocalizationUtils::GetPhrase("hi", "d"), "d");  // chosen once, never revisited

    LocalizationUtils::Reset();
    LocalizationUtils::RegisterProvider([] { return std::unique_ptr<ILocalizationProvider>(); });
    LocalizationUtils::RegisterProvider([] { return std::make_unique<Known>(); });
    EXPECT_EQ(LocalizationUtils::GetPhrase("hi", "d"), "Hello");
    EXPECT_EQ(LocalizationUtils::GetPhrase("bye", "d"), "d");
}

TEST_F(LeafServicesTest, TemplateCopiesAndSmallHelpers) {
    auto& m = StatefulUiManager::Instance();
    auto* made = engine::GameObject::Create("Made");
    m.CustomInstantiateMethod = [made](const engine::GameObject*) { return made; };
    EXPECT_EQ(m.InstantiateTemplate(nullptr), made);
    m.CustomInstantiateMethod = nullptr;
    EXPECT_EQ(StatefulUiManager::KindName(m.ToggleReferenceType()), "ToggleReference");

    EXPECT_EQ(StatefulUiUtils::DistanceTo(3, 7), 4);
    EXPECT_EQ(StatefulUiUtils::DistanceTo(7, 3), 4);
    EXPECT_TRUE(StatefulUiUtils::ContainsIgnoreCase("Level Complete", "COMPLETE"));
    EXPECT_EQ(StatefulUiUtils::ChangeA(engine::Color::white(), 0.5f).a, 0.5f);

    LogCapture log;
    EXPECT_EQ(StatefulUiUtils::FormatComposite("{0} of {1}, {{{0}}}", {"a", "b"}), "a of b, {a}");
    EXPECT_EQ(StatefulUiUtils::FormatComposite("{0:N0} left", {"5"}), "5 left");
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(StatefulUiUtils::FormatComposite("{2} left", {"5"}), "{2} left");
    EXPECT_EQ(StatefulUiUtils::FormatComposite("oops }", {}), "oops }");
    EXPECT_EQ(log.Entries().size(), 2u);
}

}  // namespace
}  // namespace tidewind
