/*
 * Tests how the installer gathers data containers and decides which asset wins. Override paths
 * come from the DataContainerConfig argument first and the DataContainerPaths preference second,
 * and the base container goes last. Initialize loads that chain over frames of the main loop, then
 * Install registers the assets so that the first of a type is the one resolved. Tests on the
 * fixture use a small resource tree written to a temporary folder, while the two DataAssetsTest
 * cases read the shipped resources.
 */
#include "core/data_containers/data_installer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/colors/colors.h"
#include "core/data_containers/core_data_assets.h"
#include "core/data_containers/data_assets.h"
#include "core/prefs/prefs.h"
#include "engine/di/lifetime_scope.h"
#include "engine/log/log.h"
#include "engine/prefs/memory_preference_store.h"
#include "engine/resources/resources.h"
#include "engine/time/frame_loop.h"
#include "engine/ui/ui_assets.h"

using namespace tidewind;
namespace fs = std::filesystem;

namespace {
// Frame loop, preferences, resource root and asset cache are process-wide, so they are set up
// afresh before each test and put back after it.
struct DataInstallerTest : testing::Test {
    fs::path dir;
    void SetUp() override {
        engine::FrameLoop::Main().Reset();
        engine::PlayerPrefs::SetStore(std::make_unique<engine::MemoryPreferenceStore>());
        PrefCaches::ResetCaches();
        RegisterCoreDataAssets();
        DataAssets::ResetCache();
        // The process id keeps test processes running at the same time out of each other's
        // folders; the removal that follows clears what an aborted run with the same id left
        // behind.
        dir = fs::temp_directory_path() / ("tidewind_data_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "root");
        engine::Resources::SetRoot(dir / "root");
        // Two assets of one type that differ in name and frequency, so a test can tell which of
        // them won.
        Write("Data/SoundsA", R"({"type": "Sounds", "name": "A", "Click": {"frequency": 100}})");
        Write("Data/SoundsB", R"({"type": "Sounds", "name": "B", "Click": {"frequency": 200}})");
        Write("Data/Themes", R"({"type": "Themes"})");
        Write("Data Containers/Data Container Base",
              R"({"type": "DataContainer", "name": "Base", "Collection": ["Data/SoundsB", "Data/Themes"],
                  "Flags": ["base"]})");
        // Lists SoundsA before SoundsB, the reverse of what the base alone would give: B wins only
        // when this container is absent.
        Write("Over", R"({"type": "DataContainer", "name": "Over",
                          "Collection": ["Data/SoundsA", "Data/SoundsB"], "Flags": ["ombrix_shop"]})");
        // Has no Collection key at all, which must still load as a container that adds just its
        // flag.
        Write("Empty", R"({"type": "DataContainer", "name": "Empty", "Flags": ["x"]})");
    }
    void TearDown() override {
        engine::Resources::Reset();
        DataAssets::ResetCache();
        engine::PlayerPrefs::SetStore(nullptr);
        PrefCaches::ResetCaches();
        fs::remove_all(dir);
        engine::FrameLoop::Main().Reset();
    }
    void Write(const std::string& path, const std::string& text) {
        auto file = dir / "root" / (path + ".json");
        // Asset paths contain folders, such as Data/SoundsA, that do not exist yet.
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    // Runs the installer's two steps and builds the container from them.
    std::shared_ptr<engine::LifetimeScope> Run(DataInstaller& installer, const BootstrapArgs& args) {
        auto init = installer.Initialize(args);
        // Loading advances only when frames are stepped; the cap of 20 ends the loop even if the
        // load does not complete.
        for (int i = 0; i < 20 && !init.IsCompleted(); ++i) engine::FrameLoop::Main().Step(1.f / 60);
        // Rethrows what Initialize failed with, which is how the missing base reaches the caller.
        init.Result();
        engine::ContainerBuilder builder;
        installer.Install(builder);
        return builder.Build();
    }
    // The value is JSON wrapped in one more pair of quotes, with the inner quotes left unescaped:
    // the argument "Over" in quotes becomes "{"Paths": ["Over"]}" with the outer quotes included.
    static std::string Config(const std::string& paths) { return "\"{\"Paths\": [" + paths + "]}\""; }
};
}  // namespace

TEST_F(DataInstallerTest, OverrideBeforeBaseAndFirstOfATypeWins) {
    engine::LogCapture log;
    Prefs::DataContainerPaths.Set("Missing\nEmpty\n");  // trailing line feed: an empty path, skipped
    DataInstaller installer;
    auto scope = Run(installer, {{"DataContainerConfig", Config("\"Over\", \"Over\"")}});

    std::vector<std::string> chain;
    for (auto& c : installer.Containers()) chain.push_back(c->name());
    // A path listed twice stays twice, the missing one leaves no gap, and the base closes the
    // chain.
    EXPECT_EQ(chain, (std::vector<std::string>{"Over", "Over", "Empty", "Base"}));
    EXPECT_EQ(scope->Resolve<Sounds>()->name(), "A");       // first in the override's own order
    EXPECT_EQ(scope->Resolve<Themes>()->name(), "Themes");  // the base still fills what overrides lack
    auto flags = scope->Resolve<DataFlags>();
    // Unlike assets, flags are not first-wins: those of all containers are joined in chain order,
    // repeats included.
    EXPECT_EQ(flags->Flags, (std::vector<std::string>{"ombrix_shop", "ombrix_shop", "x", "base"}));
    EXPECT_TRUE(flags->Contains("ombrix_shop"));
    // Flags are matched with regard to case.
    EXPECT_FALSE(flags->Contains("Ombrix_shop"));
    EXPECT_TRUE(log.Contains("<b>DataInstaller</b>: Install (Over)"));
    EXPECT_FALSE(log.Contains(engine::LogLevel::Error, ""));  // a missing override is no error
}

TEST_F(DataInstallerTest, OnlyTheBaseWithoutOverrides) {
    DataInstaller installer;
    auto scope = Run(installer, {});
    ASSERT_EQ(installer.Containers().size(), 1u);
    EXPECT_EQ(scope->Resolve<Sounds>()->name(), "B");
    EXPECT_EQ(scope->Resolve<Sounds>()->Click->tone().frequency, 200);
}

TEST_F(DataInstallerTest, BrokenOverrideListsAreLoggedAndIgnored) {
    // Different ways to be malformed: no enclosing quotes, the opening quote cut off, an array in
    // place of the object, a number in the list, and a string in place of the list. Each must
    // leave the base alone in the chain.
    const std::vector<std::string> broken = {"",           "x",         Config("\"Over\"").substr(1),
                                             "\"[1, 2]\"", Config("1"), "\"{\"Paths\": \"Over\"}\""};
    for (auto& value : broken) {
        engine::LogCapture log;
        DataInstaller installer;
        auto scope = Run(installer, {{"DataContainerConfig", value}});
        EXPECT_EQ(installer.Containers().size(), 1u) << value;
        EXPECT_EQ(scope->Resolve<Sounds>()->name(), "B") << value;
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "DataContainerConfig")) << value;
    }
    engine::LogCapture log;
    DataInstaller installer;
    Run(installer,
        {{"DataContainerConfig", Config("\"../outside\", \"/etc/passwd\", \"a/../../b\", \"Over\"")}});
    // Over and the base; the other three paths are absolute or climb above the root, as a/../../b
    // does with one step down and two up.
    EXPECT_EQ(installer.Containers().size(), 2u) << "the sound path is still taken";
    EXPECT_EQ(log.Count("refused"), 3u);
    // one line each, naming the item, and no second one from the loader
    EXPECT_EQ(log.Count("DataContainerConfig path"), 3u);
    // Counts whatever was logged at warning level or above, so an extra message with other wording
    // would fail here too.
    EXPECT_EQ(std::count_if(log.Entries().begin(), log.Entries().end(),
                            [](const auto& e) { return e.level >= engine::LogLevel::Warning; }),
              3);
}

TEST_F(DataInstallerTest, MissingBaseFailsTheInstaller) {
    fs::remove(dir / "root" / "Data Containers" / "Data Container Base.json");
    DataInstaller installer;
    EXPECT_THROW(Run(installer, {}), std::runtime_error);
}

TEST(DataAssetsTest, ShippedBaseContainerHoldsEveryCoreAsset) {
    // Goes back to the default resource root, since this test reads the shipped files and not a
    // fixture's tree.
    engine::Resources::Reset();
    DataAssets::ResetCache();
    RegisterCoreDataAssets();
    engine::LogCapture log;
    auto base = DataAssets::Load<DataContainer>(DataInstaller::BaseContainerPath);
    ASSERT_TRUE(base);
    auto sounds = DataAssets::Load<Sounds>("Data/Sounds");
    ASSERT_TRUE(sounds);
    // The clips are walked through member pointers; get() is needed because shared_ptr has no ->*
    // operator.
    for (auto clip : {&Sounds::Click, &Sounds::Lose, &Sounds::MainMenuMusic, &Sounds::CarrierCompleteAb})
        EXPECT_TRUE(sounds.get()->*clip);
    EXPECT_FALSE(sounds->Click->GetData().empty());
    auto colors = DataAssets::Load<Colors>("Data/Colors");
    ASSERT_TRUE(colors);
    EXPECT_TRUE(colors->Get(ColorType("LR")).Material);
    // A shade has a material of its own and does not share that of the base colour.
    EXPECT_NE(colors->Get(ColorType("Gr")).Material, colors->Get(ColorType("LGr")).Material);
    EXPECT_TRUE(DataAssets::Load<Features>("Data/Features")->Get(FeatureType::Lock).Material);
    EXPECT_FALSE(DataAssets::Load<Features>("Data/Features")->Get(FeatureType::None).Material);
    // Only the types of the layers above may be unknown here: the gameplay's data assets, the
    // components of the feature templates that Features lists, and the canvas and screen
    // components of the screen templates.
    for (auto& e : log.Entries()) {
        if (e.level < engine::LogLevel::Warning || e.text.starts_with("Template \"UI/")) continue;
        EXPECT_TRUE(e.text.find("unknown type") != std::string::npos ||
                    e.text.find("unknown component type") != std::string::npos)
            << e.text;
    }
    DataAssets::ResetCache();
}

// A sprite a data asset or template names by path is drawn from the file of that name: one
// that is missing draws as nothing (a colour-blind shape, an icon) without a word at run time.
TEST(DataAssetsTest, EverySpriteAShippedFileNamesExists) {
    engine::Resources::Reset();
    engine::Sprites::Reset();
    std::vector<std::string> named;
    // Takes itself as a parameter because a lambda cannot name itself. Iterating a JSON object
    // yields its values, so keys are not collected.
    auto collect = [&named](auto& self, const nlohmann::json& j) -> void {
        if (j.is_string() && j.get_ref<const std::string&>().starts_with("Sprites/"))
            named.push_back(j.get<std::string>());
        if (j.is_structured())
            for (const auto& child : j) self(self, child);
    };
    for (const auto& f : fs::recursive_directory_iterator(engine::Resources::Root())) {
        if (f.path().extension() != ".json") continue;
        std::ifstream in(f.path());
        // With exceptions turned off a parse error gives a discarded value, which lets the
        // assertion name the broken file.
        auto j = nlohmann::json::parse(in, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << f.path();
        collect(collect, j);
    }
    // Guards against an empty pass: if the walk found no files or the prefix changed, the loop
    // below would check nothing.
    ASSERT_GT(named.size(), 39u) << "the colours' shapes and the screens' sprites";
    for (const auto& path : named) {
        // Tried as a file of its own first. Failing that, the last slash splits the path:
        // Sprites/A/B is looked up as sprite B in atlas Sprites/A.
        bool found = engine::Sprites::Load(path) != nullptr;
        // or cut from an atlas: "Atlas/Name"
        if (auto slash = path.rfind('/'); !found && slash != std::string::npos)
            if (auto atlas = engine::Sprites::LoadAtlas(path.substr(0, slash)))
                found = atlas->GetSprite(path.substr(slash + 1)) != nullptr;
        EXPECT_TRUE(found) << path;
    }
}

TEST_F(DataInstallerTest, ALongListLoadsWithoutAFrameEachIsCappedAndNamesWhatIsMissing) {
    std::string paths;
    // Even positions name the absent Gone, odd ones the existing Empty. With a limit of 16 that
    // makes 8 found and 8 missing, so 9 containers with the base.
    for (int i = 0; i < 5000; ++i) paths += std::string(i ? ", " : "") + (i % 2 ? "\"Empty\"" : "\"Gone\"");
    engine::LogCapture log;
    DataInstaller installer;
    auto init = installer.Initialize({{"DataContainerConfig", Config(paths)}});
    // Two frames for 16 paths: a load that spent a frame on each would still be running at the
    // assertion.
    engine::FrameLoop::Main().Run(2);
    ASSERT_TRUE(init.IsCompleted());
    init.Result();
    // The first MaxOverrideContainers paths are looked at: every other one exists.
    EXPECT_EQ(installer.Containers().size(), DataInstaller::MaxOverrideContainers / 2 + 1);
    EXPECT_EQ(log.Count("<b>DataInstaller</b>: override container \"Gone\" not found; skipped"),
              DataInstaller::MaxOverrideContainers / 2);
    EXPECT_EQ(log.Count("more than 16 override containers listed; the rest are ignored"), 1u);
}
