/*
 * Drives a scene module and an asset module over a message bus and checks the order of what they
 * publish. Each fixture builds the root container, resolves its module and subscribes handlers
 * that append to a journal, which the tests compare with an expected sequence. The scene tests
 * step frames until a load ends; the asset test runs none, because completing a task source moves
 * its journal on at once. Teardown drops the subscriptions and the module before the base fixture
 * disposes the root.
 */
#include <gtest/gtest.h>

#include <regex>

#include "engine/async/loop_awaiters.h"
#include "engine/log/log.h"
#include "services/assets/asset_module.h"
#include "services/scenes/scene_module.h"
#include "services_fixture.h"

using namespace tidewind;
using tidewind::testing::ServicesTest;

namespace {
struct SceneModuleTest : ServicesTest {
    std::shared_ptr<SceneModule> module;
    std::vector<std::string> journal;
    engine::DisposableBag subs;

    void SetUp() override {
        ServicesTest::SetUp();
        BuildRoot([](engine::ContainerBuilder& b) {
            b.Register<SceneModule>(engine::Lifetime::Singleton).AsSelf();
        });
        // Resolving and subscribing must follow BuildRoot, which is what sets root and bus.
        module = root->Resolve<SceneModule>();
        // The async handlers take a frame each, as the transition screen's fades do.
        subs += bus->SubscribeAsync<ScenePreLoadMessage>(
            [this](const ScenePreLoadMessage&, engine::CancellationToken t) -> engine::Task<> {
                journal.push_back("pre async");
                co_await engine::NextFrame(t);
                journal.push_back("pre async done");
            });
        // Subscribed after the async handler, and expected in the journal only once that handler
        // has finished its frame of waiting.
        subs += bus->Subscribe<ScenePreLoadMessage>([this](auto&) { journal.push_back("pre sync"); });
        subs += bus->SubscribeAsync<ScenePostLoadMessage>(
            [this](const ScenePostLoadMessage&, engine::CancellationToken) -> engine::Task<> {
                // Reads the flag inside the handler, so the journal shows whether the scene was
                // already ready when the message went out.
                journal.push_back(std::string("post async ready=") + (module->IsSceneReady() ? "1" : "0"));
                co_return;
            });
        subs += bus->Subscribe<ScenePostLoadMessage>([this](auto&) { journal.push_back("post sync"); });
    }
    void TearDown() override {
        // The handlers capture this and write to the journal, so they must be gone before the
        // fixture is.
        subs.Dispose();
        module.reset();
        ServicesTest::TearDown();
    }
};
}  // namespace

TEST_F(SceneModuleTest, MessagesInOrderAroundALoadThatIsLoggedAndTimed) {
    engine::LogCapture log;
    EXPECT_FALSE(module->SceneLoadToken().CanBeCanceled());  // nothing to cancel on the first load
    auto load = module->Load(SceneIndexRefs::Game);
    // The load is still pending here, as the async pre-load handler is waiting for a frame.
    EXPECT_FALSE(module->IsSceneReady());
    Finish(load);
    load.Result();
    EXPECT_EQ(journal, (std::vector<std::string>{"pre async", "pre async done", "pre sync",
                                                 "post async ready=1", "post sync"}));
    EXPECT_TRUE(module->IsSceneReady());
    ASSERT_NE(module->Scope(), nullptr);
    EXPECT_EQ(module->Container(), module->Scope()->Container());
    // 4 is the index the base fixture registers as Game.
    EXPECT_EQ(engine::SceneManager::GetActiveScene().buildIndex, 4);
    bool logged = false;
    // The whole text has to match, with exactly three decimals: 0.016s passes and 0.16s does not.
    for (auto& e : log.Entries())
        logged |= std::regex_match(e.text, std::regex(R"(Scene loaded in \d+\.\d{3}s)"));
    EXPECT_TRUE(logged);
}

TEST_F(SceneModuleTest, NextLoadCancelsThePreviousSceneToken) {
    Finish(module->Load(SceneIndexRefs::Game));
    // Keeps the first scene's token, since the module hands out another one once the next load
    // starts.
    auto gameToken = module->SceneLoadToken();
    EXPECT_FALSE(gameToken.IsCancellationRequested());

    auto load = module->Load(SceneIndexRefs::MainMenu);
    // No frame has run since Load was called, so the cancellation happens inside the call itself.
    EXPECT_TRUE(gameToken.IsCancellationRequested());
    EXPECT_FALSE(module->SceneLoadToken().IsCancellationRequested());
    EXPECT_FALSE(module->IsSceneReady());
    // A second load during this one ends the first at its next cancellable wait.
    auto again = module->Load(SceneIndexRefs::Game);
    Finish(again);
    Finish(load);
    EXPECT_TRUE(load.IsCanceled() || load.IsFaulted());
    EXPECT_TRUE(module->IsSceneReady());
    EXPECT_EQ(engine::SceneManager::GetActiveScene().buildIndex, 4);
}

namespace {
struct AssetModuleTest : ServicesTest {
    std::shared_ptr<AssetModule> module;
    std::vector<std::string> journal;
    engine::DisposableBag subs;
    void SetUp() override {
        ServicesTest::SetUp();
        BuildRoot([](engine::ContainerBuilder& b) {
            b.Register<AssetModule>(engine::Lifetime::Singleton).AsSelf();
        });
        module = root->Resolve<AssetModule>();
        subs += bus->Subscribe<AssetLoadStartMessage>([this](auto&) { journal.push_back("start"); });
        subs += bus->Subscribe<AssetLoadCompleteMessage>(
            [this](auto& m) { journal.push_back(m.AllAssetsLoaded ? "all" : "some"); });
    }
    void TearDown() override {
        subs.Dispose();
        module.reset();
        ServicesTest::TearDown();
    }
};
}  // namespace

TEST_F(AssetModuleTest, OverlappingLoadsReportTheLastAsAllLoaded) {
    engine::TaskCompletionSource<> first, second;
    module->AddAssetHandle({1, first.GetTask()});
    module->AddAssetHandle({2, second.GetTask()});
    module->AddAssetHandle({1, first.GetTask()});  // still pending: nothing more
    EXPECT_EQ(journal, (std::vector<std::string>{"start", "start"}));
    // The second handle is still pending, so this end reports "some"; the next one leaves nothing
    // pending and reports "all".
    first.TrySetException(
        std::make_exception_ptr(std::runtime_error("missing bundle")));  // a failure ends it too
    second.TrySetResult();
    EXPECT_EQ(journal, (std::vector<std::string>{"start", "start", "some", "all"}));
    EXPECT_EQ(module->PendingCount(), 0u);
    module->AddAssetHandle({1, engine::CompletedTask()});  // done handles may come back as new loads
    EXPECT_EQ(journal.back(), "all");
    // The finished handle adds a start and a completion at once, taking the journal from 4 entries
    // to 6.
    EXPECT_EQ(journal.size(), 6u);
}
