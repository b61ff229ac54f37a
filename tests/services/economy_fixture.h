#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/prefs/pref_cache.h"
#include "core/prefs/prefs.h"
#include "engine/bus/global_message_pipe.h"
#include "engine/bus/message_bus.h"
#include "engine/di/container_builder.h"
#include "engine/di/lifetime_scope.h"
#include "engine/prefs/memory_preference_store.h"
#include "engine/prefs/player_prefs.h"
#include "engine/time/frame_loop.h"
#include "services/analytics/analytics_events.h"

namespace tidewind::test {

// A fresh run: empty preferences, a fresh frame loop, and a root scope built from what the
// test registers; the event builders resolve from it.
struct ServicesTest : testing::Test {
    std::shared_ptr<engine::LifetimeScope> scope;

    void SetUp() override {
        engine::PlayerPrefs::SetStore(std::make_unique<engine::MemoryPreferenceStore>());
        PrefCaches::ResetCaches();
        engine::FrameLoop::Main().Reset();
        AnalyticsRoot::Resolver = [this]() -> engine::IObjectResolver* { return scope.get(); };
    }
    void TearDown() override {
        if (scope) scope->Dispose();
        scope.reset();
        AnalyticsRoot::Resolver = nullptr;
        engine::FrameLoop::Main().Reset();
        engine::PlayerPrefs::SetStore(nullptr);
        PrefCaches::ResetCaches();
    }

    template <class Configure>
    void Build(Configure configure) {
        engine::ContainerBuilder builder;
        engine::RegisterMessageBus(builder);
        configure(builder);
        scope = builder.Build();
    }
    template <class T>
    std::shared_ptr<T> Get() {
        return scope->Resolve<T>();
    }
    engine::MessageBus& Bus() { return *scope->Resolve<engine::MessageBus>(); }

    // Every message of one type published on the bus while the recorder lives.
    template <class M>
    struct Recorder {
        std::vector<M> messages;
        engine::Subscription sub;
    };
    template <class M>
    std::unique_ptr<Recorder<M>> Record() {
        auto r = std::make_unique<Recorder<M>>();
        r->sub = Bus().Subscribe<M>([p = r.get()](const M& m) { p->messages.push_back(m); });
        return r;
    }
};

}  // namespace tidewind::test
