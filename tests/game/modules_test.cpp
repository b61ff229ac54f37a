/*
 * Builds a container from the SDK, message bus and module installers, then checks that modules
 * resolve in the order of the Modules type list and that remote records follow the SDK's current
 * items. The frame loop, message pipe and SDK are process-wide, so the fixture resets them between
 * tests.
 */
#include <gtest/gtest.h>

#include "engine/bus/global_message_pipe.h"
#include "engine/di/lifetime_scope.h"
#include "engine/time/frame_loop.h"
#include "game/installers/game_installers.h"
#include "game/installers/modules.h"
#include "platform/sdk/publisher_sdk.h"
#include "sdk/startup/sdk_installer.h"

using namespace tidewind;

namespace {
struct ModulesTest : ::testing::Test {
    void SetUp() override {
        engine::FrameLoop::Main().Reset();
        platform::PublisherSdk::Instance().Reset();
    }
    void TearDown() override {
        // Null if a test ends without calling Build. Disposal precedes the resets, so it still
        // runs against this test's pipe, SDK and loop.
        if (scope) scope->Dispose();
        engine::GlobalMessagePipe::Reset();
        platform::PublisherSdk::Instance().Reset();
        engine::FrameLoop::Main().Reset();
    }
    void Build() {
        engine::ContainerBuilder b;
        SdkInstaller().Install(b);
        engine::RegisterMessageBus(b);
        ModuleInstaller().Install(b);
        scope = b.Build();
    }
    std::shared_ptr<engine::LifetimeScope> scope;
};

template <class... T>
std::vector<std::type_index> Types(engine::TypeList<T...>) {
    return {typeid(T)...};
}
}  // namespace

TEST_F(ModulesTest, ModulesRegisterInTheirListOrder) {
    Build();
    auto modules = scope->ResolveAll<ModuleBase>();
    std::vector<std::type_index> got;
    // Dereferencing makes typeid report the concrete module, not ModuleBase.
    for (auto& m : modules) got.emplace_back(typeid(*m));
    auto expected = Types(Modules{});
    EXPECT_EQ(got, expected);
    EXPECT_EQ(expected.front(), std::type_index(typeid(AssetModule)));
    EXPECT_EQ(expected.back(), std::type_index(typeid(RemoteConfigModule)));
}

TEST_F(ModulesTest, RemoteRecordsComeFromTheSdkItemsOrTheirDefaults) {
    platform::PublisherSdk::Instance().SetRemoteItems({{"GiveUpConfig", R"({"ShowInLose":false})"}});
    Build();
    auto config = scope->Resolve<RemoteConfigModule>();
    EXPECT_FALSE(config->GetDataClassNew<GiveUpConfig>().ShowInLose);
    // Swapped after the first read: the next call must not repeat the earlier false, and
    // unparsable JSON yields the default, true.
    platform::PublisherSdk::Instance().SetRemoteItems({{"GiveUpConfig", "{broken"}});
    EXPECT_TRUE(config->GetDataClassNew<GiveUpConfig>().ShowInLose);
    EXPECT_TRUE(config->Fetch().IsCompleted());
}
