/*
 * Drives the audio, haptic and settings modules against a recorded speaker output and a recorded
 * haptic provider, stepping the frame loop by hand so that cooldowns and fades need no real
 * waiting. A test stores the preferences it wants at start and then calls Build, which resolves
 * AudioModule from the root scope. A sound goes from a player through a pooled source to the
 * output's list, where its pitch is read. The player tables, the output and the preference store
 * are shared by the whole process, so SetUp replaces or resets them and TearDown clears them
 * again.
 */
#include <gtest/gtest.h>

#include "core/prefs/prefs.h"
#include "engine/prefs/memory_preference_store.h"
#include "services/audio/audio_module.h"
#include "services/haptics/haptic_module.h"
#include "services/settings/settings_module.h"
#include "services_fixture.h"

using namespace tidewind;
using tidewind::testing::ServicesTest;

namespace {
// What the sources sent to the speakers.
struct RecordingOutput : engine::IAudioOutput {
    // The pitch is copied at the moment of playing, because sources are reused and a later sound
    // may change it.
    struct Play {
        std::string clip;
        float pitch;
    };
    std::vector<Play> plays;
    void OnPlay(const engine::AudioSource& s, const engine::AudioClip& c, float, bool) override {
        plays.push_back({c.name(), s.pitch});
    }
    void OnStop(const engine::AudioSource&) override {}
};

// Mute changes and selections share one list, so their relative order can be checked.
struct RecordingHaptics : IHapticProvider {
    std::vector<std::string> calls;
    void SetMute(bool m) override { calls.push_back(m ? "mute" : "unmute"); }
    void PlaySelection() override { calls.push_back("selection"); }
    void PlayLight() override {}
    void PlayHeavy() override {}
    void PlaySoft() override {}
    void PlaySuccess() override {}
    void PlayWarning() override {}
};

struct AudioTest : ServicesTest {
    std::shared_ptr<RecordingOutput> output = std::make_shared<RecordingOutput>();
    std::shared_ptr<RecordingHaptics> haptics = std::make_shared<RecordingHaptics>();
    std::shared_ptr<AudioModule> audio;
    engine::AudioClipPtr click = std::make_shared<engine::AudioClip>("Click", engine::AudioClip::Tone{});

    void SetUp() override {
        ServicesTest::SetUp();
        engine::PlayerPrefs::SetStore(std::make_unique<engine::MemoryPreferenceStore>());
        // Cleared after the store is swapped, so that no value cached from the previous store is
        // served.
        PrefCaches::ResetCaches();
        AudioPlayer::ResetTables();
        engine::AudioOutput::Set(output);
    }
    // Kept apart from SetUp so that a test can write preferences first and see how the modules
    // start with them.
    void Build() {
        BuildRoot([this](engine::ContainerBuilder& b) {
            b.RegisterInstance<IHapticProvider>(haptics);
            b.Register<AudioModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
            b.Register<HapticModule>(engine::Lifetime::Singleton).AsSelf();
            b.Register<SettingsModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
        });
        audio = root->Resolve<AudioModule>();
    }
    void TearDown() override {
        // The fixture lets go of its own reference first, so it does not keep the module alive
        // through the base teardown.
        audio.reset();
        engine::AudioOutput::Set(nullptr);
        AudioPlayer::ResetTables();
        ServicesTest::TearDown();
        engine::PlayerPrefs::SetStore(nullptr);
        PrefCaches::ResetCaches();
    }
    // Advances the unscaled clock by whole frames of 1/100 s.
    void Wait(float seconds) { engine::FrameLoop::Main().Run(static_cast<int>(seconds * 100 + 0.5f), 0.01f); }
    std::vector<float> Pitches() {
        std::vector<float> p;
        for (auto& play : output->plays) p.push_back(play.pitch);
        return p;
    }
};
}  // namespace

TEST_F(AudioTest, CooldownPitchRiseAndSkipsOnTheUnscaledClock) {
    Build();
    engine::Time::SetTimeScale(0);  // a paused game still hears its buttons
    // The tries come at 0, 0.03 and 0.06 s with a cooldown of 0.05 s. The second is refused, and
    // it does not restart the cooldown: the third sounds although it comes just 0.03 s after it.
    audio->GetPlayer().WithCooldown(0.05f).Play(click);
    Wait(0.03f);
    audio->GetPlayer().WithCooldown(0.05f).Play(click);
    EXPECT_EQ(output->plays.size(), 1u);
    Wait(0.03f);
    audio->GetPlayer().WithCooldown(0.05f).Play(click);
    EXPECT_EQ(output->plays.size(), 2u);

    AudioPlayer::ResetTables();
    output->plays.clear();
    // Plays 0.2 s apart stay within the 0.5 s window. The rise starts with the third play, giving
    // 1.0, 1.0, 1.1 and 1.2.
    for (int i = 0; i < 4; ++i) {
        audio->GetPlayer().WithPitchIncrease(0.1f, 0.5f).Play(click);
        Wait(0.2f);
    }
    // The loop already waited 0.2 s after its last play, so the gap grows to 0.7 s. That is past
    // the window, and the pitch starts again at 1.0, under the 1.15 cap.
    Wait(0.5f);
    audio->GetPlayer().WithPitchIncrease(0.1f, 0.5f).WithMaxPitch(1.15f).Play(click);
    auto pitches = Pitches();
    ASSERT_EQ(pitches.size(), 5u);
    const float expected[] = {1.0f, 1.0f, 1.1f, 1.2f, 1.0f};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(pitches[i], expected[i], 1e-4) << i;

    AudioPlayer::ResetTables();
    output->plays.clear();
    audio->GetPlayer().WithSkipCount(2).Play(click);
    // These players set no skip count themselves, so the remaining skips must be remembered
    // outside the player that asked for them.
    for (int i = 0; i < 3; ++i) audio->GetPlayer().Play(click);
    EXPECT_EQ(output->plays.size(), 2u);  // the two after the first are silent, the third sounds
}

TEST_F(AudioTest, AtMostThirtySourcesAndEveryBusyOneGivesAnEmptyPlayer) {
    Build();
    // No frame runs inside the loop, so no source finishes and each round needs a new one until
    // the limit is reached.
    for (int i = 0; i < AudioModule::AudioSourcePoolLimit; ++i) audio->GetPlayer().Play(click);
    EXPECT_EQ(audio->SourceCount(), 30u);
    auto extra = audio->GetPlayer();
    EXPECT_EQ(extra.Source(), nullptr);
    // Playing on a player without a source does nothing, so callers need not check for one.
    extra.Play(click);
    EXPECT_EQ(output->plays.size(), 30u);
    Wait(click->length() + 0.02f);
    EXPECT_NE(audio->GetPlayer().Source(), nullptr);  // sources free again once they stop
    EXPECT_EQ(audio->SourceCount(), 30u);
}

TEST_F(AudioTest, SettingsApplyTheirSwitches) {
    // Stored before Build, so the module has to start out muted.
    Prefs::Sound.Set(false);
    Build();
    auto settings = root->Resolve<SettingsModule>();
    auto player = audio->GetPlayer();
    EXPECT_TRUE(player.IsMuted());
    EXPECT_TRUE(player.Source()->mute);
    settings->SetSound(true);
    EXPECT_FALSE(player.Source()->mute);  // pooled sources unmute with the switch
    EXPECT_FALSE(audio->GetPlayer().IsMuted());

    settings->SetMusic(false);
    EXPECT_TRUE(audio->MusicSource()->mute);
    settings->SetHaptic(false);
    // Nothing above turns haptics on, so the "unmute" comes from applying the initial setting and
    // the "mute" from the switch.
    EXPECT_EQ(haptics->calls, (std::vector<std::string>{"unmute", "mute"}));
    // A selection still reaches the provider while muted: the module passes it on, and silencing
    // is left to the provider.
    root->Resolve<HapticModule>()->PlaySelection();
    EXPECT_EQ(haptics->calls.back(), "selection");

    EXPECT_FALSE(settings->IsColorBlindActive());  // nothing stored: the remote default
    std::vector<bool> told;
    auto sub = bus->Subscribe<ColorBlindUpdateMessage>([&](auto& m) { told.push_back(m.Active); });
    settings->SetColorBlind(true);
    EXPECT_TRUE(settings->IsColorBlindActive());
    EXPECT_EQ(told, (std::vector<bool>{true}));
}

TEST_F(AudioTest, MusicFadesOnUnscaledTime) {
    Build();
    audio->ChangeMusic(click);
    audio->EnableMusic();
    EXPECT_TRUE(audio->MusicSource()->isPlaying());
    engine::Time::SetTimeScale(0);
    audio->SetMusicVolume(0.5f);
    // Scaled time stands still here, so a fade that used it would not have moved after these 1.3
    // s.
    Wait(1.3f);
    EXPECT_NEAR(audio->MusicSource()->volume, 0.5f, 1e-4);
    audio->ReturnOriginalMusicVolume();
    // Stops after 0.1 s so that the next volume change arrives while this fade is still running.
    Wait(0.1f);
    audio->SetMusicVolume(1);  // replaces the running fade
    Wait(1.3f);
    EXPECT_NEAR(audio->MusicSource()->volume, 1.f, 1e-4);
}
