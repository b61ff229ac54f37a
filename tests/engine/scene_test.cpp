/*
 * Drives scene loading through the static SceneManager and follows what happens to the objects of
 * each scene. The fixture registers two scenes by build index, each with a callback that fills it.
 * Probe components write their life-cycle calls to a shared journal, often with the frame number,
 * so the tests can check both the order of calls and the frame they fell in.
 */
#include <gtest/gtest.h>

#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"

using namespace tidewind::engine;

namespace {
// Shared by all probes and cleared in SetUp. Entries read "tag:Event@frame", except that OnDestroy
// leaves out the frame.
std::vector<std::string> journal;

struct Probe : Component {
    std::string tag;
    void Awake() override { journal.push_back(tag + ":Awake@" + std::to_string(Time::frameCount())); }
    void Start() override { journal.push_back(tag + ":Start@" + std::to_string(Time::frameCount())); }
    void OnDestroy() override { journal.push_back(tag + ":OnDestroy"); }
};

// Loads the next scene as soon as it starts, as the first scenes of the game do.
struct LoadNext : Component {
    void Start() override { SceneManager::LoadNextSceneAsync().Forget(); }
};

void Populate(const std::string& tag) {
    auto* go = GameObject::Create(tag);
    // The tag is set after AddComponent returns, yet Awake's entry carries it: objects made in a
    // scene's callback are woken only after the callback has filled them.
    go->AddComponent<Probe>()->tag = tag;
}

// Only scene 0 holds a LoadNext, so the chain of loads ends at scene 1.
struct SceneTest : ::testing::Test {
    void SetUp() override {
        FrameLoop::Main().Reset();
        SceneManager::Reset();
        journal.clear();
        SceneManager::Register(0, "First", [](Scene) {
            Populate("first");
            GameObject::Create("mover")->AddComponent<LoadNext>();
        });
        SceneManager::Register(1, "Second", [](Scene) { Populate("second"); });
    }
    void TearDown() override {
        SceneManager::Reset();
        FrameLoop::Main().Reset();
    }
};
}  // namespace

TEST_F(SceneTest, LoadReplacesTheSceneAndKeepsTheKeptAlive) {
    ASSERT_TRUE(SceneManager::LoadScene(1));
    auto* kept = GameObject::Create("kept");
    auto* keptChild = GameObject::Create("keptChild");
    keptChild->transform()->SetParent(kept->transform());
    Object::DontDestroyOnLoad(kept);
    // A handle and not a pointer, because it is asked about the object after the load has
    // destroyed it.
    Handle<GameObject> second = SceneManager::GetActiveScene().GetRootGameObjects()[0];
    std::vector<Scene> loaded;
    // Added after the first load, so only the second one is recorded.
    SceneManager::AddSceneLoaded([&](Scene s) { loaded.push_back(s); });

    // Loading the scene that is already active still replaces it: the old objects go and the
    // callback fills a new scene.
    ASSERT_TRUE(SceneManager::LoadScene(1));
    EXPECT_FALSE(second.IsAlive());
    EXPECT_EQ(kept->transform()->childCount(), 1);
    EXPECT_TRUE(keptChild->activeInHierarchy());
    EXPECT_EQ(kept->scene().name(), "DontDestroyOnLoad");
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0], SceneManager::GetActiveScene());
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, 1);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Second");
    EXPECT_EQ(SceneManager::sceneCount(), 2);  // the new one and the kept-alive one
    EXPECT_NE(FindObjectOfType<Probe>(), nullptr);
}

TEST_F(SceneTest, AsyncLoadAndLoadNextFromAStartingComponent) {
    auto load = SceneManager::LoadSceneAsync(0);
    EXPECT_FALSE(load.IsCompleted());
    FrameLoop::Main().Run(1);  // scene 0 in at frame 1: woken during the load
    ASSERT_TRUE(load.IsCompleted());
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, 0);
    EXPECT_EQ(journal, (std::vector<std::string>{"first:Awake@1"}));

    // Start asks for the next scene, which comes in on a later pass of the loop.
    FrameLoop::Main().Run(3);
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, 1);
    std::vector<std::string> names;
    // OnDestroy entries have no '@'; find then returns npos and substr keeps the whole text.
    for (auto& e : journal) names.push_back(e.substr(0, e.find('@')));
    EXPECT_EQ(names, (std::vector<std::string>{"first:Awake", "first:Start", "first:OnDestroy",
                                               "second:Awake", "second:Start"}));
    EXPECT_EQ(journal[1], "first:Start@2");
    // Compares the last digit of the frame numbers, which is enough while the run stays below
    // frame 10; it lasts four frames here.
    EXPECT_GT(journal[4].back(), journal[3].back());  // started a frame after its load
}

TEST_F(SceneTest, UnknownBuildIndexFails) {
    LogCapture log;
    EXPECT_FALSE(SceneManager::LoadScene(7));
    auto t = SceneManager::LoadSceneAsync(7);
    EXPECT_TRUE(t.IsFaulted());
    // One line from the blocking call and one from the async call, whose task is faulted at once
    // without a frame being run.
    EXPECT_EQ(log.Count("build index 7 is not in the build"), 2u);
    EXPECT_EQ(SceneManager::sceneCountInBuildSettings(), 2);
}
