/*
 * Checks how colours, materials and themes reach renderers, images and objects. The painter tests
 * go from a colour type through the Colors table to a material, and from a registry key to the
 * renderer slots it covers; an offset is laid over the material with a property block. The theme
 * tests either call ApplyTheme directly or activate an object, which then takes the theme from the
 * scene scope's container. Scenes, and for themes also the frame loop and the scope cache, are
 * global and are reset around each test.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/bootstrap/scene_scope_base.h"
#include "core/bootstrap/scope_h.h"
#include "core/themes/theme_registries.h"
#include "core/views/renderer_property_registry.h"
#include "core/views/view_painter.h"
#include "engine/di/container_builder.h"
#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/render/shader.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"

using namespace tidewind;

namespace {
engine::MaterialPtr MakeMaterial(const char* name, engine::Color color) {
    auto m = std::make_shared<engine::Material>(name);
    m->DeclareColor("_BaseColor", color);
    return m;
}

struct PainterTest : ::testing::Test {
    engine::MaterialPtr red = MakeMaterial("Red", {1, 0, 0, 1});
    engine::MaterialPtr plain = MakeMaterial("Plain", {0.5f, 0.5f, 0.5f, 1});
    engine::MaterialPtr outline = MakeMaterial("Outline", {0, 0, 0, 1});
    Colors colors;
    engine::MaterialPropertyBlock block;
    RendererPropertyRegistry* registry = nullptr;
    engine::MeshRenderer* a = nullptr;
    engine::MeshRenderer* b = nullptr;
    int baseColor = engine::Shader::PropertyToID("_BaseColor");

    void SetUp() override {
        engine::SceneManager::Reset();
        colors.Collection.push_back({ColorType(BaseColor::Red), {red, nullptr, {1, 0, 0, 1}}});
        colors.Reindex();
        auto* go = engine::GameObject::Create("Block");
        registry = go->AddComponent<RendererPropertyRegistry>();
        a = go->AddComponent<engine::MeshRenderer>();
        // This renderer sits on another object than the registry, so it is painted only because it
        // is in the Renderers list.
        b = engine::GameObject::Create("Other")->AddComponent<engine::MeshRenderer>();
        for (auto* r : {a, b}) r->SetSharedMaterials({plain, outline});
        registry->Renderers = {a, b};
        // Both keys name the same shader property and differ in the material slot: Color covers
        // slot 0, Outline slot 1.
        registry->PropertyDefinitions = {{"Color", "_BaseColor", 0}, {"Outline", "_BaseColor", 1}};
    }
    void TearDown() override { engine::SceneManager::Reset(); }
};
}  // namespace

TEST_F(PainterTest, GetTargetsMatchesTheKeyExactlyAndSharesTheRendererList) {
    // A second definition under the same key, so one lookup must return two targets, here in slots
    // 0 and 1.
    registry->PropertyDefinitions.push_back({"Color", "_Tint", 1});
    const auto& targets = registry->GetTargets("Color");
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0].PropertyId, baseColor);
    EXPECT_EQ(targets[1].MaterialIndex, 1);
    EXPECT_EQ(targets[0].TargetRenderers, &registry->Renderers);
    EXPECT_TRUE(registry->GetTargets("color").empty());
    // A later call refills the list that an earlier reference points to, so a caller must finish
    // with its targets or copy them before asking for another key.
    EXPECT_EQ(&registry->GetTargets("Outline"), &targets);  // the one reused list
}

TEST_F(PainterTest, OffsetPaintsThroughTheSharedBlockAndAZeroOffsetRemovesIt) {
    // The offset is added to the entry's colour (1, 0, 0, 1) and gives (1.1, 0.2, 0, 0.5). Red
    // stays above 1, so the sum is not clamped.
    ViewPainter::InjectColorType(colors, ColorType(BaseColor::Red), *registry, {0.1f, 0.2f, 0, -0.5f}, block);
    for (auto* r : {a, b}) {
        EXPECT_EQ(r->sharedMaterials()[0], red);
        EXPECT_EQ(r->sharedMaterials()[1], outline);  // another key's slot is untouched
        engine::MaterialPropertyBlock got;
        r->GetPropertyBlock(got, 0);
        auto c = got.GetColor(baseColor);
        EXPECT_FLOAT_EQ(c.r, 1.1f);
        EXPECT_FLOAT_EQ(c.g, 0.2f);
        EXPECT_FLOAT_EQ(c.a, 0.5f);
    }
    ViewPainter::InjectColorType(colors, ColorType(BaseColor::Red), *registry, engine::Color::clear(), block);
    EXPECT_FALSE(a->HasPropertyBlock());
    EXPECT_FALSE(b->HasPropertyBlock());

    // Puts a block back on the renderers first, so that the next call can be seen to remove it
    // along with setting the material. A null material then leaves the slot as it was.
    ViewPainter::InjectColorType(colors, ColorType(BaseColor::Red), *registry, {0, 0, 1, 0}, block);
    ViewPainter::InjectMaterial(plain, *registry);
    EXPECT_EQ(a->sharedMaterials()[0], plain);
    EXPECT_FALSE(a->HasPropertyBlock());
    ViewPainter::InjectMaterial(nullptr, *registry);
    EXPECT_EQ(a->sharedMaterials()[0], plain);
}

TEST_F(PainterTest, AColourWithoutAnEntryLogsAndChangesNothing) {
    engine::LogCapture log;
    // The table holds Red without a shade only. The dark shade is a key of its own and does not
    // fall back to the plain red entry.
    ViewPainter::InjectColorType(colors, ColorType(BaseColor::Red, ColorShade::Dark), *registry,
                                 engine::Color::clear(), block);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Color not found: DarkRed"));
    EXPECT_EQ(a->sharedMaterials()[0], plain);
}

namespace {
struct ThemeScope : SceneScopeBase {
    // Until this runs the scope has no container, so a test must call it before it activates an
    // object that should pick up the theme.
    void Build(ThemeType theme) {
        engine::ContainerBuilder b;
        b.RegisterInstance(std::make_shared<ThemeType>(theme)).AsSelf();
        _container = b.Build();
    }
};

struct ThemeTest : ::testing::Test {
    void SetUp() override {
        engine::SceneManager::Reset();
        engine::FrameLoop::Main().Reset();
        ScopeH::ResetCache();
    }
    void TearDown() override {
        engine::SceneManager::Reset();
        engine::FrameLoop::Main().Reset();
        // The cache would otherwise keep a scope from a scene that has just been reset and hand it
        // to the next test.
        ScopeH::ResetCache();
    }
};
}  // namespace

TEST_F(ThemeTest, ObjectRegistryShowsTheThemesObjectOrTheDefaultWhenAllowed) {
    struct Case {
        ThemeType theme;
        bool displayDefault;
        int shown;  // index into {default, hard}, -1 for none
    };
    // Hard has its own object. Pink has none, so it shows the default object if that is allowed
    // and nothing if not. Default with the flag off still shows object 0, because that is a direct
    // match and no fallback.
    for (auto c : {Case{ThemeType::Hard, true, 1}, Case{ThemeType::Pink, true, 0},
                   Case{ThemeType::Pink, false, -1}, Case{ThemeType::Default, false, 0}}) {
        auto* go = engine::GameObject::Create("Board");
        auto* registry = go->AddComponent<ObjectThemeRegistry>();
        engine::GameObject* objects[] = {engine::GameObject::Create("Default"),
                                         engine::GameObject::Create("Hard")};
        registry->ShouldDisplayDefault = c.displayDefault;
        registry->Registries = {{ThemeType::Default, objects[0]}, {ThemeType::Hard, objects[1]}};
        registry->ApplyTheme(c.theme);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(objects[i]->activeSelf(), i == c.shown) << static_cast<int>(c.theme) << " " << i;
    }
}

TEST_F(ThemeTest, RegistriesFollowTheSceneThemeAndFallBack) {
    auto red = std::make_shared<engine::Material>("Red");
    auto blue = std::make_shared<engine::Material>("Blue");
    auto* go = engine::GameObject::Create("Themed");
    // The object stays inactive while its registries are filled, because activation is what
    // applies the scene's theme.
    go->SetActive(false);
    auto* renderer = go->AddComponent<engine::MeshRenderer>();
    auto* rendererTheme = go->AddComponent<RendererThemeRegistry>();
    rendererTheme->Registries = {{ThemeType::Default, {red}}, {ThemeType::Blue, {blue}}};
    auto* image = go->AddComponent<engine::Image>();
    image->color = {0.3f, 0.3f, 0.3f, 1};
    auto* imageTheme = go->AddComponent<ImageThemeRegistry>();
    auto sprite = std::make_shared<engine::Sprite>();
    imageTheme->ShouldDisplayDefault = false;
    imageTheme->Registries = {{ThemeType::Blue, {sprite, engine::Color::clear()}}};

    // Without a scene scope nothing changes.
    go->SetActive(true);
    EXPECT_TRUE(renderer->sharedMaterials().empty());
    // The theme is applied on the change to active, so the object must be switched off before it
    // can pick up the scope made below.
    go->SetActive(false);

    engine::GameObject::Create("Scope")->AddComponent<ThemeScope>()->Build(ThemeType::Blue);
    go->SetActive(true);
    EXPECT_EQ(renderer->sharedMaterial(), blue);
    EXPECT_EQ(image->overrideSprite, sprite);
    EXPECT_TRUE(image->enabled());
    EXPECT_EQ(image->color, (engine::Color{0.3f, 0.3f, 0.3f, 1}));  // a zero colour keeps the image's own

    // Neither registry has an entry for Hard. The renderer falls back to its default material,
    // while the image registry has the default turned off and disables the image instead.
    rendererTheme->ApplyTheme(ThemeType::Hard);
    EXPECT_EQ(renderer->sharedMaterial(), red);
    imageTheme->ApplyTheme(ThemeType::Hard);
    EXPECT_FALSE(image->enabled());
}
