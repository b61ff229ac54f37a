/*
 * Gives each SDK case a clean start by resetting the process-wide singletons before and after it,
 * since they outlive the test object. SetUp and TearDown both go through Fresh, and in between the
 * preferences live in an in-memory store and the analytics file in a directory of the case's own.
 * The static helpers bring the publisher SDK up through the frame loop and read back what it
 * tracked. Derived fixtures call this SetUp first and this TearDown last.
 */
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/prefs/pref_cache.h"
#include "engine/bus/global_message_pipe.h"
#include "engine/di/container_builder.h"
#include "engine/di/lifetime_scope.h"
#include "engine/log/log.h"
#include "engine/prefs/memory_preference_store.h"
#include "engine/prefs/player_prefs.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"
#include "platform/analytics/local_analytics.h"
#include "platform/sdk/publisher_sdk.h"
#include "platform/store/store.h"
#include "sdk/facade/pivora.h"
#include "sdk/providers/pivora_provider.h"
#include "sdk/qev/qev_mediation.h"
#include "services/analytics/analytics_events.h"

namespace tidewind::test {

// A fresh SDK, ad network, preference store, frame loop and analytics file for every case.
struct SdkFixture : testing::Test {
    // The process id and the test name keep parallel test processes, and the cases within one, out
    // of each other's directory.
    std::string dir = (std::filesystem::temp_directory_path() /
                       ("tidewind_sdk_" + std::to_string(getpid()) + "_" +
                        testing::UnitTest::GetInstance()->current_test_info()->name()))
                          .string();
    std::string analyticsFile = dir + "/analytics.jsonl";

    void SetUp() override {
        engine::Log::SetConsoleLevel(engine::LogLevel::Error);
        std::filesystem::remove_all(dir);
        platform::LocalAnalytics::SetFile(analyticsFile);
        Fresh();
        engine::PlayerPrefs::SetStore(std::make_unique<engine::MemoryPreferenceStore>());
        // Caches are dropped after the store is swapped, so that a value read from the old store
        // is not carried into the case.
        PrefCaches::ResetCaches();
    }
    void TearDown() override {
        Fresh();
        engine::PlayerPrefs::SetStore(nullptr);
        PrefCaches::ResetCaches();
        // The path is cleared before the directory under it is deleted.
        platform::LocalAnalytics::SetFile({});
        std::filesystem::remove_all(dir);
    }
    // Static and free of the preferences and the analytics path, so a table test can call it
    // between rows without losing either.
    static void Fresh() {
        qev::AdNetworkStartup::Reset();
        engine::FrameLoop::Main().Reset();
        engine::SceneManager::Reset();
        platform::PublisherSdk::Instance().Reset();
        platform::Store::Instance().Reset();
        pivora::ResetFacade();
        OmbrixAdjustProvider::ResetCache();
    }
    static platform::PublisherSdk& Sdk() { return platform::PublisherSdk::Instance(); }
    // Initialises the SDK as start-up does: it is ready one frame later.
    static void InitSdk() {
        Sdk().Initialize();
        engine::FrameLoop::Main().Run(1);
    }
    // The tracked events of one name, in order.
    static std::vector<nlohmann::ordered_json> TrackedNamed(const std::string& name) {
        // The parameters are copied out, so the result stays valid after the SDK is reset.
        std::vector<nlohmann::ordered_json> out;
        for (auto& e : Sdk().Tracked())
            if (e.Name == name) out.push_back(e.Params);
        return out;
    }
    // ordered_json keeps insertion order, so a test can check the order in which the keys were
    // written.
    static std::vector<std::string> Keys(const nlohmann::ordered_json& object) {
        std::vector<std::string> keys;
        for (auto& [k, v] : object.items()) keys.push_back(k);
        return keys;
    }
};

}  // namespace tidewind::test
