/*
 * Checks how the game starts on top of its SDKs: the hand-over of remote items from the start
 * scene to the bootstrap scene, the container registrations, and the consent and start calls sent
 * to the ad network. The singletons advance when the test runs frames, so each case picks the
 * moment of initialisation, of scene loading and of each frame. Results are read from the active
 * scene, from the arguments left in BootstrapScope and from the call log of the ad network plugin.
 */
#include <gtest/gtest.h>

#include "core/bootstrap/bootstrap_scope.h"
#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "platform/adnetwork/ad_network_plugin.h"
#include "sdk/providers/dialora_provider.h"
#include "sdk/providers/preset_haptic_provider.h"
#include "sdk/qev/qev_callbacks.h"
#include "sdk/qev/qev_sdk.h"
#include "sdk/qev/qev_signals.h"
#include "sdk/startup/pivora_bootstrapper.h"
#include "sdk/providers/store_purchase_provider.h"
#include "sdk/startup/sdk_installer.h"
#include "sdk_fixture.h"

using namespace tidewind;
using namespace tidewind::qev;

namespace {
// Scene 1 creates the bootstrapper and scene 2 is empty, so the active build index alone tells
// whether the hand-over has happened: 1 means still waiting, 2 means done.
struct SdkStartupTest : test::SdkFixture {
    void SetUp() override {
        SdkFixture::SetUp();
        BootstrapScope::ResetStatics();
        engine::SceneManager::Register(1, "Pivora", [](engine::Scene) {
            engine::GameObject::Create("Pivora")->AddComponent<PivoraBootstrapper>();
        });
        engine::SceneManager::Register(2, "Bootstrap", [](engine::Scene) {});
    }
    void TearDown() override {
        // BootstrapScope keeps its arguments in statics, which the base fixture does not reset;
        // left alone they would reach the next case.
        BootstrapScope::ResetStatics();
        SdkFixture::TearDown();
    }
    static int Active() { return engine::SceneManager::GetActiveScene().buildIndex; }
};

// Covers both orders of events: the scene waiting for an SDK that finishes later, and the scene
// arriving when the SDK is already done. In the second order a bootstrapper that relied on a
// future event alone would wait until its timeout.
TEST_F(SdkStartupTest, HandOverWithZeroAndThreeItemsAndALateSubscriber) {
    struct Case {
        platform::PublisherSdk::RemoteItems items;
        bool initialisedFirst;  // the scene subscribes after the SDK has finished
    };
    const Case cases[] = {
        {{}, false},
        {{{"Zeta", R"({"A":1})"}, {"LevelFunnelConfig", R"({"Name":"x"})"}, {"Alpha", "\"raw\""}}, false},
        {{{"Zeta", R"({"A":1})"}, {"LevelFunnelConfig", R"({"Name":"x"})"}, {"Alpha", "\"raw\""}}, true},
    };
    for (const auto& c : cases) {
        SdkFixture::Fresh();
        BootstrapScope::ResetStatics();
        // Fresh has reset the scene manager, so SetUp has to run again to register the two scenes
        // before LoadScene.
        SetUp();
        Sdk().SetRemoteItems(c.items);
        if (c.initialisedFirst) InitSdk();
        engine::SceneManager::LoadScene(1);
        if (!c.initialisedFirst) {
            Sdk().Initialize();
            // No frame has run since Initialize, so the SDK is not ready yet and the scene must
            // not have changed.
            EXPECT_EQ(Active(), 1);
        }
        engine::FrameLoop::Main().Run(3);
        EXPECT_EQ(Active(), 2);
        auto& args = BootstrapScope::InitializeArgs();
        ASSERT_EQ(args.size(), c.items.size());
        // The items arrive as unparsed text: the value of Alpha keeps its own quotation marks.
        for (auto& [name, text] : c.items) EXPECT_EQ(args.at(name), text);
    }
}

TEST_F(SdkStartupTest, AnSdkThatNeverFinishesTimesOutToTheDefaults) {
    Sdk().SetRemoteItems({{"Alpha", "1"}});
    Sdk().SetStalled(true);
    Sdk().Initialize();
    // The capture starts before the scene loads, so that it spans the bootstrapper's whole life.
    engine::LogCapture log;
    engine::SceneManager::LoadScene(1);
    // At 60 frames a second this stops five frames short of the limit, and the ten frames below
    // end five past it. A limit of 10 seconds, for example, would be checked at 595 and then 605
    // frames.
    engine::FrameLoop::Main().Run(static_cast<int>(PivoraBootstrapper::TimeoutSeconds * 60) - 5);
    EXPECT_EQ(Active(), 1);
    engine::FrameLoop::Main().Run(10);
    EXPECT_EQ(Active(), 2);
    // The item set above is not handed over: after a timeout the game starts with no remote items
    // at all.
    EXPECT_TRUE(BootstrapScope::InitializeArgs().empty());
    EXPECT_EQ(log.Count("[PivoraBootstrapper] The SDK did not finish initialising"), 1u);
}

// Resolves by interface, as the game's services do, so a provider registered merely as its own
// type would fail here.
TEST_F(SdkStartupTest, InstallerRegistersTheProvidersInOrder) {
    engine::ContainerBuilder b;
    engine::RegisterMessageBus(b);
    SdkInstaller().Install(b);
    auto scope = b.Build();
    EXPECT_TRUE(scope->TryResolve<IAnalyticsProvider>());
    EXPECT_TRUE(scope->TryResolve<IAdsProvider>());
    EXPECT_TRUE(scope->TryResolve<IHapticProvider>());
    auto store = scope->TryResolve<IPurchasingProvider>();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetProductMetadata("com.brolune.tidewind.pack1").LocalizedPriceString, "$0.99");
    auto remote = scope->TryResolve<IRemoteConfigProvider>();
    ASSERT_TRUE(remote);
    // Both lookups must give one shared object. The cast brings the two to the same pointer type
    // first, because a base class pointer can hold a different address than the pointer to the
    // whole object.
    EXPECT_EQ(scope->Resolve<IAnalyticsProvider>().get(),
              static_cast<IAnalyticsProvider*>(scope->Resolve<PivoraProvider>().get()));
    // A record the service does not define keeps the defaults of its constructor.
    EXPECT_EQ(remote->GetDataClassNew<LevelFunnelConfig>().Name, LevelFunnelConfig{}.Name);
    // The items change after the provider was resolved, so this passes just when the provider
    // reads them at the call and not once at construction.
    Sdk().SetRemoteItems({{"LevelFunnelConfig", R"({"Name":"remote"})"}});
    EXPECT_EQ(remote->GetDataClassNew<LevelFunnelConfig>().Name, "remote");
    Sdk().SetCohortNames({"a", "b"});
    EXPECT_EQ(remote->GetActiveCohortNames(), (std::vector<std::string>{"a", "b"}));
    auto fetch = remote->Fetch();
    // The fetch is complete on return; no frame is needed.
    EXPECT_TRUE(fetch.IsCompleted());
    scope->Dispose();
}

TEST_F(SdkStartupTest, AdNetworkStartUpConsentTable) {
    struct Case {
        // The expected doNotSell is true when ccpa applies and consent is absent: row one has ccpa
        // with consent and gives false, row two has ccpa without consent and gives true, row three
        // has no ccpa and gives false.
        bool consent, ccpa, doNotSell;
    };
    for (auto c : {Case{true, true, false}, Case{false, true, true}, Case{false, false, false}}) {
        SdkFixture::Fresh();
        // Given as b before a on purpose: the parameters must go out in the caller's order, after
        // the built-in one, and not sorted by name.
        QevParameters extra{{"b", "2"}, {"a", "1"}};
        QevSdkInitializer::SetupSdk(QevSdkInitializationMode::Standalone, c.consent, c.ccpa, &extra);
        auto& plugin = platform::AdNetworkPlugin::Instance();
        EXPECT_EQ(plugin.DoNotSell(), c.doNotSell);
        EXPECT_EQ(plugin.HasUserConsent(), c.consent);
        EXPECT_EQ(plugin.SdkParameters(),
                  (std::vector<std::pair<std::string, std::string>>{
                      {"enable_self_attribution_tracking", "true"}, {"b", "2"}, {"a", "1"}}));
        EXPECT_TRUE(QevEventExecutor::Exists());
    }
    // Order of the start: signals first, then consent, then the parameters, switches and the native start.
    auto names = platform::AdNetworkPlugin::Instance().CallNames();
    EXPECT_EQ(names, (std::vector<std::string>{"SetPublisherSignals", "SetHasUserConsent", "SetDoNotSell",
                                               "SetSdkParameter", "SetSdkParameter", "SetSdkParameter",
                                               "SetTestAdsEnabled", "SetDebugModeEnabled", "Initialize"}));
}

TEST_F(SdkStartupTest, ASecondSetupResendsButDoesNotStartTheBridgeAgain) {
    // Stored before the setup, because the setup is what passes the switch on to the plugin.
    QevPreferences::SetTestAdsEnabled(true);
    QevSdkInitializer::SetupSdk(QevSdkInitializationMode::Standalone, true, false, nullptr);
    QevSdkInitializer::SetupSdk(QevSdkInitializationMode::Standalone, true, false, nullptr);
    auto& plugin = platform::AdNetworkPlugin::Instance();
    auto names = plugin.CallNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Initialize"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "SetPublisherSignals"), 2);
    EXPECT_EQ(std::count(names.begin(), names.end(), "SetHasUserConsent"), 2);
    EXPECT_NE(plugin.LogSdkDebugInfo().find("testAds=true"), std::string::npos);
    // The native start's own event reaches the main thread through the executor.
    bool initialised = false;
    QevSdkCallbacks::OnSdkInitialized.Add([&](bool ok) { initialised = ok; });
    plugin.Deliver(R"({"name":"OnSdkInitializedEvent","isSuccessfullyInitialized":true})");
    // The delivery has to finish before the frame runs; without this wait the frame could pass
    // with nothing queued and the handler would not be called in time.
    plugin.WaitIdle();
    engine::FrameLoop::Main().Run(1);
    EXPECT_TRUE(initialised);
    EXPECT_TRUE(QevSdk::IsSdkInitialized());
}

// In this mode the setup makes no native Initialize call, yet ad events still need the executor to
// reach the main thread.
TEST_F(SdkStartupTest, WithMediationTheExecutorStillRuns) {
    QevSdkInitializer::SetupSdk(QevSdkInitializationMode::WithMediation, true, false, nullptr);
    EXPECT_TRUE(QevEventExecutor::Exists());
    auto names = platform::AdNetworkPlugin::Instance().CallNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Initialize"), 0);
    int ran = 0;
    QevSdkCallbacks::Rewarded::OnAdLoaded.Add([&](const QevAdInfo&) { ++ran; });
    platform::AdNetworkPlugin::Instance().Deliver(R"({"name":"OnRewardedAdLoadedEvent"})");
    platform::AdNetworkPlugin::Instance().WaitIdle();
    engine::FrameLoop::Main().Run(1);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(QevEventExecutor::QueuedCount(), 0u);
}

// Just the value 1 reads as on. An unset key and the value 2 both read as off, so a non-zero test
// would be wrong here.
TEST_F(SdkStartupTest, QevPreferencesReadOneAsOn) {
    EXPECT_FALSE(QevPreferences::IsTestAdsEnabled());
    engine::PlayerPrefs::SetInt(QevPreferences::TestAdsKey, 2);
    EXPECT_FALSE(QevPreferences::IsTestAdsEnabled());
    QevPreferences::SetDebugModeEnabled(true);
    EXPECT_EQ(engine::PlayerPrefs::GetInt(QevPreferences::DebugModeKey), 1);
    EXPECT_TRUE(QevPreferences::IsDebugModeEnabled());
}

}  // namespace
