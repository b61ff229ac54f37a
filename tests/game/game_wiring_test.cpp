// What the running game reaches only through interfaces and settings its own start-up provides:
// each case is walked from the taps a player makes, with nothing registered by the test.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/bootstrap/bootstrap_scope.h"
#include "core/bootstrap/scope_h.h"
#include "core/prefs/prefs.h"
#include "core/themes/theme_registries.h"
#include "core/vocabulary/enum_names.h"
#include "data/remote/remote_configs.h"
#include "engine/datetime/date_time_offset.h"
#include "engine/di/resolve_misses.h"
#include "engine/object/game_object.h"
#include "engine/render/renderer.h"
#include "engine/resources/resources.h"
#include "engine/ui/graphic.h"
#include "gameplay/conveyor/conveyor.h"
#include "gameplay/home/main_menu_carrier.h"
#include "gameplay/visuals/conveyor_visual_systems.h"
#include "level_replay_harness.h"
#include "platform/store/store.h"
#include "screens/level/conveyor_view_element.h"
#include "screens/level/level_popups.h"
#include "screens/level/playing_monitor.h"
#include "screens/liveops/live_ops_monitor.h"
#include "screens/loading/system_monitors.h"
#include "screens/meta/support_monitor.h"
#include "screens/outcome/win_monitor.h"
#include "screens/shop/shop_monitor.h"
#include "services/outline/outline_module.h"
#include "services/outline/outline_renderer.h"
#include "support/home_play.h"
#include "ui/monitors/monitors.h"

using namespace tidewind;
using namespace tidewind::test;

namespace {

// A Wednesday morning: no event window opens or closes near it.
const engine::DateTimeOffset kAt(2026, 12, 30, 9, 0, 0, engine::TimeSpan());

// A run at the fixed instant, with the publisher's remote items.
LevelRun::Setup Fixed(platform::PublisherSdk::RemoteItems remote = {}) {
    LevelRun::Setup setup;
    setup.remote = std::move(remote);
    setup.at = kAt;
    return setup;
}

// Steps until `done`, claiming what the home page hands out on the way (the daily gold gift) as
// a player does before going on.
bool StepUntil(LevelRun& run, const std::function<bool()>& done, int frames) {
    for (int i = 0; i < frames && !done(); ++i) {
        ClaimHomePopup();
        run.Step();
    }
    return done();
}

template <class T>
std::shared_ptr<T> FromRoot() {
    auto* scope = ScopeH::FindScope<BootstrapScope>();
    return scope && scope->Container() ? scope->Container()->TryResolve<T>() : nullptr;
}

Monitors* Layer() {
    return engine::FindObjectOfType<Monitors>();
}

// The run's state and the screens shown, for a failure's message.
std::string Where(const LevelRun& run) {
    std::string text = run.State();
    if (auto* layer = Layer())
        for (auto* m : layer->ActiveMonitors()) text += ", " + m->gameObject()->name();
    return text;
}

// Steps until the level takes taps on its board, claiming the feature card it opens with.
bool StepUntilPlaying(LevelRun& run) {
    for (int i = 0; i < 60 * 30 && !run.Playing(); ++i) {
        if (run.State() == "GameTutorialState") ClaimTutorialCard();
        run.Step();
    }
    return run.Playing();
}

// Wins the recorded level and waits for the win screen to take its Continue.
void WinAndWaitForContinue(LevelRun& run) {
    ASSERT_TRUE(StepUntil(
        run, [&] { return run.Won(); }, 60 * 120))
        << Where(run);
    auto* variant = Layer()->Get<WinMonitor>()->GetComponent<WinStandartVariant>();
    ASSERT_TRUE(StepUntil(
        run, [&] { return variant->IsRevealed(); }, 60 * 15))
        << Where(run);
}

}  // namespace

// The first interstitial a player watches is followed by the no-ads offer, and home comes once
// it is closed.
TEST(GameWiring, TheFirstWatchedInterstitialOpensTheNoAdsOfferBeforeHome) {
    LevelRun run(19, WinScriptPath(19),
                 Fixed({{"InterstitialAdsConfig", R"({"AdStartDelaySinceInstall": 0})"}}));
    WinAndWaitForContinue(run);
    ASSERT_EQ(Prefs::WatchedInterstitialCount.Value(), 0);
    Prefs::InstallTimestamp.Set(kAt - engine::TimeSpan::FromDays(1));  // installed on the game's clock
    run.Play(run.Frame() + 1, "tap button Continue");
    auto* host = Layer()->Get<LiveOpsMonitor>();
    ASSERT_TRUE(StepUntil(
        run, [&] { return Layer()->IsActive<LiveOpsMonitor>(); }, 60 * 10))
        << Where(run);
    EXPECT_EQ(Prefs::WatchedInterstitialCount.Value(), 1);
    EXPECT_EQ(host->CurrentType(), LiveOps::NoAdsOffer);
    ASSERT_TRUE(StepUntil(
        run, [&] { return host->CurrentView() != nullptr; }, 60 * 5));
    EXPECT_NE(run.State(), "GameMainMenuState") << "home waits for the offer";

    run.Step(60);  // past the host's close guard
    run.Play(run.Frame() + 1, "tap button Close");
    EXPECT_TRUE(StepUntil(
        run, [&] { return run.State() == "GameMainMenuState"; }, 60 * 10))
        << Where(run);
    EXPECT_FALSE(Layer()->IsActive<LiveOpsMonitor>());
}

// The home's carrier is outlined through its outline component: the module holds one outline per
// mesh of the carrier, in the component's mode, while it is enabled.
TEST(GameWiring, TheHomeCarrierIsOutlinedThroughItsOutlineComponent) {
    LevelRun run(5, std::nullopt, Fixed());
    ASSERT_TRUE(StepUntil(
        run, [&] { return run.AtHome(); }, 60 * 20))
        << Where(run);
    auto* carrier = engine::FindObjectOfType<MainMenuCarrier>();
    ASSERT_NE(carrier, nullptr);
    auto* outline = carrier->GetComponent<OutlineRenderer>();
    ASSERT_NE(outline, nullptr);
    auto module = FromRoot<OutlineModule>();
    ASSERT_NE(module, nullptr);
    auto mine = [&] {
        size_t n = 0;
        for (const auto& e : module->Entities())
            for (const auto& own : outline->Entities())
                if (e == own && e.RenderMode == outline->Mode && e.Target.Get()) ++n;
        return n;
    };
    EXPECT_GT(outline->Entities().size(), 0u);
    EXPECT_EQ(mine(), outline->Entities().size());
    EXPECT_EQ(outline->Mode, OutlineRenderMode::Visible);

    outline->Width = 4;  // picked up at the next frame
    run.Step(2);
    ASSERT_FALSE(outline->Entities().empty());
    EXPECT_EQ(outline->Entities()[0].Width, 4);
    EXPECT_EQ(mine(), outline->Entities().size());

    size_t before = module->Entities().size();
    size_t own = outline->Entities().size();
    outline->SetEnabled(false);
    EXPECT_EQ(module->Entities().size(), before - own);
    EXPECT_TRUE(outline->Entities().empty());
}

// The conveyor's counter lives as a world canvas of the level: it holds an entity of the level
// world while the level shows, and its view is the counter's.
TEST(GameWiring, TheConveyorCounterIsAWorldCanvasOfTheLevel) {
    LevelRun run(2, std::nullopt, Fixed());
    ASSERT_TRUE(StepUntil(
        run, [&] { return run.Playing(); }, 60 * 20))
        << Where(run);
    auto* counter = engine::FindObjectOfType<ConveyorCounterCanvas>();
    ASSERT_NE(counter, nullptr);
    WorldCanvasBase* canvas = counter;
    EXPECT_TRUE(canvas->IsRented());
    EXPECT_GE(canvas->EntityID(), 0);
    ASSERT_NE(canvas->View(), nullptr);
    EXPECT_NE(canvas->View()->GetComponent<ConveyorViewElement>(), nullptr);
}

namespace {
// Lookups the running game may leave unanswered, each with why. Every other optional lookup
// that finds nothing is an interface the game asks for and never registers.
const std::map<std::string, std::string>& OptionalLookups() {
    static const std::map<std::string, std::string> reasons = {
        // the home area's scene scope is a world without a track: no conveyor to configure
        {"tidewind::Conveyor", "a scene without a track has no conveyor"},
    };
    return reasons;
}
}  // namespace

// A run through the game as a player makes it: home, a level won, the win screen, home again, the
// next level with its pause popup (its support and its way home), the shop and the settings.
// Every interface the game looked up was there, or is listed with why it may be missing.
TEST(GameWiring, EveryInterfaceTheGameLooksUpIsThere) {
    engine::ResolveMisses::Clear();
    {
        LevelRun run(2, WinScriptPath(2), Fixed());
        WinAndWaitForContinue(run);
        auto tap = [&](const char* role, int frames) {
            run.Play(run.Frame() + 1, std::string("tap button ") + role);
            run.Step(frames);
        };
        tap("Continue", 0);
        ASSERT_TRUE(StepUntil(
            run, [&] { return run.AtHome(); }, 60 * 20))
            << Where(run);
        tap("Play", 0);
        ASSERT_TRUE(StepUntilPlaying(run)) << Where(run);
        tap("Settings", 30);
        ASSERT_EQ(run.State(), "GameSettingsState") << Where(run);
        tap("Support", 30);
        if (Layer()->IsActive<SupportMonitor>()) tap("Close", 30);  // the form, once the popup opens it
        ASSERT_EQ(run.State(), "GameSettingsState") << Where(run);
        tap("Home", 30);
        tap("Confirm", 0);
        ASSERT_TRUE(StepUntil(
            run, [&] { return run.AtHome(); }, 60 * 20))
            << Where(run);
        tap("Shop", 90);
        tap("Settings", 90);
        tap("Close", 60);
    }
    std::vector<std::string> unexplained;
    for (const auto& name : engine::ResolveMisses::Names())
        if (!OptionalLookups().contains(name)) unexplained.push_back(name);
    EXPECT_TRUE(unexplained.empty()) << ::testing::PrintToString(unexplained);
    engine::ResolveMisses::Clear();
}

// The run-wide conveyor multiplier the console's "setspeed" sets reaches the running conveyor: it
// runs three times as fast, and the recorded win comes sooner.
TEST(GameWiring, TheRunWideSpeedMultiplierSpeedsTheConveyorAndBringsTheWinSooner) {
    struct Run {
        float speed = 0;
        int64_t wonAt = 0;
    };
    auto play = [](float multiplier) {
        Run result;
        LevelRun run(2, WinScriptPath(2), Fixed());
        PaceConfig::SpeedMultiplier = multiplier;
        EXPECT_TRUE(StepUntil(
            run, [&] { return run.Playing() && run.TheConveyor() && run.TheConveyor()->Speed > 0; }, 60 * 20))
            << Where(run);
        run.Step(2);  // the speed rules run; no carrier has been tapped yet
        if (auto* conveyor = run.TheConveyor()) result.speed = conveyor->Speed;
        EXPECT_TRUE(StepUntil(
            run, [&] { return run.Won(); }, 60 * 120))
            << Where(run);
        result.wonAt = run.Frame();
        return result;
    };
    Run normal = play(1);
    Run fast = play(3);
    EXPECT_GT(normal.speed, 0);
    EXPECT_NEAR(fast.speed, 3 * normal.speed, 1e-3f * normal.speed);
    EXPECT_LT(fast.wonAt, normal.wonAt);
}

// A level shows its theme: the ground's material, the HUD's level badge and the conveyor ends take
// the colours the templates give the level's theme.
TEST(GameWiring, AHardAndASuperHardLevelLookAsTheirThemeSays) {
    struct Case {
        int levelIndex;
        ThemeType theme;
        engine::Color ground, badge;
        const char* cap;
    } cases[] = {
        {2, ThemeType::Default, {0.42f, 0.5f, 0.62f, 1}, {1, 1, 1, 1}, "Cap"},
        {8, ThemeType::Hard, {0.62f, 0.36f, 0.36f, 1}, {1, 0.6f, 0.6f, 1}, "Cap Hard"},
        {16, ThemeType::SuperHard, {0.45f, 0.3f, 0.6f, 1}, {0.8f, 0.62f, 1, 1}, "Cap Super Hard"},
    };
    auto near = [](engine::Color a, engine::Color b) {
        return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) + std::fabs(a.a - b.a) <
               1e-3f;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(EnumName(c.theme));
        LevelRun run(c.levelIndex, std::nullopt, Fixed());
        ASSERT_TRUE(StepUntilPlaying(run)) << Where(run);
        run.Step(2);
        ThemeType theme = ThemeType::Default;
        ASSERT_TRUE(TryGetSceneTheme(theme));
        ASSERT_EQ(theme, c.theme) << "the sheet's theme of the level";

        auto* surface = engine::FindObjectOfType<Surface>();
        ASSERT_NE(surface, nullptr);
        auto* ground = surface->transform()->Find("Ground");
        ASSERT_NE(ground, nullptr);
        auto material = ground->gameObject()->GetComponent<engine::MeshRenderer>()->sharedMaterial();
        ASSERT_NE(material, nullptr);
        EXPECT_TRUE(near(material->color(), c.ground));

        auto* hud = Layer()->Get<PlayingMonitor>();
        ASSERT_TRUE(Layer()->IsActive<PlayingMonitor>());
        auto badges = hud->gameObject()->GetComponentsInChildren<ImageThemeRegistry>(true);
        ASSERT_EQ(badges.size(), 1u);
        EXPECT_TRUE(near(badges[0]->GetComponent<engine::Image>()->color, c.badge));

        for (auto* end : engine::FindObjectsOfType<ObjectThemeRegistry>()) {
            for (const char* name : {"Cap", "Cap Hard", "Cap Super Hard"}) {
                auto* piece = end->transform()->Find(name);
                ASSERT_NE(piece, nullptr) << name;
                EXPECT_EQ(piece->gameObject()->activeSelf(), std::string(name) == c.cap) << name;
            }
        }
    }
}

// A text whose letters the game's own font lacks is drawn with the fallback font the game starts
// with: every letter of a Chinese name on the home page gets its glyph.
TEST(GameWiring, LettersTheOwnFontLacksAreDrawnWithTheFallbackFont) {
    LevelRun run(5, std::nullopt, Fixed());
    ASSERT_TRUE(StepUntil(
        run, [&] { return run.AtHome(); }, 60 * 20))
        << Where(run);
    engine::StyledText* shown = nullptr;
    for (auto* text : engine::FindObjectsOfType<engine::StyledText>())
        if (text->isActiveAndEnabled() && !text->text.empty()) shown = text;
    ASSERT_NE(shown, nullptr);
    const char* name = "\xE7\x8E\xA9\xE5\xAE\xB6\xE5\xB0\x8F\xE6\x98\x8E";  // four Chinese letters
    ASSERT_FALSE(shown->HasCharacter(0x73A9)) << "the game's own font has no Chinese letters";
    shown->text = name;
    shown->ForceMeshUpdate();
    const auto& info = shown->textInfo();
    ASSERT_EQ(info.characterCount(), 4);
    for (const auto& c : info.characters) EXPECT_TRUE(c.isVisible) << std::hex << c.character;
}

// The pause button shows the settings popup alone, as the playing state shows its HUD; closing it
// brings the HUD back.
TEST(GameWiring, ThePausePopupShowsAloneAndClosingItBringsTheHudBack) {
    LevelRun run(2, std::nullopt, Fixed());
    ASSERT_TRUE(StepUntil(
        run, [&] { return run.Playing(); }, 60 * 20))
        << Where(run);
    run.Step(30);
    run.Play(run.Frame() + 1, "tap button Settings");
    ASSERT_TRUE(StepUntil(
        run, [&] { return run.State() == "GameSettingsState"; }, 60))
        << Where(run);
    run.Step(30);
    EXPECT_TRUE(Layer()->IsActive<SettingsPopupMonitor>());
    EXPECT_FALSE(Layer()->IsActive<PlayingMonitor>()) << "shown alone";
    run.Play(run.Frame() + 1, "tap button Close");
    ASSERT_TRUE(StepUntil(
        run, [&] { return run.State() == "GamePlayingState"; }, 60))
        << Where(run);
    run.Step(2);
    EXPECT_FALSE(Layer()->IsActive<SettingsPopupMonitor>());
    EXPECT_TRUE(Layer()->IsActive<PlayingMonitor>());
}

// The ad break before an interstitial is drawn over every screen shown with it.
TEST(GameWiring, TheAdBreakIsDrawnOverEveryShownScreen) {
    LevelRun run(
        19, WinScriptPath(19),
        Fixed({{"InterstitialAdsConfig", R"({"AdStartDelaySinceInstall": 0, "ShowAdBreak": true})"}}));
    WinAndWaitForContinue(run);
    Prefs::InstallTimestamp.Set(kAt - engine::TimeSpan::FromDays(1));  // installed on the game's clock
    run.Play(run.Frame() + 1, "tap button Continue");
    ASSERT_TRUE(StepUntil(
        run, [&] { return Layer()->IsActive<AdBreakMonitor>(); }, 60 * 5))
        << Where(run);
    auto* adBreak = Layer()->Get<AdBreakMonitor>();
    ASSERT_NE(adBreak->GetCanvas(), nullptr);
    for (auto* shown : Layer()->ActiveMonitors()) {
        if (shown == adBreak || !shown->GetCanvas()) continue;
        EXPECT_GT(adBreak->GetCanvas()->sortingOrder, shown->GetCanvas()->sortingOrder)
            << shown->gameObject()->name();
    }
}

// A price whose currency sign the shop's font has no letter for shows without the sign.
TEST(GameWiring, AShopPriceLeavesOutASignItsFontCannotDraw) {
    LevelRun run(5, std::nullopt, Fixed());
    ASSERT_TRUE(StepUntil(
        run, [&] { return run.AtHome(); }, 60 * 20))
        << Where(run);
    auto catalogue = nlohmann::json::parse(*engine::Resources::LoadText(platform::Store::CatalogueResource));
    const std::string yen = "\xE5\x86\x86";  // a Chinese letter: not in the game's own font
    catalogue["Currency"] = yen;
    ASSERT_TRUE(platform::Store::Instance().LoadCatalogue(catalogue.dump()));
    run.Play(run.Frame() + 1, "tap button Shop");
    run.Step(120);
    auto* shop = Layer()->Get<ShopMonitor>();
    ASSERT_TRUE(shop->gameObject()->activeInHierarchy());
    int prices = 0;
    for (auto* text : shop->gameObject()->GetComponentsInChildren<engine::StyledText>(false)) {
        if (text->text.find('.') == std::string::npos ||
            text->text.find_first_of("0123456789") == std::string::npos)
            continue;
        ++prices;
        EXPECT_EQ(text->text.find(yen), std::string::npos) << text->text;
    }
    EXPECT_GT(prices, 0);
}
